// The game's fixed picture scaled by nearest neighbour to the largest size that keeps its
// aspect in a window of any size, centred between black bars.
#pragma once

#include <SDL.h>

#include <vector>

namespace zerrit {

// Where the game's picture lands in a window of the given size, and how much it grows.
struct Scale {
  SDL_Rect destination;
  double factor;
};
Scale scale_for(int window_width, int window_height);

class Scaler {
 public:
  // Fits the picture to a window of this size.
  void fit(int window_width, int window_height);
  const Scale& scale() const { return scale_; }

  // Where a region of the picture lands in the window.
  SDL_Rect landing(const SDL_Rect& area) const;
  // Draws a region of the picture scaled into the window's pixels, which have the picture's
  // format; returns where it landed. The pixels may be a part of the window only, whose
  // top-left corner lies at `origin`; what lands outside them is the caller's to avoid.
  SDL_Rect draw(const SDL_Surface& picture, SDL_Surface& window, const SDL_Rect& area,
                SDL_Point origin = {}) const;
  // The whole picture between black bars; returns the whole window.
  SDL_Rect draw_whole(const SDL_Surface& picture, SDL_Surface& window) const;

 private:
  Scale scale_{};
  // For each column and row of the scaled picture, the picture's column and row it shows.
  std::vector<int> source_columns_;
  std::vector<int> source_rows_;
  // For each picture column and row (and one past the last), the first scaled one showing it.
  std::vector<int> first_scaled_column_;
  std::vector<int> first_scaled_row_;
};

}  // namespace zerrit
