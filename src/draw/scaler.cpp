#include "scaler.h"

#include <cstring>

#include "canvas.h"

namespace zerrit {

Scale scale_for(int window_width, int window_height) {
  SDL_Rect fit{0, 0, window_width, window_height};
  // Whichever side runs out first sets the size; the other is cut to whole pixels.
  if (static_cast<long long>(window_width) * kWindowHeight <=
      static_cast<long long>(window_height) * kWindowWidth) {
    fit.h = static_cast<int>(static_cast<long long>(window_width) * kWindowHeight / kWindowWidth);
  } else {
    fit.w = static_cast<int>(static_cast<long long>(window_height) * kWindowWidth / kWindowHeight);
  }
  fit.x = (window_width - fit.w) / 2;
  fit.y = (window_height - fit.h) / 2;
  return {fit, static_cast<double>(fit.w) / kWindowWidth};
}

namespace {

// The source pixel under the centre of each of `scaled` pixels: exact blocks at whole factors.
std::vector<int> nearest_sources(int scaled, int source) {
  std::vector<int> sources(static_cast<std::size_t>(scaled));
  for (int at = 0; at < scaled; ++at) {
    sources[static_cast<std::size_t>(at)] =
        static_cast<int>((2LL * at + 1) * source / (2LL * scaled));
  }
  return sources;
}

// The inverse: for each source pixel and one past the last, the first scaled pixel showing it.
std::vector<int> first_showing(const std::vector<int>& sources, int source) {
  std::vector<int> first(static_cast<std::size_t>(source) + 1);
  int scaled = 0;
  for (int at = 0; at <= source; ++at) {
    while (scaled < static_cast<int>(sources.size()) &&
           sources[static_cast<std::size_t>(scaled)] < at) {
      ++scaled;
    }
    first[static_cast<std::size_t>(at)] = scaled;
  }
  return first;
}

}  // namespace

void Scaler::fit(int window_width, int window_height) {
  scale_ = scale_for(window_width, window_height);
  source_columns_ = nearest_sources(scale_.destination.w, kWindowWidth);
  source_rows_ = nearest_sources(scale_.destination.h, kWindowHeight);
  first_scaled_column_ = first_showing(source_columns_, kWindowWidth);
  first_scaled_row_ = first_showing(source_rows_, kWindowHeight);
}

// SDL's own stretch maps each rectangle on its own terms, so a part scaled alone could land
// a pixel away from the same part of the whole picture scaled; one table for every row and
// column keeps them identical.
SDL_Rect Scaler::landing(const SDL_Rect& area) const {
  const SDL_Rect& to = scale_.destination;
  const int x = first_scaled_column_[static_cast<std::size_t>(area.x)];
  const int y = first_scaled_row_[static_cast<std::size_t>(area.y)];
  return {to.x + x, to.y + y, first_scaled_column_[static_cast<std::size_t>(area.x + area.w)] - x,
          first_scaled_row_[static_cast<std::size_t>(area.y + area.h)] - y};
}

SDL_Rect Scaler::draw(const SDL_Surface& picture, SDL_Surface& window, const SDL_Rect& area,
                      SDL_Point origin) const {
  const SDL_Rect& to = scale_.destination;
  const SDL_Rect landed = landing(area);
  const SDL_Rect scaled{landed.x - to.x, landed.y - to.y, landed.w, landed.h};
  const int bytes = window.format->BytesPerPixel;
  const auto* source = static_cast<const Uint8*>(picture.pixels);
  auto* target = static_cast<Uint8*>(window.pixels);
  const Uint8* previous_source_row = nullptr;
  const Uint8* previous_target_row = nullptr;
  for (int row = scaled.y; row < scaled.y + scaled.h; ++row) {
    const Uint8* source_row = source + source_rows_[static_cast<std::size_t>(row)] * picture.pitch;
    Uint8* target_row =
        target + (to.y + row - origin.y) * window.pitch + (to.x + scaled.x - origin.x) * bytes;
    if (source_row == previous_source_row) {
      // A row the scale repeats is a copy of the one above.
      std::memcpy(target_row, previous_target_row, static_cast<std::size_t>(scaled.w) * bytes);
      previous_target_row = target_row;
      continue;
    }
    if (scale_.destination.w == kWindowWidth) {
      // At the picture's own width every column is its own: the row is a copy.
      std::memcpy(target_row, source_row + scaled.x * bytes,
                  static_cast<std::size_t>(scaled.w) * bytes);
    } else if (bytes == 4) {
      const auto* from = reinterpret_cast<const Uint32*>(source_row);
      auto* into = reinterpret_cast<Uint32*>(target_row);
      for (int column = 0; column < scaled.w; ++column) {
        into[column] = from[source_columns_[static_cast<std::size_t>(scaled.x + column)]];
      }
    } else {
      for (int column = 0; column < scaled.w; ++column) {
        std::memcpy(
            target_row + column * bytes,
            source_row + source_columns_[static_cast<std::size_t>(scaled.x + column)] * bytes,
            static_cast<std::size_t>(bytes));
      }
    }
    previous_source_row = source_row;
    previous_target_row = target_row;
  }
  return {to.x + scaled.x, to.y + scaled.y, scaled.w, scaled.h};
}

SDL_Rect Scaler::draw_whole(const SDL_Surface& picture, SDL_Surface& window) const {
  SDL_FillRect(&window, nullptr, SDL_MapRGB(window.format, 0, 0, 0));
  draw(picture, window, kWholePicture);
  return {0, 0, window.w, window.h};
}

}  // namespace zerrit
