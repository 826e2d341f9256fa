// The command line: --help, --version and --verify answer and end; no arguments start the
// game, --record FILE records it, --replay FILE shows a recorded one, --host and --join play
// it with another machine.
#pragma once

#include <cstdint>
#include <optional>

namespace zerrit {

// The game's own port for online play, where none is given.
inline constexpr std::uint16_t kDefaultPort = 47120;

// What the game is asked to do beside playing.
struct PlayRequest {
  const char* record = nullptr;
  const char* replay = nullptr;
  std::optional<std::uint16_t> host;  // the port to wait for the other player on
  const char* join = nullptr;         // ADDRESS or ADDRESS:PORT of the game to join
};

// The exit status when the arguments ask for something other than a game; none to play, as
// `request` then says.
std::optional<int> handle_command_line(int argc, char** argv, PlayRequest& request);

}  // namespace zerrit
