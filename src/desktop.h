// What the desktop hands the game at start-up: its standard descriptors, a display, the font
// file and the environment. Each is checked before the game relies on it.
#pragma once

#include <SDL.h>

#include <optional>
#include <string>

namespace zerrit {

// Opens /dev/null on any of descriptors 0, 1 and 2 that is closed, so that no file or
// connection opened later (the X connection among them) takes a standard stream's number.
void reserve_standard_descriptors();

// Starts SDL's video on a driver that shows a window: the one the user named in
// SDL_VIDEODRIVER, or else X11 or Wayland. Throws when there is no display to show it on.
void start_video();

// Whether libdecor has a plugin to draw window decorations with on Wayland.
bool has_decoration_plugin();

// Opens a regular file for reading without ever blocking; a FIFO, a device, a socket or a
// folder under that name is refused. `shown_as` names the file in the error.
SDL_RWops* open_regular_file(const char* path, const std::string& shown_as);

inline constexpr const char* kSeedVariable = "ZERRIT_SEED";

// The seed a run asks for in ZERRIT_SEED, or none when it is unset or empty. Throws on a value that
// is not a whole number from 0 to 4294967295.
std::optional<unsigned> seed_from_environment();

}  // namespace zerrit
