// The picture a frame draws on, and the parts of it that this frame changes.
#pragma once

#include <SDL.h>

#include <span>

#include "rect.h"

namespace zerrit {

inline constexpr SDL_Rect kWholePicture{0, 0, kWindowWidth, kWindowHeight};

inline long long area(const SDL_Rect& rect) {
  return static_cast<long long>(rect.w) * rect.h;
}

// The picture a frame draws on, with the regions it changes: a drawing that touches none of
// them is left out, as the picture already shows it there.
struct Canvas {
  SDL_Surface* surface;
  std::span<const SDL_Rect> changed;

  bool touches(const SDL_Rect& area) const;
  // Stage 1: the changed regions filled black.
  void clear() const;
  // Draws the picture, or its part from its own corner, with its top-left corner at (x, y).
  void blit(SDL_Surface* picture, int x, int y) const;
  void blit(SDL_Surface* picture, int width, int height, int x, int y) const;

  // The whole picture changes: for drawing a frame from nothing.
  static Canvas whole(SDL_Surface* surface);
};

}  // namespace zerrit
