// Online play as the window has it: the connection, the handshake in which both games agree on
// their versions and the seed, then the session that plays the game together, and what the
// players are to see of it over the field. The desktop builds play it over the network; the
// browser has none.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "command_line.h"
#include "frame_commands.h"
#include "frame_events.h"
#include "session.h"

namespace zerrit {

// A join that no game answers is given up after this long.
inline constexpr std::chrono::seconds kJoinGivenUpAfter{10};

class OnlinePlay {
 public:
  using Clock = std::chrono::steady_clock;
  virtual ~OnlinePlay() = default;

  // One frame: what the network brought, then the frame of the game together with the own
  // player's inputs heard in it. Returns what is to be heard. Throws PlatformError where
  // the game cannot go on: refused, or a join that nobody answered.
  virtual FrameEvents run_frame(const FrameCommands& heard, Clock::time_point now) = 0;
  // This side's player leaves: frames go on until `left()`, so that the other has
  // everything and both end the game played together at the same frame.
  virtual void leave(Clock::time_point now) = 0;
  virtual bool left() const = 0;

  // The game together, from the handshake on; none before.
  virtual const Session* session() const = 0;
  // Playing together, from the handshake until one side has gone.
  bool playing() const { return session() && !session()->ended(); }
  virtual std::optional<Rollback::Confirmed> next_confirmed() = 0;
  // The seed the game together starts from: the host's.
  virtual std::uint32_t seed() const = 0;
  // The notice over the field, if any: its first and second line, valid until the next call.
  struct Notice {
    std::string_view first, second;
  };
  virtual std::optional<Notice> notice(Clock::time_point now) const = 0;
  virtual std::optional<int> round_trip_ms() const = 0;
  // A line for the player, once: a version the host refused, a game that came apart.
  virtual std::string take_line() = 0;
};

// Waits for the other player on a port, or connects to their game, as the request asks; the
// host's game starts from `seed`. Throws PlatformError where the network will not do.
std::unique_ptr<OnlinePlay> open_online_play(const PlayRequest& request, std::uint32_t seed,
                                             OnlinePlay::Clock::time_point now);

}  // namespace zerrit
