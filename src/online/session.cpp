#include "session.h"

#include <algorithm>

#include "protocol.h"

namespace zerrit {
namespace {

// A side that leaves waits this long at most for the other to confirm its last commands: a
// game ended by a signal has half a second to go.
constexpr double kLeavingWaitMs = 300;
// The input delay is chosen again once a second, from the round trip then.
constexpr long long kDelayChosenEvery = 120;

}  // namespace

Session::Session(std::uint32_t seed, Side own) : own_(own), rollback_(GameState(seed), own) {}

bool Session::heard_commands(long long first, std::size_t frames, const FrameAt& frame_at,
                             std::optional<long long> heard_through, long long their_frame,
                             double now_ms) {
  const auto count = static_cast<long long>(frames);
  const bool possible = first >= 0 && their_frame >= 0 &&
                        their_frame <= frame() + Rollback::kTheirsAhead &&
                        first + count - 1 <= frame() + Rollback::kTheirsAhead &&
                        (!heard_through || *heard_through <= rollback_.own_through());
  if (!possible) return false;
  // The other steers their own paddle only: a packet of inputs for this side's is no game's.
  const Side theirs = own_ == Side::blue ? Side::red : Side::blue;
  for (std::size_t i = 0; i < frames; ++i) {
    const FrameCommands commands = frame_at(i);
    if (!std::all_of(commands.begin(), commands.end(),
                     [theirs](const PlayInput& input) { return input.side == theirs; })) {
      return false;
    }
  }
  last_heard_ms_ = now_ms;
  // After their leaving, nothing of theirs can change: what they gave stands.
  if (!their_last_) {
    for (std::size_t i = 0; i < frames; ++i) {
      rollback_.add_theirs(first + static_cast<long long>(i), frame_at(i));
    }
  }
  if (heard_through) rollback_.set_own_heard_through(*heard_through);
  sync_.heard(their_frame, round_trip_ms_);
  return true;
}

void Session::heard_checksum(long long frame, std::uint64_t checksum) {
  if (frame <= 0 || frame % kChecksumEvery != 0) return;
  their_sums_.keep(frame, checksum);
  compare(frame);
}

void Session::heard_leaving(std::optional<long long> last_frame) {
  if (!last_frame) {
    unreachable_ = true;
  } else if (!their_last_) {
    // They leave only once this side holds every command they gave: nothing past those.
    their_last_ = std::clamp(*last_frame, -1LL, rollback_.theirs_through());
  }
}

void Session::compare(long long frame) {
  const std::optional<std::uint64_t> own = own_sums_.of(frame), theirs = their_sums_.of(frame);
  if (own && theirs && *own != *theirs && (!differs_from_ || frame < *differs_from_)) {
    differs_from_ = frame;
  }
}

long long Session::confirmable() const {
  return std::min({rollback_.own_through(), rollback_.theirs_through(), rollback_.frame() - 1});
}

void Session::end(Ending why, long long last_frame) {
  // Whatever of theirs came in, the game shown from now on is what is known.
  rollback_.settle();
  end_ = End{why, last_frame};
}

void Session::check_standing(double now_ms) {
  if (end_) return;
  if (differs_from_) {
    end(Ending::games_differ, confirmable());
  } else if (own_last_) {
    // Both leaving: the game together ends at the earlier of the two last frames, on both.
    const long long last = their_last_ ? std::min(*own_last_, *their_last_) : *own_last_;
    const bool all_confirmed = rollback_.own_heard_through() >= last && confirmed_through_ >= last;
    if (all_confirmed || unreachable_ || now_ms - left_at_ms_ >= kLeavingWaitMs) {
      end(Ending::this_side_left, std::min(last, confirmed_through_));
    }
  } else if (their_last_ && confirmed_through_ >= *their_last_) {
    end(Ending::other_left, *their_last_);
  } else if (unreachable_) {
    end(Ending::other_unreachable, confirmable());
  } else if (now_ms - last_heard_ms_ >= kSilenceLeftMs) {
    end(Ending::other_silent, confirmable());
  }
}

FrameEvents Session::run_frame(const FrameCommands& heard, double now_ms, double round_trip_ms) {
  if (last_heard_ms_ < 0) last_heard_ms_ = now_ms;  // silence counts from the start
  round_trip_ms_ = round_trip_ms;
  check_standing(now_ms);
  lengthen_ms_ = 0;
  if (end_) return {};
  for (PlayInput input : heard) {
    input.side = own_;  // either pair of keys steers this machine's paddle
    // The window's own events (the keyboard lost, the window hidden, its close) stay here.
    if (!travels(input) || own_last_) continue;
    pending_.add(input);
  }
  if (their_last_) {
    // Nothing more comes from them: their frames after the last are frames they asked nothing.
    for (long long frame = rollback_.theirs_through() + 1; frame <= rollback_.frame(); ++frame) {
      rollback_.add_theirs(frame, {});
    }
  }
  if (rollback_.frame() - delay_chosen_at_ >= kDelayChosenEvery) {
    input_delay_ = input_delay_for(round_trip_ms);
    delay_chosen_at_ = rollback_.frame();
  }
  if (!rollback_.may_step()) return rollback_.settle();
  if (own_last_) {
    // Left: it steps only as far as its last commands, which the other then confirms too.
    if (rollback_.frame() > *own_last_) return rollback_.settle();
  } else {
    rollback_.add_own(pending_, input_delay_);
    pending_ = {};
  }
  const FrameEvents heard_now = rollback_.step_frame();
  lengthen_ms_ = sync_.lengthen_by(rollback_.frame());
  return heard_now;
}

void Session::leave(double now_ms) {
  if (own_last_ || end_) return;
  own_last_ = rollback_.own_through();
  left_at_ms_ = now_ms;
}

std::optional<long long> Session::theirs_through() const {
  if (rollback_.theirs_through() < 0) return std::nullopt;
  return rollback_.theirs_through();
}

std::optional<std::pair<long long, std::uint64_t>> Session::take_checksum_to_send() {
  return std::exchange(to_send_, std::nullopt);
}

std::optional<Rollback::Confirmed> Session::next_confirmed() {
  if (end_ && confirmed_through_ >= end_->last_frame) return std::nullopt;
  // Nor past the other's last frame: the frames after it are this side's alone.
  if (their_last_ && confirmed_through_ >= *their_last_) return std::nullopt;
  std::optional<Rollback::Confirmed> confirmed = rollback_.next_confirmed();
  if (!confirmed) return confirmed;
  confirmed_through_ = confirmed->frame;
  const long long stepped = confirmed->frame + 1;
  if (stepped % kChecksumEvery == 0) {
    const std::uint64_t sum = checksum(confirmed->after);
    own_sums_.keep(stepped, sum);
    to_send_ = {stepped, sum};
    compare(stepped);
  }
  return confirmed;
}

bool Session::waiting_shown(double now_ms) const {
  return !end_ && last_heard_ms_ >= 0 && now_ms - last_heard_ms_ >= kSilenceShownMs;
}

}  // namespace zerrit
