// Which parts of the game's picture change from one frame to the next. Each frame notes where
// everything it draws stands and how it looks; what moved, changed, appeared or went since the
// last frame is filled black and drawn again, and only those parts are presented.
#pragma once

#include <SDL.h>

#include <array>
#include <span>

#include "sdl_handles.h"

namespace zerrit {

// Everything a frame draws that can move or change, each with where it stands and a number
// for how it looks (a label's number); an element not drawn this frame has an empty place.
enum SceneElement {
  kBluePaddleElement,
  kRedPaddleElement,
  kBall1Element,
  kBall2Element,
  kLevelLabelElement,
  kScoreLabelElement,
  kHighScoreLabelElement,
  kFpsLabelElement,
  kLostBannerElement,
  kPauseBannerElement,
  kSceneElements
};

struct Placed {
  SDL_Rect at{0, 0, 0, 0};
  long long look = 0;
  friend bool operator==(const Placed& a, const Placed& b) {
    return a.at.x == b.at.x && a.at.y == b.at.y && a.at.w == b.at.w && a.at.h == b.at.h &&
           a.look == b.look;
  }
};
using Scene = std::array<Placed, kSceneElements>;

class ChangedRegions {
 public:
  // Regions of this frame: each changed element's old and new places, as one rectangle where
  // they overlap. The first frame is the whole picture.
  void note(const Scene& scene);
  // The picture's contents are unknown: the next frame redraws it whole.
  void everything() { known_ = false; }

  std::span<const SDL_Rect> regions() const { return {regions_.data(), count_}; }

 private:
  void add(const SDL_Rect& region);

  static constexpr std::size_t kMaxRegions = 2 * kSceneElements;
  Scene last_{};
  bool known_ = false;
  std::array<SDL_Rect, kMaxRegions> regions_{};
  std::size_t count_ = 0;
};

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
