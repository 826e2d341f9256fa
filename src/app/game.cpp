#include "game.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>

#include "frame_step.h"
#include "icon.h"
#include "input.h"
#include "keyboard.h"
#include "seed.h"
#include "window_system.h"

namespace zerrit {
namespace {

// The largest size of the picture's shape, in whole steps of 16 × 9, that fits the area and
// is no larger than the picture itself.
SDL_Point fitting_size(int width, int height) {
  const int steps = std::max(1, std::min({width / 16, height / 9, kWindowWidth / 16}));
  return {16 * steps, 9 * steps};
}

// Opens at 1280 × 720 where that fits the display's usable area, frame and title bar included,
// and else at the largest size of the same shape that does, wholly on-screen.
void fit_to_screen(SDL_Window* window, const WindowSystem& system) {
  // SDL's drivers that show nothing have a made-up screen of 1024 × 768.
  const std::string_view driver = SDL_GetCurrentVideoDriver();
  if (driver == "dummy" || driver == "offscreen") return;
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window), &usable) != 0) return;
  auto [top, left, bottom, right] = system.frame();
  // In case SDL comes to count it in the frame.
  top = std::max(top, system.own_title_bar_height());
  const int room_w = usable.w - left - right, room_h = usable.h - top - bottom;
  if (room_w >= kWindowWidth && room_h >= kWindowHeight) return;
  const SDL_Point size = fitting_size(room_w, room_h);
  SDL_SetWindowSize(window, size.x, size.y);
  // Window managers place the frame where the window is asked to go; SDL takes off the part
  // of the frame it knows of so far, which may be none yet.
  int sdl_top = 0, sdl_left = 0;
  if (SDL_GetWindowBordersSize(window, &sdl_top, &sdl_left, nullptr, nullptr) != 0) {
    sdl_top = sdl_left = 0;
  }
  SDL_SetWindowPosition(window, usable.x + (room_w - size.x) / 2 + sdl_left,
                        usable.y + (room_h - size.y) / 2 + sdl_top);
}

// Hidden until the presenter has chosen its backend: a renderer may make SDL create the window
// anew, and a window shown and made again would lose the keyboard, which pauses the game.
WindowPtr open_window() {
  WindowPtr window{SDL_CreateWindow("Zerrit", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    kWindowWidth, kWindowHeight,
                                    SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE)};
  if (!window) fail("opening the window", SDL_GetError());
  // Below half size the separator and the labels would vanish.
  SDL_SetWindowMinimumSize(window.get(), kWindowWidth / 2, kWindowHeight / 2);
  SDL_SetWindowIcon(window.get(), draw_icon().get());
  return window;
}

// Hands each whole line written to it to the player, the way the system tells them.
class PlayerLines : public std::streambuf {
 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    if (c == '\n') {
      platform::tell_player(line_);
      line_.clear();
    } else {
      line_ += traits_type::to_char_type(c);
    }
    return c;
  }

 private:
  std::string line_;
};

bool fresh_press(const SDL_Event& event, SDL_Keycode key) {
  return event.type == SDL_KEYDOWN && event.key.repeat == 0 && event.key.keysym.sym == key;
}

}  // namespace

SdlSession::SdlSession() {
  // Without a GPU, an accelerated window surface goes through software OpenGL at many
  // times the cost; plain blits to the window's own pixels are the fast path.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Docks match the window to its menu entry by the X11 class or the Wayland app id.
  SDL_setenv("SDL_VIDEO_X11_WMCLASS", kAppId, 0);
  SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", kAppId, 0);
  SDL_SetHint(SDL_HINT_APP_NAME, "Zerrit");
  if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER | SDL_INIT_GAMECONTROLLER) != 0) {
    fail("starting SDL", SDL_GetError());
  }
  try {
    platform::end_on_signals();
    platform::start_video();
  } catch (const PlatformError&) {
    SDL_Quit();
    throw;
  }
  if (TTF_Init() != 0) {
    const std::string message = TTF_GetError();
    SDL_Quit();
    fail("starting SDL_ttf", message.c_str());
  }
}

SdlSession::~SdlSession() {
  TTF_Quit();
  SDL_Quit();
}

