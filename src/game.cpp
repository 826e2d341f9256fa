#include "game.h"

#include <iostream>
#include <random>

#include "desktop.h"
#include "input.h"
#include "rules.h"

namespace zerrit {
namespace {

WindowPtr open_window() {
  WindowPtr window{SDL_CreateWindow("Zerrit", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    kWindowWidth, kWindowHeight, SDL_WINDOW_SHOWN)};
  if (!window) fail("opening the window", SDL_GetError());
  return window;
}

SDL_Surface* window_surface(SDL_Window* window) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface) fail("getting the window's surface", SDL_GetError());
  return surface;
}

}  // namespace

SdlSession::SdlSession() {
  // Without a GPU, an accelerated window surface goes through software OpenGL at many
  // times the cost; plain blits to the window's own pixels are the fast path.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) fail("starting SDL", SDL_GetError());
  try {
    start_video();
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
    : window(open_window()),
      screen(window_surface(window.get())),
      clock(options.frame_cap),
      state(options.seed, screen->format->format),
      hud(options.font_path, screen->format->format),
      out_(options.out ? *options.out : std::cout) {}

void Game::run_frame() {
  SDL_FillRect(screen, nullptr, map_colour(screen, kBlack));  // 1
  hud.draw_separator(screen);                                 // 2
  state.paddles.draw(screen);                                 // 3
  state.balls.draw(screen);
  hud.draw_labels(screen, state, rounded_fps(clock.fps()));  // 4
  move_balls(state);                                         // 5
  move_paddles(state);                                       // 6
  if (state.lost) hud.draw_lost_banner(screen);              // 7
  apply_ball_rules(state, out_);                             // 8
  apply_paddle_limits(state);                                // 9
  SDL_Event event;                                           // 10
  while (SDL_PollEvent(&event)) handle_event(state, event);
  SDL_UpdateWindowSurface(window.get());  // 11
  clock.tick();                           // 12
}

int run_game() {
  try {
    const auto seed = seed_from_environment();
    Game game({.seed = seed ? *seed : std::random_device{}()});
    while (game.running()) game.run_frame();
    return 0;
  } catch (const PlatformError& error) {
    std::cerr << "zerrit: " << error.what() << '\n';
    return 1;
  }
}

}  // namespace zerrit
