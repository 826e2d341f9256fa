// Online play once both machines have agreed on the game: the rollback, the pacing and the
// input delay, the checksums both sides compare, and how long the other has been silent.
// Times are milliseconds on the caller's steady clock; what travels is handed over as plain
// values, and the network around it is the caller's.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>

#include "frame_commands.h"
#include "frame_events.h"
#include "game_state.h"
#include "pacing.h"
#include "rollback.h"

namespace zerrit {

// Silent this long, the other is waited for where everyone can see it; this long, they have
// left.
inline constexpr double kSilenceShownMs = 1000;
inline constexpr double kSilenceLeftMs = 10000;

class Session {
 public:
  Session(std::uint32_t seed, Side own);

  // The other's commands from `first` on, and what their packet says of this side's commands
  // and of where they are. False, taking nothing of it, where the packet claims frames no game
  // of two could be at, or inputs of this side's paddle.
  using FrameAt = std::function<FrameCommands(std::size_t index)>;
  bool heard_commands(long long first, std::size_t frames, const FrameAt& frame_at,
                      std::optional<long long> heard_through, long long their_frame, double now_ms);
  // The other's checksum of the state after `frame`.
  void heard_checksum(long long frame, std::uint64_t checksum);
  // The other has ended their game after their commands of `last_frame`, or their machine
  // has let go of the connection (nothing more comes from them: `std::nullopt`).
  void heard_leaving(std::optional<long long> last_frame);

  // One frame of the window: the own player's inputs heard in it, this machine's round trip
  // to the other. Steps a frame where the window allows it; returns what is to be heard.
  FrameEvents run_frame(const FrameCommands& heard, double now_ms, double round_trip_ms);
  // This side leaves: it stays until the other has all its commands and it has theirs as far,
  // so that both end the game played together at the same frame, or until that cannot be.
  void leave(double now_ms);

  // For the next packet to the other: this side's commands they have not acknowledged
  // (at most `most` frames), from `first_unheard()` on.
  long long first_unheard() const { return rollback_.own_heard_through() + 1; }
  long long last_given() const { return rollback_.own_through(); }
  const FrameCommands& own_commands(long long frame) const { return rollback_.own_commands(frame); }
  // The last of the other's commands held in a row, for them to forget what came before.
  std::optional<long long> theirs_through() const;
  long long frame() const { return rollback_.frame(); }
  Side own_side() const { return own_; }
  // A checksum to send the other, once for every second of confirmed frames.
  std::optional<std::pair<long long, std::uint64_t>> take_checksum_to_send();

  // The confirmed frames not yet taken, as the rollback gives them; a recording is made of
  // these.
  std::optional<Rollback::Confirmed> next_confirmed();

  const GameState& state() const { return rollback_.state(); }
  // How much longer than kFrameMs the next frame is to last: this side is ahead.
  double lengthen_next_frame_ms() const { return lengthen_ms_; }
  int input_delay() const { return input_delay_; }
  // Whether the other has been silent long enough to be waited for where players see it.
  bool waiting_shown(double now_ms) const;

  // Why play together has ended, and the last frame played together: the replay of the
  // online game ends there, and from the next frame on the game is this machine's alone.
  enum class Ending { other_left, other_silent, other_unreachable, games_differ, this_side_left };
  struct End {
    Ending why;
    long long last_frame;  // -1 where not one frame was played together
  };
  std::optional<End> ended() const { return end_; }
  // The first checksum that differed between the two: the frame it was taken after.
  std::optional<long long> differs_from() const { return differs_from_; }
  const Rollback& rollback() const { return rollback_; }
  // For the tests of the checksums alone: see Rollback::differ_after.
  void differ_after(long long steps) { rollback_.differ_after(steps); }

 private:
  // Every second of confirmed frames, each side's checksum after it, the last few of them.
  static constexpr long long kChecksumEvery = 120;
  static constexpr std::size_t kChecksumsKept = 16;
  struct Checksums {
    std::array<long long, kChecksumsKept> frames;
    std::array<std::uint64_t, kChecksumsKept> sums{};
    Checksums() { frames.fill(-1); }
    void keep(long long frame, std::uint64_t sum) {
      frames[frame / kChecksumEvery % kChecksumsKept] = frame;
      sums[frame / kChecksumEvery % kChecksumsKept] = sum;
    }
    std::optional<std::uint64_t> of(long long frame) const {
      const std::size_t at = frame / kChecksumEvery % kChecksumsKept;
      if (frames[at] != frame) return std::nullopt;
      return sums[at];
    }
  };

  void compare(long long frame);
  void end(Ending why, long long last_frame);
  void check_standing(double now_ms);
  // The last frame both sides' commands are known for.
  long long confirmable() const;

  Side own_;
  Rollback rollback_;
  FrameSync sync_;
  FrameCommands pending_;  // own inputs heard while the game waited for the other
  int input_delay_ = kLeastInputDelay;
  long long delay_chosen_at_ = 0;  // the frame it was last chosen at
  double lengthen_ms_ = 0;
  double round_trip_ms_ = 0;
  double last_heard_ms_ = -1;  // -1 before the first frame
  bool unreachable_ = false;
  std::optional<long long> their_last_;  // the other's last commands, as their leaving says
  std::optional<long long> own_last_;    // this side's, once it leaves
  double left_at_ms_ = -1;
  long long confirmed_through_ = -1;  // the last frame taken from next_confirmed
  std::optional<End> end_;
  Checksums own_sums_, their_sums_;
  std::optional<std::pair<long long, std::uint64_t>> to_send_;
  std::optional<long long> differs_from_;
};

}  // namespace zerrit
