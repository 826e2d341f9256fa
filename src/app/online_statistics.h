// What only the game knows of online play, for the benchmark that measures it over a real
// network: the rollbacks and their depth and cost, the frames held waiting for the other, the
// corrections a player could see, the bytes each way and the checksums exchanged. Kept only
// where ZERRIT_ONLINE_STATS names a file; the game counts nothing otherwise.
#pragma once

#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>

#include "connection.h"
#include "session.h"

namespace zerrit {

inline constexpr const char* kOnlineStatsVariable = "ZERRIT_ONLINE_STATS";

class OnlineStatistics {
 public:
  using Clock = std::chrono::steady_clock;
  // The statistics the environment asks for, written to its file as play goes and at the end;
  // none where it names no file. Throws PlatformError where the file cannot be written.
  static std::unique_ptr<OnlineStatistics> from_environment();
  explicit OnlineStatistics(const char* path);
  // The totals, as the game ends.
  ~OnlineStatistics();
  OnlineStatistics(const OnlineStatistics&) = delete;
  OnlineStatistics& operator=(const OnlineStatistics&) = delete;

  // Around the session's frame, while the two play together.
  struct Before {
    long long frame;
    int their_paddle_y;
    Clock::time_point began;
  };
  Before before_frame(const Session& session) const;
  void after_frame(const Before& before, const Session& session, const Connection& connection);
  // This side's player leaves: the frames until the other has everything are not play.
  void leaving() { leaving_ = true; }
  void sent_checksum(long long frame, std::uint64_t sum);
  void heard_checksum(long long frame, std::uint64_t sum);

 private:
  std::ofstream out_;
  bool leaving_ = false;
  long long window_frames_ = 0;  // frames of the window while playing together
  long long held_ = 0;           // of those, frames the game waited instead of stepping
  long long rollbacks_ = 0;
  long long replayed_ = 0;  // frames played again, in all
  long long deepest_ = 0;
  // The session's frames with the deepest rollback: how many, their time in all, the longest.
  long long deepest_count_ = 0;
  double deepest_us_ = 0, deepest_longest_us_ = 0;
  double longest_us_ = 0;  // the longest session's frame
  // The longest time from one frame together to the next: a process the machine held up.
  double longest_frame_ms_ = 0;
  Clock::time_point last_frame_at_{};
  long long corrections_ = 0;
  int least_delay_ = 1000, most_delay_ = 0;
  long long frames_ = 0;
  std::uint32_t bytes_sent_ = 0, bytes_received_ = 0, packets_sent_ = 0, packets_received_ = 0;
};

}  // namespace zerrit
