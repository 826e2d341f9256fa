// The command line: --help and --version answer and end; no arguments start the game.
#pragma once

#include <optional>

namespace zerrit {

// The exit status when the arguments ask for something other than a game, or none to play.
std::optional<int> handle_command_line(int argc, char** argv);

}  // namespace zerrit
