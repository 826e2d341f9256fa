// Another program's window on the same Wayland seat: mapped, it takes the keyboard from the
// game as a player's other program would. Grey, so that it is never taken for the game. Ends
// when the compositor closes it or goes away.
#include <SDL.h>

#include <cstdio>

#include "sdl_handles.h"

int main(int, char**) {
  SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", "org.zerrit.OtherWindow", 1);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "other_window: %s\n", SDL_GetError());
    return 1;
  }
  int status = 0;
  {
    const zerrit::WindowPtr window{SDL_CreateWindow("Other window", SDL_WINDOWPOS_UNDEFINED,
                                                    SDL_WINDOWPOS_UNDEFINED, 320, 240, 0)};
    if (!window) {
      std::fprintf(stderr, "other_window: %s\n", SDL_GetError());
      status = 1;
    }
    SDL_Event event;
    while (window && SDL_WaitEvent(&event) && event.type != SDL_QUIT) {
      SDL_Surface* surface = SDL_GetWindowSurface(window.get());
      if (surface) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 128, 128, 128));
        SDL_UpdateWindowSurface(window.get());
      }
    }
  }
  SDL_Quit();
  return status;
}
