#include "command_line.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "replay_files.h"

namespace zerrit {
namespace {

constexpr const char* kUsage = R"(Usage: zerrit [-h | --help | --version]
       zerrit [--record FILE] [--host [PORT] | --join ADDRESS[:PORT]]
       zerrit [--replay FILE | --verify FILE]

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
  ZERRIT_STOP_EVERY        N: after showing each N-th step of play the game stops itself
                           (SIGSTOP) until it is continued, for tests to look at the window
  ZERRIT_KEEP_LAST_FRAME   set: --replay keeps its last frame in the window until the
                           window is closed, and says on standard output once it is there
  ZERRIT_TEST_DIFFER_AT    N: for tests alone, never set in play: online, this machine's
                           game is made to differ from the other's after N steps, for a
                           test to see the two games' comparison catch it
  ZERRIT_ONLINE_STATS      FILE: online, the game writes what it counts of the play
                           together there (rollbacks, frames held, bytes), for benchmarks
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
  --host [PORT]    play with someone at another machine: wait for them to join on
                   PORT (47120 unless given); this machine steers the blue paddle
  --join ADDRESS[:PORT]
                   join the game hosted at ADDRESS (an IPv4 address or a host name)
                   on PORT (47120 unless given); this machine steers the red paddle
Online, each machine steers its own paddle with W / S, Up / Down or its first game
controller; P pauses both; the band shows the round trip to the other machine.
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
  auto unexpected = [](const char* argument, const char* why) {
    std::fprintf(stderr, "zerrit: unexpected argument '%s'%s\nTry 'zerrit --help' for more.\n",
                 argument, why);
    return 2;
  };
  const char* verify = nullptr;
  for (int at = 1; at < argc; ++at) {
    const char* option = argv[at];
    const char* next = at + 1 < argc ? argv[at + 1] : nullptr;
    const char** file = std::strcmp(option, "--record") == 0   ? &request.record
                        : std::strcmp(option, "--replay") == 0 ? &request.replay
                        : std::strcmp(option, "--verify") == 0 ? &verify
                                                               : nullptr;
    if (file) {
      if (!next) return unexpected(option, " with no file after it");
      if (*file) return unexpected(option, ", given twice");
      *file = next;
      ++at;
    } else if (std::strcmp(option, "--host") == 0) {
      if (request.host) return unexpected(option, ", given twice");
      request.host = kDefaultPort;
      if (next && next[0] != '-') {
        char* end = nullptr;
        errno = 0;
        const unsigned long port = std::strtoul(next, &end, 10);
        if (errno || *end || port == 0 || port > 65535 || !std::isdigit(next[0])) {
          return unexpected(next, ": a port is a number from 1 to 65535");
        }
        request.host = static_cast<std::uint16_t>(port);
        ++at;
      }
    } else if (std::strcmp(option, "--join") == 0) {
      if (!next) return unexpected(option, " with no address after it");
      if (request.join) return unexpected(option, ", given twice");
      request.join = next;
      ++at;
    } else {
      return unexpected(option, "");
    }
  }
  const bool online = request.host || request.join;
  if (request.host && request.join) return unexpected("--join", " with --host: one of them");
  const int shows = (request.replay != nullptr) + (verify != nullptr);
  if (shows > 1 || (shows && (online || request.record))) {
    return unexpected(request.replay && verify ? "--verify"
                      : request.replay         ? "--replay"
                                               : "--verify",
                      " with another option: it plays a recorded game alone");
  }
  if (verify) {
    const int status = verify_replay(verify, std::cout, std::cerr);
    std::cout.flush();
    return status;
  }
  return std::nullopt;
}

}  // namespace zerrit
