// The running program: platform, window, frame clock, game state and heads-up display.
#pragma once

#include <SDL.h>

#include <functional>
#include <memory>
#include <ostream>

#include "changed_regions.h"
#include "command_line.h"
#include "frame_clock.h"
#include "frame_commands.h"
#include "frame_events.h"
#include "game_state.h"
#include "gamepads.h"
#include "hud.h"
#include "line_output.h"
#include "online_play.h"
#include "platform.h"
#include "presenter.h"
#include "replay_files.h"
#include "sdl_handles.h"
#include "sound.h"
#include "sprite.h"

namespace zerrit {

inline constexpr int kFrameCap = 120;
// Paused, the game wakes this often at most when nothing happens.
inline constexpr int kPausedWakeMs = 500;
// The menu entry's id, which the window carries as its class.
inline constexpr const char* kAppId = "org.zerrit.Zerrit";

// Initialises SDL and SDL_ttf for as long as it lives.
class SdlSession {
 public:
  SdlSession();
  ~SdlSession();
  SdlSession(const SdlSession&) = delete;
  SdlSession& operator=(const SdlSession&) = delete;
};

// Waits for an event at most this many milliseconds, as SDL_WaitEventTimeout does.
using WaitEvent = std::function<int(SDL_Event* event, int timeout_ms)>;

struct GameOptions {
  RandomSource::result_type seed;
  int frame_cap = kFrameCap;  // 0 runs uncapped
  const char* font_path = kFontFile;
  std::ostream* out = nullptr;    // where the level-up line goes; standard output when null
  bool whole_frames = false;      // fill and present the whole picture every frame
  FrameClock::Now now = nullptr;  // the clock's time source; the platform's when null
  // The clock's sleep, on `now`'s time; the platform's when null.
  FrameClock::SleepUntil sleep = nullptr;
  WaitEvent wait_event = nullptr;        // a paused game's wait for events; SDL's own when null
  UpdateWindow update_window = nullptr;  // SDL's own when null
  OpenBackend backend = nullptr;         // the first of the system's backends that opens when null
  bool sound = true;                     // false: silent, no audio device opened
  const char* record = nullptr;          // the file the game is recorded in, if any
  const char* replay = nullptr;          // the replay shown instead of play, if any
  std::optional<std::uint16_t> host =
      std::nullopt;            // online: the port to wait for the other player on
  const char* join = nullptr;  // online: the game to join
  // Stops the process after showing each this many-th step of play, for a test to look at the
  // window; 0 never stops.
  unsigned stop_every = 0;
  // A replay's last frame stays on screen until the window closes, for tests that read it.
  bool keep_last_frame = false;
  // How the sound opens and closes its device.
  std::shared_ptr<AudioDevice> audio = sdl_audio_device();
};

class Game {
  // First: a replay that cannot be played, or a port that cannot be had, is told before any
  // window opens.
  std::unique_ptr<ReplayPlayer> replay_;
  std::unique_ptr<OnlinePlay> online_;

 public:
  explicit Game(const GameOptions& options);

  // One pass of the frame loop, all twelve stages.
  void run_frame();
  // After the last frame: the recording's end is written; a replay that ended early says so.
  void finish();
  bool running() const { return state.running; }
  // The replay played to its end, the window not closed.
  bool replay_over() const { return replay_ && !closed_; }
  // Its last frame then stays on screen, and nothing but the close is heard, until it comes.
  void keep_last_frame();
  // The 1280 × 720 picture every frame is drawn on.
  SDL_Surface* screen() const { return presenter.picture(); }

  SdlSession sdl;
  WindowPtr window;
  Presenter presenter;
  FrameClock clock;
  GameState state;
  FieldPictures pictures;
  Hud hud;
  Gamepads gamepads;
  ChangedRegions changes;
  FrameCommands stepped;  // what the last step was given: the game is its seed and these
  FrameEvents events;     // what the last frame's play did
  bool whole_frames;
  bool shown_paused = false;  // the paused picture is on screen

 private:
  Scene scene() const;
  // Paused, nothing on screen can change: no frames, only the events, and the picture shown
  // again where the window lost it.
  void sleep_while_paused();
  // Shows the replay from this frame on as if it had been given at the start; throws
  // PlatformError for a file that is no replay.
  void show_replay(const platform::HandedReplay& handed);
  // Stage 10 for one event: the window's own keys and events, then what it asks of the play,
  // noted in the frame's commands for the step.
  void handle(const SDL_Event& event);

  LineOutput standard_output_{platform::write_standard_output_now};
  std::ostream standard_output_stream_{&standard_output_};
  std::ostream& out_;
  WaitEvent wait_event_;
  FrameCommands commands_;  // what this frame's events asked of the play so far
  // Puts this frame's commands in `stepped`: the players', or the replay's, whose playback P
  // pauses and the close ends; false where no step is due.
  bool take_commands();
  bool replay_paused_ = false;
  bool closed_ = false;  // by the player, while a replay played
  std::unique_ptr<ReplayRecorder> recorder_;
  const char* record_path_;

  // Online, until the game together has ended: the frame's own inputs go to the game
  // together, which steps it; returns what is to be heard. Its lines are written here, one
  // for each confirmed frame's.
  FrameEvents run_online();
  // The game together has ended, and the game goes on here: what this machine shows is its
  // game now, the other's keys let go of.
  void go_on_alone();
  bool together() const { return online_ && !alone_; }
  bool alone_ = false;
  bool leaving_ = false;
  std::optional<GameState> together_last_;  // after the last confirmed frame, when recording
  // Once a step's picture is on screen: stops the process where the step is one it stops at.
  void stop_if_asked() {
    if (stop_every_ && ++steps_ % stop_every_ == 0) platform::stop_to_be_looked_at();
  }
  unsigned stop_every_;
  unsigned long long steps_ = 0;

 public:
  // Last, so that nothing after it can fail while its device opens in the background.
  Sound sound;
};

// The whole program: start-up, the frame loop until a close request, shutdown. Returns the
// process's exit status; a failure is told on errors in one line.
int run_game(const GameOptions& options, std::ostream& errors);
// The same with the seed the environment asks for, or a random one, recording or replaying
// where the command line asks.
int run_game(const PlayRequest& request);

}  // namespace zerrit
