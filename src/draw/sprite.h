// The pictures of what moves, and the draw groups that paint them where the play has them.
#pragma once

#include <SDL.h>

#include <array>
#include <cstddef>

#include "canvas.h"
#include "game_state.h"
#include "rect.h"
#include "sdl_handles.h"

namespace zerrit {

inline SDL_Rect to_sdl(const Rect& rect) {
  return {rect.x, rect.y, rect.w, rect.h};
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

// A white disc on an opaque black square: its corners cover what lies beneath. It may be
// wider than the ball; only the ball's width is drawn.
SurfacePtr ball_picture(Uint32 pixel_format);
// A paddle's rectangle, all of its colour.
SurfacePtr paddle_picture(Colour colour, int height, Uint32 pixel_format);

// Paints its members in the order they were added, each picture at its rectangle (as much of
// the picture as the rectangle's size).
class DrawGroup {
 public:
  void add(SDL_Surface* picture, const Rect& at) { members_[count_++] = {picture, at}; }
  std::size_t size() const { return count_; }

  void draw(const Canvas& canvas) const {
    for (std::size_t i = 0; i < count_; ++i) {
      const Member& member = members_[i];
      canvas.blit(member.picture, member.at.w, member.at.h, member.at.x, member.at.y);
    }
  }
  void draw(SDL_Surface* target) const { draw(Canvas::whole(target)); }

 private:
  struct Member {
    SDL_Surface* picture = nullptr;
    Rect at;
  };
  std::array<Member, 4> members_{};
  std::size_t count_ = 0;
};

// The pictures of the paddles and the balls, made once, and their draw groups for a state.
class FieldPictures {
 public:
  explicit FieldPictures(Uint32 pixel_format = kDefaultPixelFormat);

  // Stage 3: the paddles, then every ball in play.
  DrawGroup paddles(const GameState& state) const;
  DrawGroup balls(const GameState& state) const;

  SDL_Surface* bluepaddle() const { return bluepaddle_.get(); }
  SDL_Surface* redpaddle() const { return redpaddle_.get(); }
  SDL_Surface* ball() const { return ball_.get(); }

 private:
  SurfacePtr bluepaddle_;
  SurfacePtr redpaddle_;
  SurfacePtr ball_;
};

}  // namespace zerrit
