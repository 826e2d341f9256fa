#include "command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "replay_files.h"

namespace zerrit {
namespace {

constexpr const char* kUsage = R"(Usage: zerrit [-h | --help | --version]
       zerrit [--record FILE | --replay FILE | --verify FILE]

Zerrit is a two-paddle ball game for two players sharing one keyboard (or two game
controllers) and one score: every return by either paddle scores for both. The ball
speeds up at 2, 4, 6, 8 and 10 points, and at 11 a second ball joins. The high score
lasts as long as the program runs; nothing is saved.

Controls:
  W / S            blue paddle up / down (the keys where W and S sit on a US keyboard)
  Up / Down        red paddle up / down
  Space            new game after a loss (A, B or Start on a controller)
  P                pause and resume (the game also pauses when its window is minimised,
                   hidden or loses the keyboard); after a loss there is nothing to
                   pause: P does nothing then, and Space starts the next game
  M                sound off and on (while off, "Sound off" shows above the field)
  F11, Alt+Enter   fullscreen on and off; Esc leaves fullscreen
  close the window to quit; it may be resized or maximised at will
The first game controller steers the blue paddle and the second the red, with the D-pad
or the left stick.

Sounds:
  The game makes its own square-wave blips: a return high on the side of the paddle that
  hit, a bounce lower, the loss a falling tone, the level-up two rising notes. A pause
  silences them; without a sound device the game plays silently.

Files:
  SigmaFive.otf    the font, read from the working directory (the installed launcher
                   starts the game beside the one it installs; on Windows, the one
                   beside zerrit.exe serves where the working directory has none)

Environment:
  ZERRIT_SEED              fixes the random seed (0 to 4294967295) to replay a run
  ZERRIT_KEEP_LAST_FRAME   set: --replay keeps its last frame in the window until the
                           window is closed, and says on standard output once it is there
  DISPLAY                  the X display to open the window on; tried first
  WAYLAND_DISPLAY          the Wayland display to open the window on without DISPLAY
                           (wayland-0 when unset), in XDG_RUNTIME_DIR
  XDG_RUNTIME_DIR          the folder that holds the Wayland display; Wayland is tried
                           only where it is set
  LIBDECOR_PLUGIN_DIR      the folder of libdecor's plugins, which draw the title bar
                           on Wayland
  SDL_VIDEODRIVER          chooses SDL's video driver instead of X11 or Wayland
  SDL_GAMECONTROLLERCONFIG adds game controller mappings

Options:
  -h, --help       show this and exit
  --version        show the version and exit
  --record FILE    play as usual and record the game in FILE as it goes
  --replay FILE    show the game recorded in FILE, then exit; P pauses it, the keys
                   steer nothing
  --verify FILE    play the recorded game through without a window, check it, print
                   one line of what it holds and exit: 0 when it plays as recorded
)";

bool is_help(const char* argument) {
  return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0;
}

// An answer that could not be written is a failure, not a success.
int answer(const char* what, const char* text) {
  std::fputs(text, stdout);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "zerrit: writing the %s: %s\n", what, std::strerror(errno));
  return 1;
}

}  // namespace

std::optional<int> handle_command_line(int argc, char** argv, PlayRequest& request) {
  if (argc < 2) return std::nullopt;
  if (argc == 2 && is_help(argv[1])) return answer("help", kUsage);
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    return answer("version", "zerrit " ZERRIT_VERSION "\n");
  }
  const bool takes_file = std::strcmp(argv[1], "--record") == 0 ||
                          std::strcmp(argv[1], "--replay") == 0 ||
                          std::strcmp(argv[1], "--verify") == 0;
  if (takes_file && argc == 3) {
    if (std::strcmp(argv[1], "--verify") == 0) {
      const int status = verify_replay(argv[2], std::cout, std::cerr);
      std::cout.flush();
      return status;
    }
    (std::strcmp(argv[1], "--record") == 0 ? request.record : request.replay) = argv[2];
    return std::nullopt;
  }
  if (takes_file && argc == 2) {
    std::fprintf(stderr,
                 "zerrit: unexpected argument '%s' with no file after it\n"
                 "Try 'zerrit --help' for more.\n",
                 argv[1]);
    return 2;
  }
  // The first argument that is not an option of its own, or the one too many.
  const char* unknown = argv[takes_file ? 3 : 2 < argc ? 2 : 1];
  for (int at = 1; at < argc && !takes_file; ++at) {
    if (!is_help(argv[at]) && std::strcmp(argv[at], "--version") != 0) {
      unknown = argv[at];
      break;
    }
  }
  std::fprintf(stderr, "zerrit: unexpected argument '%s'\nTry 'zerrit --help' for more.\n",
               unknown);
  return 2;
}

}  // namespace zerrit
