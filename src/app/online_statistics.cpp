#include "online_statistics.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "sdl_handles.h"

namespace zerrit {
namespace {

// A line of where play stands, once a second of frames: the benchmark reads the two sides'
// frame counters at one time of the machine's steady clock, and the bytes between two times.
constexpr long long kStandingEvery = 120;

long long steady_ns(OnlineStatistics::Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

int their_paddle_y(const Session& session) {
  const GameState& state = session.state();
  return session.own_side() == Side::blue ? state.redpaddle.rect.y : state.bluepaddle.rect.y;
}

}  // namespace

std::unique_ptr<OnlineStatistics> OnlineStatistics::from_environment() {
  const char* path = SDL_getenv(kOnlineStatsVariable);
  if (!path || *path == '\0') return nullptr;
  return std::make_unique<OnlineStatistics>(path);
}

OnlineStatistics::OnlineStatistics(const char* path) : out_(path) {
  if (!out_) fail(std::string("writing the online statistics to ") + path, "cannot open it");
  out_ << "started " << steady_ns(Clock::now()) << std::endl;
}

OnlineStatistics::Before OnlineStatistics::before_frame(const Session& session) const {
  return {session.frame(), their_paddle_y(session), Clock::now()};
}

void OnlineStatistics::after_frame(const Before& before, const Session& session,
                                   const Connection& connection) {
  const Clock::time_point now = Clock::now();
  if (session.ended() || leaving_) return;
  const double us = std::chrono::duration<double, std::micro>(now - before.began).count();
  longest_us_ = std::max(longest_us_, us);
  if (last_frame_at_ != Clock::time_point{}) {
    longest_frame_ms_ = std::max(
        longest_frame_ms_, std::chrono::duration<double, std::milli>(now - last_frame_at_).count());
  }
  last_frame_at_ = now;
  ++window_frames_;
  if (session.frame() == before.frame) {
    ++held_;
    out_ << "held_at " << session.frame() << '\n';
  }
  if (const long long replayed = session.rollback().replayed(); replayed > 0) {
    ++rollbacks_;
    replayed_ += replayed;
    if (replayed > deepest_) {
      deepest_ = replayed;
      deepest_count_ = 0;
      deepest_us_ = deepest_longest_us_ = 0;
    }
    if (replayed == deepest_) {
      ++deepest_count_;
      deepest_us_ += us;
      deepest_longest_us_ = std::max(deepest_longest_us_, us);
    }
    // Without a rollback their paddle moves by its step at most; with one it may jump.
    if (std::abs(their_paddle_y(session) - before.their_paddle_y) > kPaddleStep) ++corrections_;
  }
  least_delay_ = std::min(least_delay_, session.input_delay());
  most_delay_ = std::max(most_delay_, session.input_delay());
  frames_ = session.frame();
  bytes_sent_ = connection.bytes_sent();
  bytes_received_ = connection.bytes_received();
  packets_sent_ = connection.packets_sent();
  packets_received_ = connection.packets_received();
  if (before.frame == 0 && session.frame() == 1) out_ << "first_frame " << steady_ns(now) << '\n';
  if (session.frame() != before.frame && session.frame() % kStandingEvery == 0) {
    // Flushed: the benchmark watches play begin by it.
    out_ << "at " << session.frame() << ' ' << steady_ns(now) << ' ' << bytes_sent_ << ' '
         << bytes_received_ << std::endl;
  }
}

void OnlineStatistics::sent_checksum(long long frame, std::uint64_t sum) {
  out_ << "own_checksum " << frame << ' ' << sum << '\n';
}

void OnlineStatistics::heard_checksum(long long frame, std::uint64_t sum) {
  out_ << "their_checksum " << frame << ' ' << sum << '\n';
}

OnlineStatistics::~OnlineStatistics() {
  out_ << "window_frames " << window_frames_ << "\nframes " << frames_ << "\nheld " << held_
       << "\nrollbacks " << rollbacks_ << "\nreplayed " << replayed_ << "\ndeepest " << deepest_
       << "\ndeepest_mean_us " << (deepest_count_ ? deepest_us_ / deepest_count_ : 0)
       << "\ndeepest_longest_us " << deepest_longest_us_ << "\nlongest_us " << longest_us_
       << "\nlongest_frame_ms " << longest_frame_ms_ << "\ncorrections " << corrections_
       << "\nleast_input_delay " << least_delay_ << "\nmost_input_delay " << most_delay_
       << "\nbytes_sent " << bytes_sent_ << "\nbytes_received " << bytes_received_
       << "\npackets_sent " << packets_sent_ << "\npackets_received " << packets_received_
       << "\nended " << steady_ns(Clock::now()) << std::endl;
}

}  // namespace zerrit
