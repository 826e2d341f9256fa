#include "icon.h"

#include <cmath>

#include "sprite.h"

namespace zerrit {

// The installed icon's picture at 64 pixels: its 256-unit shapes divided by four.
SurfacePtr draw_icon() {
  constexpr int kSize = 64;
  SurfacePtr icon = make_surface(kSize, kSize, kDefaultPixelFormat);
  SDL_Surface* surface = icon.get();
  SDL_FillRect(surface, nullptr, map_colour(surface, kBlack));
  const SDL_Rect blue{4, 18, 6, 28};
  const SDL_Rect red{54, 18, 6, 28};
  SDL_FillRect(surface, &blue, map_colour(surface, kBlue));
  SDL_FillRect(surface, &red, map_colour(surface, kRed));
  constexpr double kCentre = 32, kRadius = 7;
  for (int row = 0; row < kSize; ++row) {
    const double dy = row + 0.5 - kCentre;
    if (std::abs(dy) >= kRadius) continue;
    const double half = std::sqrt(kRadius * kRadius - dy * dy);
    const int first = static_cast<int>(std::ceil(kCentre - half - 0.5));
    const int last = static_cast<int>(std::floor(kCentre + half - 0.5));
    const SDL_Rect span{first, row, last - first + 1, 1};
    SDL_FillRect(surface, &span, map_colour(surface, kWhite));
  }
  return icon;
}

}  // namespace zerrit
