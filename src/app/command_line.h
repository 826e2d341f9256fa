// The command line: --help, --version and --verify answer and end; no arguments start the
// game, --record FILE records it, --replay FILE shows a recorded one.
#pragma once

#include <optional>

namespace zerrit {

// What the game is asked to do beside playing.
struct PlayRequest {
  const char* record = nullptr;
  const char* replay = nullptr;
};

// The exit status when the arguments ask for something other than a game; none to play, as
// `request` then says.
std::optional<int> handle_command_line(int argc, char** argv, PlayRequest& request);

}  // namespace zerrit
