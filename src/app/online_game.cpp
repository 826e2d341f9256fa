#include <cstdlib>

#include "connection.h"
#include "online_play.h"
#include "online_statistics.h"
#include "sdl_handles.h"

namespace zerrit {
namespace {

// The notice that the other has gone stays this long over the field.
constexpr std::chrono::seconds kLeftNoticeFor{5};
// A side that leaves gives the network this long to take its last words.
constexpr int kFlushMs = 150;

GameVersion own_version() {
  return GameVersion(ZERRIT_VERSION);
}

std::string versions_of(const GameVersion& game, int rules, int protocol) {
  return "version " + std::string(game.text()) + " (rules " + std::to_string(rules) +
         ", protocol " + std::to_string(protocol) + ")";
}

// For the tests of the checksum exchange alone, never a player's: this side's game is made to
// differ from the other's after that many steps.
std::optional<long long> test_differ_after() {
  const char* value = std::getenv("ZERRIT_TEST_DIFFER_AT");
  if (!value || !*value) return std::nullopt;
  char* end = nullptr;
  const long long steps = std::strtoll(value, &end, 10);
  if (*end || steps <= 0) return std::nullopt;
  return steps;
}

std::optional<JoinAddress> join_address(const PlayRequest& request) {
  if (!request.join) return std::nullopt;
  try {
    return parse_join_address(request.join, kDefaultPort);
  } catch (const NetError& error) {
    throw PlatformError(error.what());
  }
}

Connection open(const PlayRequest& request, const std::optional<JoinAddress>& joining) {
  try {
    if (joining) return Connection::join(*joining);
    Refusal to_a_third;
    to_a_third.reason = Refusal::Reason::two_players;
    to_a_third.game_version = own_version();
    return Connection::host(request.host.value_or(kDefaultPort), to_a_third);
  } catch (const NetError& error) {
    throw PlatformError(error.what());
  }
}

class OnlineGame final : public OnlinePlay, ConnectionListener {
 public:
  OnlineGame(const PlayRequest& request, std::uint32_t seed, Clock::time_point now);

  FrameEvents run_frame(const FrameCommands& heard, Clock::time_point now) override;
  void leave(Clock::time_point now) override;
  bool left() const override;
  const Session* session() const override { return session_.get(); }
  std::optional<Rollback::Confirmed> next_confirmed() override;
  std::uint32_t seed() const override { return seed_; }
  std::optional<Notice> notice(Clock::time_point now) const override;
  std::optional<int> round_trip_ms() const override;
  std::string take_line() override;

 private:
  void connected() override;
  void heard(const Message& message) override;
  void disconnected() override;
  double ms(Clock::time_point t) const {
    return std::chrono::duration<double, std::milli>(t - started_).count();
  }
  void send_frame();
  void send_checksum();
  void start_session();

