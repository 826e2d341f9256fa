// Which parts of the game's picture change from one frame to the next. Each frame notes where
// everything it draws stands and how it looks; what moved, changed, appeared or went since the
// last frame is filled black and drawn again, and only those parts are presented.
#pragma once

#include <SDL.h>

#include <array>
#include <span>

#include "canvas.h"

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
  kSoundOffElement,
  kRoundTripElement,
  kNoticeElement,
  kSceneElements
};

struct Placed {
  SDL_Rect at{0, 0, 0, 0};
  long long look = 0;
  bool solid = false;  // of one colour throughout, as a paddle is
  friend bool operator==(const Placed& a, const Placed& b) {
    return a.at.x == b.at.x && a.at.y == b.at.y && a.at.w == b.at.w && a.at.h == b.at.h &&
           a.look == b.look;
  }
};
using Scene = std::array<Placed, kSceneElements>;

class ChangedRegions {
 public:
  // Regions of this frame: each changed element's old and new places, as one rectangle where
  // they overlap; of a solid element stepping up or down, only the rows it left and the rows
  // it took. The first frame is the whole picture.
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

}  // namespace zerrit
