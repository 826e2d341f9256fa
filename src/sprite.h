// What every moving object is: a picture and the whole-pixel rectangle it stands at.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "canvas.h"
#include "sdl_handles.h"

namespace zerrit {

struct Rect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t w = 0;
  std::int32_t h = 0;

  std::int32_t left() const { return x; }
  std::int32_t right() const { return x + w; }
  std::int32_t top() const { return y; }
  std::int32_t bottom() const { return y + h; }

  SDL_Rect as_sdl() const { return {x, y, w, h}; }

  void set_center(std::int32_t cx, std::int32_t cy) {
    x = cx - w / 2;
    y = cy - h / 2;
  }

  // A fractional coordinate is cut toward zero, never rounded: fractional speeds rely on it.
  static std::int32_t truncate(double coordinate) { return static_cast<std::int32_t>(coordinate); }
};

// Rectangles that only touch along an edge do not collide.
inline bool overlaps(const Rect& a, const Rect& b) {
  return a.left() < b.right() && a.right() > b.left() && a.top() < b.bottom() &&
         a.bottom() > b.top();
}

struct Colour {
  Uint8 r, g, b;
};
inline constexpr Colour kBlack{0, 0, 0};
inline constexpr Colour kWhite{255, 255, 255};
inline constexpr Colour kRed{255, 0, 0};
inline constexpr Colour kBlue{0, 0, 255};

inline Uint32 map_colour(const SDL_Surface* surface, Colour colour) {
  return SDL_MapRGB(surface->format, colour.r, colour.g, colour.b);
}

struct Sprite {
  SurfacePtr image;
  Rect rect;

  Sprite(int width, int height, Uint32 pixel_format)
      : Sprite(make_surface(width, height, pixel_format), width, height) {}

 protected:
  // For a picture wider than the sprite: only its first `width` columns are drawn.
  Sprite(SurfacePtr picture, int width, int height)
      : image(std::move(picture)), rect{0, 0, width, height} {}
};

inline bool collide(const Sprite& a, const Sprite& b) {
  return overlaps(a.rect, b.rect);
}

// Paints its members in the order they were added; the game state owns them.
class DrawGroup {
 public:
  void add(const Sprite& sprite) { members_.push_back(&sprite); }
  void remove(const Sprite& sprite) { std::erase(members_, &sprite); }
  bool contains(const Sprite& sprite) const {
    return std::find(members_.begin(), members_.end(), &sprite) != members_.end();
  }
  std::size_t size() const { return members_.size(); }

  void draw(const Canvas& canvas) const {
    for (const Sprite* sprite : members_) {
      canvas.blit(sprite->image.get(), sprite->rect.w, sprite->rect.h, sprite->rect.x,
                  sprite->rect.y);
    }
  }
  void draw(SDL_Surface* target) const { draw(Canvas::whole(target)); }

 private:
  std::vector<const Sprite*> members_;
};

}  // namespace zerrit
