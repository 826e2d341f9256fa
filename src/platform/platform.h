// The few things that differ from one operating system to another, each behind one call:
// a POSIX file, a Windows file and a browser's file fill them, and CMake builds the one for
// the system.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

namespace zerrit::platform {

// Readies the process before it opens anything: standard streams that stay where the
// player can see them, and a reader that goes away never ending the program.
void prepare_process();

// Makes SIGINT and SIGTERM end the game whatever its display does. Called once SDL is started,
// whose handler turns them into a close request that the frame loop ends the game on, as the
// window's close does; a display that never answers keeps the start-up or the loop from ever
// reading it, so shortly after the signal the process ends at once, with 128 + its number,
// or with 0 where play had already ended and only the shutdown is held up.
void end_on_signals();
// Play has ended as asked: a signal's close request was heard, whatever holds up the rest.
void play_has_ended();

// Starts SDL's video on a driver that shows a window: the one the user named in
// SDL_VIDEODRIVER, or else the system's own. Throws when there is no display to show it on.
// On the desktop, keys then go straight to the game, not through an input method first.
void start_video();

// Opens the font file for reading without ever blocking; anything but a regular file under
// that name is refused. `shown_as` names the file in the error.
SDL_RWops* open_font_file(const char* path, const std::string& shown_as);

// Opens a file for reading as open_font_file does, for a replay: null, with why in `why`,
// where there is none or it is anything but a regular file.
std::FILE* open_regular_file(const char* path, std::string& why);
// Creates the file, or empties it, for writing a replay: null, with why in `why`, where it
// cannot be written.
std::FILE* create_file(const char* path, std::string& why);

// Sleeps until the steady clock reaches deadline, however often the sleep is interrupted.
void sleep_until(std::chrono::steady_clock::time_point deadline);

// Runs the frame loop: `frame` runs one frame and says whether the game goes on. On the
// desktop it is the program's own loop, which the frame clock paces, until the game ends; in a
// browser the page's display frames drive it, each running as many frames as real time owes
// at `frames_per_second`, and it never returns.
void run_frames(int frames_per_second, const std::function<bool()>& frame);

// The cap the frame clock waits for: the one asked for where the program's own loop sleeps,
// 0 where the system paces the frames (a browser's display) and the clock only measures.
int clock_cap(int asked);
// The frame clock's time: the steady clock's where the program's own loop runs the frames. In
// a browser, the moment of the page's time that owed the running frame, time out of sight not
// counted: the frames one display frame runs together count as far apart as real time asked
// for them, and the frame-rate label reads the rules' steps a second.
std::chrono::steady_clock::time_point clock_now();

// Stops the whole process until it is told to go on (SIGSTOP, then SIGCONT), so that a test can
// look at the window meanwhile; nothing where the system has no such stop.
void stop_to_be_looked_at();
// A replay the player handed the running game to show at once (a file dropped onto the page):
// where it lies, and the name it is told by. None where nothing was handed over, as always on
// the desktop.
struct HandedReplay {
  std::string path;
  std::string name;
};
std::optional<HandedReplay> take_handed_replay();

// Asks the system to wake this thread as close to its deadlines as it can.
void use_precise_timers();

// Writes to standard output what it takes without waiting: returns the bytes written, 0 when
// it takes none now, or -1 when it will take none ever (a closed pipe, a full disk).
long write_standard_output_now(const char* bytes, std::size_t count);

// Tells the player one line: on standard error, or where nobody would see that (a game
// started from a desktop), the way the system shows a program's message.
void tell_player(const std::string& line);

}  // namespace zerrit::platform
