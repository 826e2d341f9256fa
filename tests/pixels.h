// Reading pictures back, for tests that check what a player would see.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <ostream>

#include "sprite.h"

namespace zerrit::testing {

struct Rgb {
  Uint8 r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "rgb(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
  }
};

inline constexpr Rgb kBlackPixel{0, 0, 0};
inline constexpr Rgb kWhitePixel{255, 255, 255};
inline constexpr Rgb kRedPixel{255, 0, 0};
inline constexpr Rgb kBluePixel{0, 0, 255};

// Where the band says "Sound off" while muted: right of the frame rate, above the other labels.
inline constexpr SDL_Rect kSoundOffArea{90, 0, 100, 25};

// One number for a whole picture, as a picture's fingerprint.
inline std::uint64_t picture_hash(const SDL_Surface* surface) {
  std::uint64_t hash = 0xcbf29ce484222325;
  const std::size_t row_bytes =
      static_cast<std::size_t>(surface->w) * surface->format->BytesPerPixel;
  for (int y = 0; y < surface->h; ++y) {
    const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
    for (std::size_t at = 0; at + 8 <= row_bytes; at += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, row + at, 8);
      hash = (hash ^ word) * 0x100000001b3;
    }
  }
  return hash;
}

inline Rgb pixel_at(SDL_Surface* surface, int x, int y) {
  SDL_LockSurface(surface);
  const Uint8* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
  const int bytes = surface->format->BytesPerPixel;
  Uint32 value = 0;
  SDL_memcpy(&value, row + x * bytes, bytes);
  SDL_UnlockSurface(surface);
  Rgb colour{};
  SDL_GetRGB(value, surface->format, &colour.r, &colour.g, &colour.b);
  return colour;
}

// Number of pixels of `colour` inside the rectangle.
inline int count_pixels(SDL_Surface* surface, SDL_Rect area, Rgb colour) {
  int count = 0;
  for (int y = area.y; y < area.y + area.h; ++y) {
    for (int x = area.x; x < area.x + area.w; ++x) count += pixel_at(surface, x, y) == colour;
  }
  return count;
}

// The smallest rectangle holding every pixel of `colour` inside the area; w = 0 when none.
inline SDL_Rect bounds_of(SDL_Surface* surface, SDL_Rect area, Rgb colour) {
  int left = area.x + area.w, right = area.x - 1, top = area.y + area.h, bottom = area.y - 1;
  for (int y = area.y; y < area.y + area.h; ++y) {
    for (int x = area.x; x < area.x + area.w; ++x) {
      if (!(pixel_at(surface, x, y) == colour)) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < left) return SDL_Rect{0, 0, 0, 0};
  return SDL_Rect{left, top, right - left + 1, bottom - top + 1};
}

}  // namespace zerrit::testing