  Clock::time_point started_;
  Clock::time_point now_;
  std::optional<JoinAddress> joining_;
  Side own_;
  std::uint32_t seed_;
  Connection connection_;
  std::unique_ptr<Session> session_;
  std::optional<std::string> refused_;  // why the host would not have this side
  std::string line_;
  Clock::time_point ended_at_{};
  Clock::time_point starts_at_{};  // the host's first frame of play
  // Shown until the game together starts: the host's port and this machine's addresses, or
  // where the joiner connects to; made once.
  std::string before_play_first_, before_play_second_;
  Commands commands_;
  std::optional<long long> differ_after_ = test_differ_after();
  std::unique_ptr<OnlineStatistics> statistics_;  // only where the environment asks
  bool joiner_started_ = false;                   // the host has had the joiner's commands
};

}  // namespace

OnlineGame::OnlineGame(const PlayRequest& request, std::uint32_t seed, Clock::time_point now)
    : started_(now),
      now_(now),
      joining_(join_address(request)),
      own_(joining_ ? Side::red : Side::blue),
      seed_(seed),
      connection_(open(request, joining_)),
      statistics_(OnlineStatistics::from_environment()) {
  if (joining_) {
    before_play_first_ = "Connecting to " + joining_->shown() + "\u2026";
    return;
  }
  before_play_first_ = "Waiting for the other player on port " + std::to_string(connection_.port());
  for (const std::string& address : local_addresses()) {
    before_play_second_ += (before_play_second_.empty() ? "" : ", ") + address;
  }
}

void OnlineGame::connected() {
  if (!joining_) return;  // the host waits for the joiner's Hello
  Hello hello;
  hello.game_version = own_version();
  connection_.send(hello);
}

void OnlineGame::heard(const Message& message) {
  if (const auto* hello = std::get_if<Hello>(&message); hello && !joining_ && !session_) {
    const bool alike = hello->game_version == own_version() &&
                       hello->rules_version == kRulesVersion &&
                       hello->protocol_version == kProtocolVersion;
    if (alike) {
      connection_.send(Welcome{seed_});
      start_session();
      // The other starts once the welcome reaches it: this side starts then too, rather than
      // run half a round trip ahead and wait for the other's first commands.
      starts_at_ = now_ + std::chrono::milliseconds(connection_.round_trip_ms() / 2);
      return;
    }
    Refusal refusal;
    refusal.reason = Refusal::Reason::versions_differ;
    refusal.game_version = own_version();
    connection_.send(refusal);
    connection_.close(0);
    line_ = "zerrit: a player with " +
            versions_of(hello->game_version, hello->rules_version, hello->protocol_version) +
            " asked to join; this game is " +
            versions_of(own_version(), kRulesVersion, kProtocolVersion) +
            ": both need the same; still waiting";
  } else if (const auto* welcome = std::get_if<Welcome>(&message); welcome && joining_) {
    if (session_) return;
    seed_ = welcome->seed;
    start_session();
  } else if (const auto* refusal = std::get_if<Refusal>(&message); refusal && joining_) {
    if (session_) return;
    refused_ = refusal->reason == Refusal::Reason::two_players
                   ? "the game at " + joining_->shown() + " already has two players"
                   : "the game at " + joining_->shown() + " is " +
                         versions_of(refusal->game_version, refusal->rules_version,
                                     refusal->protocol_version) +
                         " and this one " +
                         versions_of(own_version(), kRulesVersion, kProtocolVersion) +
                         ": both need the same";
  } else if (const auto* commands = std::get_if<Commands>(&message); commands && session_) {
    joiner_started_ = true;
    std::optional<long long> heard_through;
    if (commands->ack_through) heard_through = *commands->ack_through;
    session_->heard_commands(
        commands->first, commands->frames(),
        [commands](std::size_t index) { return commands->commands_of(index); }, heard_through,
        commands->sender_frame, ms(now_));
  } else if (const auto* checksum = std::get_if<Checksum>(&message); checksum && session_) {
    session_->heard_checksum(checksum->frame, checksum->checksum);
    if (statistics_) statistics_->heard_checksum(checksum->frame, checksum->checksum);
  } else if (const auto* leaving = std::get_if<Leaving>(&message); leaving && session_) {
    session_->heard_leaving(leaving->last_frame ? static_cast<long long>(*leaving->last_frame)
                                                : -1);
  }
}

void OnlineGame::start_session() {
  session_ = std::make_unique<Session>(seed_, own_);
  if (differ_after_) session_->differ_after(*differ_after_);
}

void OnlineGame::disconnected() {
  if (session_) {
    session_->heard_leaving(std::nullopt);
  } else if (joining_ && !refused_) {
    refused_ = "no game answered at " + joining_->shown();
  }
}

FrameEvents OnlineGame::run_frame(const FrameCommands& heard, Clock::time_point now) {
  now_ = now;
  connection_.service(*this);
  if (refused_) throw PlatformError(*refused_);
  if (!session_) {
    if (joining_ && now - started_ >= kJoinGivenUpAfter) {
      throw PlatformError("no game answered at " + joining_->shown() + " within " +
                          std::to_string(kJoinGivenUpAfter.count()) + " s");
    }
    return {};
  }
  if (!joining_ && !joiner_started_ && !session_->ended()) {
    // Until the joiner's commands show that the welcome has reached it, a copy a frame: the
    // host plays on meanwhile, and would wait at the end of its prediction for a joiner that
    // had lost it.
    connection_.send_unreliable(Welcome{seed_});
    connection_.flush();
  }
  if (session_->ended() || now < starts_at_) return {};
  std::optional<OnlineStatistics::Before> before;
  if (statistics_) before = statistics_->before_frame(*session_);
  const FrameEvents heard_now =
      session_->run_frame(heard, ms(now), static_cast<double>(connection_.round_trip_ms()));
  if (statistics_) statistics_->after_frame(*before, *session_, connection_);
  if (const std::optional<Session::End> end = session_->ended()) {
    ended_at_ = now;
    if (end->why == Session::Ending::this_side_left) {
      Leaving leaving;
      if (end->last_frame >= 0) leaving.last_frame = static_cast<std::uint32_t>(end->last_frame);
      connection_.send(leaving);
      connection_.close(kFlushMs);
    } else if (end->why == Session::Ending::games_differ) {
      // The other compares too: a checksum of this side's found to differ before it was sent
      // goes ahead of the close.
      send_checksum();
      line_ = "zerrit: the two games differ from frame " +
              std::to_string(*session_->differs_from()) + "; online play has ended";
      connection_.close(kFlushMs);
    } else {
      connection_.close(0);
    }
    return heard_now;
  }
  send_frame();
  return heard_now;
}

void OnlineGame::send_frame() {
  commands_ = Commands{};
  commands_.sender_frame = static_cast<std::uint32_t>(session_->frame());
  commands_.first = static_cast<std::uint32_t>(session_->first_unheard());
  if (const std::optional<long long> through = session_->theirs_through()) {
    commands_.ack_through = static_cast<std::uint32_t>(*through);
  }
  for (long long frame = session_->first_unheard(); frame <= session_->last_given(); ++frame) {
    if (!commands_.add(session_->own_commands(frame))) break;
  }
  connection_.send(commands_);
  send_checksum();
}

void OnlineGame::send_checksum() {
  if (const auto checksum = session_->take_checksum_to_send()) {
    connection_.send(Checksum{static_cast<std::uint32_t>(checksum->first), checksum->second});
    if (statistics_) statistics_->sent_checksum(checksum->first, checksum->second);
  }
  // Now, not at the next frame's start: a frame later the other's rollback would be deeper.
  connection_.flush();
}

void OnlineGame::leave(Clock::time_point now) {
  if (session_ && !session_->ended()) session_->leave(ms(now));
  if (statistics_) statistics_->leaving();
}

bool OnlineGame::left() const {
  return !session_ || session_->ended();
}

std::optional<Rollback::Confirmed> OnlineGame::next_confirmed() {
  if (!session_) return std::nullopt;
  return session_->next_confirmed();
}

std::optional<OnlinePlay::Notice> OnlineGame::notice(Clock::time_point now) const {
  if (!session_) return Notice{before_play_first_, before_play_second_};
  if (const std::optional<Session::End> end = session_->ended()) {
    const bool gone =
        end->why != Session::Ending::games_differ && end->why != Session::Ending::this_side_left;
    if (gone && now - ended_at_ < kLeftNoticeFor) return Notice{"The other player has left", {}};
    return std::nullopt;
  }
  if (session_->waiting_shown(ms(now))) return Notice{"Waiting for the other player\u2026", {}};
  return std::nullopt;
}

std::optional<int> OnlineGame::round_trip_ms() const {
  if (!playing()) return std::nullopt;
  return connection_.round_trip_ms();
}

std::unique_ptr<OnlinePlay> open_online_play(const PlayRequest& request, std::uint32_t seed,
                                             OnlinePlay::Clock::time_point now) {
  return std::make_unique<OnlineGame>(request, seed, now);
}

std::string OnlineGame::take_line() {
  return std::exchange(line_, {});
}

}  // namespace zerrit