Game::Game(const GameOptions& options)
    : replay_(options.replay ? std::make_unique<ReplayPlayer>(options.replay) : nullptr),
      online_(options.host || options.join
                  ? open_online_play({.host = options.host, .join = options.join}, options.seed,
                                     platform::clock_now())
                  : nullptr),
      window(open_window()),
      presenter(window.get(), options.update_window, options.backend),
      clock(platform::clock_cap(options.frame_cap),
            options.now ? options.now : FrameClock::Now(platform::clock_now), options.sleep),
      state(options.seed),
      pictures(screen()->format->format),
      hud(options.font_path, screen()->format->format),
      whole_frames(options.whole_frames),
      out_(options.out ? *options.out : standard_output_stream_),
      wait_event_(options.wait_event ? options.wait_event : WaitEvent(SDL_WaitEventTimeout)),
      record_path_(options.record),
      stop_every_(options.stop_every),
      sound(options.sound, options.audio) {
  if (replay_) {
    state = GameState{replay_->seed()};
  } else if (options.record && !online_) {  // online, from the seed the two agree on
    recorder_ = std::make_unique<ReplayRecorder>(options.record, options.seed);
  }
  SDL_ShowWindow(window.get());
  fit_to_screen(window.get(), presenter.window_system());
  if (presenter.window_system().lacks_decorations()) {
    platform::tell_player(
        "zerrit: the window has no title bar or close button here: Debian's "
        "libdecor-0-plugin-1-cairo draws them");
  }
}

// Where everything the frame draws stands, and how it looks.
Scene Game::scene() const {
  Scene scene{};
  scene[kBluePaddleElement] = {.at = to_sdl(state.bluepaddle.rect), .solid = true};
  scene[kRedPaddleElement] = {.at = to_sdl(state.redpaddle.rect), .solid = true};
  scene[kBall1Element].at = to_sdl(state.ball1.rect);
  if (state.ball2) scene[kBall2Element].at = to_sdl(state.ball2->rect);
  hud.place(scene, state);
  return scene;
}

void Game::sleep_while_paused() {
  SDL_Event event;
  // SDL has to poll a connected controller itself, so its wait would not sleep: wake once a
  // frame interval instead, which still hears a resume in time.
  const int wake_after_ms = SDL_NumJoysticks() > 0 ? 1000 / kFrameCap : kPausedWakeMs;
  const bool woken = wait_event_(&event, wake_after_ms);
  if (woken) {
    handle(event);
    while (SDL_PollEvent(&event)) handle(event);
    stepped = std::exchange(commands_, {});
    events = step(state, stepped);  // paused: only what the inputs ask
    if (recorder_) recorder_->frame(stepped, state);
  }
  if (presenter.needs_whole_present()) presenter.present({});
  // The paused picture stands for this step, as a replay shows it.
  if (woken) stop_if_asked();
  // Resumed, or M pressed: frames go on (for M, one frame that tells it in the band).
  if (!state.paused || sound.muted() != hud.shows_sound_off()) {
    shown_paused = false;
    clock.restart();  // the frames slept through do not count, and are not made up
  }
}

void Game::show_replay(const platform::HandedReplay& handed) {
  auto replay = std::make_unique<ReplayPlayer>(handed.path.c_str(), handed.name);
  if (recorder_) recorder_->finish(state);
  recorder_.reset();
  replay_ = std::move(replay);
  state = GameState{replay_->seed()};
  replay_paused_ = shown_paused = false;
  changes.everything();
  sound.silence();
}

void Game::keep_last_frame() {
  out_ << "replay over: its last frame stays until the window closes\n";
  standard_output_.write_pending();
  for (;;) {
    SDL_Event event;
    if (wait_event_(&event, kPausedWakeMs)) {
      if (event.type == SDL_QUIT) return;
      presenter.handle(event);
    }
    if (presenter.needs_whole_present()) presenter.present({});
  }
}

