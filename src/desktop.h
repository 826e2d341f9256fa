// What the desktop hands the game at start-up: a display and the environment, each checked
// before the game relies on it. What differs by system is in platform.h.
#pragma once

#include <SDL.h>

#include <optional>
#include <string>

namespace zerrit {

// Starts SDL's video on a driver that shows a window: the one the user named in
// SDL_VIDEODRIVER, or else X11 or Wayland. Throws when there is no display to show it on.
void start_video();

inline constexpr const char* kSeedVariable = "ZERRIT_SEED";

// The seed a run asks for in ZERRIT_SEED, or none when it is unset or empty. Throws on a value that
// is not a whole number from 0 to 4294967295.
std::optional<unsigned> seed_from_environment();

}  // namespace zerrit
