// Prints the window icon the game draws: its size, then one row of 0xRRGGBB values a line.
#include <cstdio>

#include "icon.h"
#include "sprite.h"

int main() {
  const zerrit::SurfacePtr icon = zerrit::draw_icon();
  SDL_Surface* surface = icon.get();
  std::printf("%d %d\n", surface->w, surface->h);
  for (int y = 0; y < surface->h; ++y) {
    for (int x = 0; x < surface->w; ++x) {
      const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
      Uint8 r = 0, g = 0, b = 0;
      SDL_GetRGB(reinterpret_cast<const Uint32*>(row)[x], surface->format, &r, &g, &b);
      std::printf("%s%06x", x ? " " : "", (r << 16) | (g << 8) | b);
    }
    std::printf("\n");
  }
}
