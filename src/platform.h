// The few things that differ from one operating system to another, each behind one call.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstddef>
#include <string>

namespace zerrit::platform {

// Opens /dev/null on any of descriptors 0, 1 and 2 that is closed, so that no file or
// connection opened later (the X connection among them) takes a standard stream's number.
void reserve_standard_descriptors();

// Opens a regular file for reading without ever blocking; a FIFO, a device, a socket or a
// folder under that name is refused. `shown_as` names the file in the error.
SDL_RWops* open_regular_file(const char* path, const std::string& shown_as);

// Whether libdecor has a plugin to draw window decorations with on Wayland.
bool has_decoration_plugin();

// Sleeps until the steady clock reaches deadline, however often the sleep is interrupted.
void sleep_until(std::chrono::steady_clock::time_point deadline);

// Asks the system to wake this thread as close to its deadlines as it can.
void use_precise_timers();

// A reader that went away must not end the program: writing just fails from then on.
void ignore_broken_pipes();

// Writes to standard output what it takes without waiting: returns the bytes written, 0 when
// it takes none now, or -1 when it will take none ever (a closed pipe, a full disk).
long write_standard_output_now(const char* bytes, std::size_t count);

// Keeps the sound libraries SDL may load from writing their own complaints on standard error
// (ALSA's, where there is no sound card): a game without sound has nothing to tell.
void quiet_sound_libraries();

}  // namespace zerrit::platform