void Game::run_frame() {
  if (std::optional<platform::HandedReplay> handed = platform::take_handed_replay()) {
    show_replay(*handed);
  }
  // A replay plays on through the recorded pause, as its frames were played.
  // Online, the other plays on, and the network is heard every frame.
  if (state.paused && shown_paused && clock.capped() && !replay_ && !together()) {
    sleep_while_paused();
    return;
  }
  // What this frame draws differently from the last one: only that is filled and drawn.
  hud.update(state, rounded_fps(clock.fps()));
  hud.show_sound_off(sound.muted());
  if (online_) {
    hud.show_round_trip(online_->round_trip_ms());
    const auto notice = online_->notice(platform::clock_now());
    hud.show_notice(notice ? notice->first : std::string_view{},
                    notice ? notice->second : std::string_view{});
  }
  if (whole_frames) changes.everything();
  changes.note(scene());
  const Canvas canvas{presenter.picture(), changes.regions()};

  canvas.clear();                        // 1
  hud.draw_separator(canvas);            // 2
  pictures.paddles(state).draw(canvas);  // 3
  pictures.balls(state).draw(canvas);
  hud.draw_labels(canvas);                       // 4
  if (state.lost) hud.draw_lost_banner(canvas);  // 7, before the moves, which leave it as it is
  if (state.paused) hud.draw_pause_banner(canvas);
  hud.draw_notice(canvas, state);
  SDL_Event event;  // 10: what the frame's events ask of the play, heard before the step plays it
  while (SDL_PollEvent(&event)) handle(event);
  bool stepping = false;  // a step of this machine's own
  if (together()) {
    events = run_online();  // 5, 6, 8, 9 and 10, on both machines
  } else {
    // Alone after online play, the network is still heard: the other's last words are taken.
    if (online_) online_->run_frame({}, platform::clock_now());
    stepping = take_commands();
    if (stepping) {
      events = step(state, stepped);  // 5, 6, 8, 9, then what 10 heard
      if (replay_) replay_->check(state);
      if (recorder_) recorder_->frame(stepped, state);
      write_lines(events, out_);
    } else {
      events = {};  // the replay's playback paused, or over
    }
  }
  standard_output_.write_pending();    // this frame's line, and what the output could not take
  sound.play(events);                  // this frame's sounds start with this frame
  if (events.paused) sound.silence();  // a pause silences what plays
  sound.expect_sounds(!state.paused && !state.lost);
  presenter.present(canvas.changed);  // 11
  if (stepping) stop_if_asked();
  // The next frame's labels are known now: rendering them while the clock would wait anyway
  // keeps the time from waking to presenting the same in every frame.
  hud.prepare(state);
  clock.tick(presenter.presented_at());  // 12
  // A paused picture the backend had nowhere to draw yet is not shown: frames go on until it is.
  shown_paused = state.paused && !events.paused && !presenter.frame_owed();
}

bool Game::take_commands() {
  if (!replay_) {
    stepped = std::exchange(commands_, {});
    return true;
  }
  // The keys steer nothing in a replay: P pauses its playback, and the close ends it.
  for (const PlayInput& input : commands_) {
    if (input.ask == PlayInput::Ask::pause_key) replay_paused_ = !replay_paused_;
    if (input.ask == PlayInput::Ask::quit) {
      state.running = false;
      closed_ = true;
    }
  }
  commands_.count = 0;
  if (!state.running || replay_paused_) return false;
  if (!replay_->next(stepped)) state.running = false;
  return state.running;
}

FrameEvents Game::run_online() {
  const auto now = platform::clock_now();
  const bool quit = std::any_of(commands_.begin(), commands_.end(), [](const PlayInput& input) {
    return input.ask == PlayInput::Ask::quit;
  });
  if (quit && !leaving_) {
    leaving_ = true;
    online_->leave(now);
  }
  const FrameEvents heard = online_->run_frame(commands_, now);
  commands_.count = 0;
  if (const std::string line = online_->take_line(); !line.empty()) platform::tell_player(line);
  const Session* session = online_->session();
  if (!session) {
    // Nobody to play with yet: the close ends the wait.
    if (leaving_) state.running = false;
    return {};
  }
  if (!recorder_ && record_path_) {
    recorder_ = std::make_unique<ReplayRecorder>(record_path_, online_->seed());
  }
  while (const std::optional<Rollback::Confirmed> confirmed = online_->next_confirmed()) {
    if (recorder_) recorder_->frame(confirmed->commands, confirmed->after);
    write_lines(confirmed->events, out_);
    if (recorder_) together_last_ = confirmed->after;  // for the replay's end
  }
  state = session->state();
  clock.lengthen_next(std::chrono::duration_cast<FrameClock::Clock::duration>(
      std::chrono::duration<double, std::milli>(session->lengthen_next_frame_ms())));
  if (session->ended()) {
    if (leaving_) {
      if (recorder_) recorder_->finish(together_last_.value_or(state));
      recorder_.reset();
      state.running = false;
    } else {
      go_on_alone();
    }
  }
  return heard;
}

void Game::go_on_alone() {
  alone_ = true;
  // The replay holds the game played together, and ends where it ended.
  if (recorder_) recorder_->finish(together_last_.value_or(state));
  recorder_.reset();
  // The other's keys are let go of: their paddle stops, and their presses waiting for a
  // resume are gone.
  const Side theirs = online_->session()->own_side() == Side::blue ? Side::red : Side::blue;
  const int pressed_by =
      theirs == Side::blue ? state.bluepaddle_pressed_by : state.redpaddle_pressed_by;
  if (pressed_by != kNoInput) {
    commands_.add({.ask = PlayInput::Ask::release, .side = theirs, .by = pressed_by});
  }
  for (std::size_t i = 0; i < state.waiting_count; ++i) {
    const WaitingPress& waiting = state.waiting_presses[i];
    if (waiting.side == theirs) {
      commands_.add({.ask = PlayInput::Ask::release, .side = theirs, .by = waiting.by});
    }
  }
}

void Game::finish() {
  if (recorder_) recorder_->finish(state);
  if (replay_) {
    if (const std::string ending = replay_->ending(); !ending.empty()) {
      out_ << ending << '\n';
      standard_output_.write_pending();
    }
  }
}

void Game::handle(const SDL_Event& event) {
  // Another window's events are not this game's (tests run two side by side).
  if (event.type == SDL_WINDOWEVENT && event.window.windowID != SDL_GetWindowID(window.get())) {
    return;
  }
  presenter.handle(event);
  const bool alt_enter = (fresh_press(event, SDLK_RETURN) || fresh_press(event, SDLK_KP_ENTER)) &&
                         (event.key.keysym.mod & KMOD_ALT) != 0;
  if (fresh_press(event, SDLK_F11) || alt_enter) presenter.toggle_fullscreen();
  if (fresh_press(event, SDLK_ESCAPE)) presenter.leave_fullscreen();
  if (fresh_press_of(event, SDL_SCANCODE_M, SDLK_m)) sound.toggle_mute();
  sound.handle(event);
  // Moving the window by its title bar is not leaving it.
  const bool dragged = event.type == SDL_WINDOWEVENT &&
                       event.window.event == SDL_WINDOWEVENT_FOCUS_LOST &&
                       presenter.window_system().keyboard_taken_by_drag();
  if (const std::optional<PlayInput> input = play_input_of(event); input && !dragged) {
    commands_.add(*input);
  }
  gamepads.handle(event, commands_);
}

int run_game(const GameOptions& options, std::ostream& errors) {
  try {
    // On the heap: in a browser the frames run after this function's stack is given back.
    const auto game = std::make_unique<Game>(options);
    platform::run_frames(kFrameCap, [playing = game.get()] {
      playing->run_frame();
      if (playing->running()) return true;
      // Here, where a browser's loop ends too: its frames never return from run_frames.
      platform::play_has_ended();
      playing->finish();
      return false;
    });
    if (options.keep_last_frame && game->replay_over()) game->keep_last_frame();
    // SDL tells a display that went away as a close request.
    if (const std::string lost = game->presenter.window_system().lost_connection(); !lost.empty()) {
      throw PlatformError(lost);
    }
  } catch (const PlatformError& error) {
    errors << "zerrit: " << error.what() << '\n';
    return 1;
  }
  return 0;
}

int run_game(const PlayRequest& request) {
  PlayerLines lines;
  std::ostream errors(&lines);
  std::optional<unsigned> seed;
  unsigned stop_every = 0;
  try {
    seed = seed_from_environment();
    stop_every = stop_every_from_environment();
  } catch (const PlatformError& error) {
    errors << "zerrit: " << error.what() << '\n';
    return 1;
  }
  const char* keep_last_frame = SDL_getenv("ZERRIT_KEEP_LAST_FRAME");
  return run_game({.seed = seed ? *seed : std::random_device{}(),
                   .record = request.record,
                   .replay = request.replay,
                   .host = request.host,
                   .join = request.join,
                   .stop_every = stop_every,
                   .keep_last_frame = keep_last_frame && *keep_last_frame != '\0'},
                  errors);
}

}  // namespace zerrit
