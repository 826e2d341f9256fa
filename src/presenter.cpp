#include "presenter.h"

#include <cstring>

#include "game_state.h"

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

Presenter::Presenter(SDL_Window* window) : window_(window) {
  take_window_surface();
  scaled_regions_.reserve(64);
}

void Presenter::take_window_surface() {
  // The frame just drawn into the window's own pixels would go with them: keep it.
  if (picture_ && picture_ == window_surface_) {
    own_picture_ = make_surface(kWindowWidth, kWindowHeight, window_surface_->format->format);
    SDL_BlitSurface(window_surface_, nullptr, own_picture_.get(), nullptr);
  }
  window_surface_ = SDL_GetWindowSurface(window_);
  if (!window_surface_) fail("getting the window's surface", SDL_GetError());
  surface_stale_ = false;
  contents_unknown_ = true;
  scale_ = scale_for(window_surface_->w, window_surface_->h);
  if (window_surface_->w == kWindowWidth && window_surface_->h == kWindowHeight) {
    if (own_picture_) SDL_BlitSurface(own_picture_.get(), nullptr, window_surface_, nullptr);
    own_picture_.reset();
    picture_ = window_surface_;
    return;
  }
  if (!own_picture_) {
    own_picture_ = make_surface(kWindowWidth, kWindowHeight, window_surface_->format->format);
  }
  picture_ = own_picture_.get();
  source_columns_ = nearest_sources(scale_.destination.w, kWindowWidth);
  source_rows_ = nearest_sources(scale_.destination.h, kWindowHeight);
  first_scaled_column_ = first_showing(source_columns_, kWindowWidth);
  first_scaled_row_ = first_showing(source_rows_, kWindowHeight);
  SDL_FillRect(window_surface_, nullptr, SDL_MapRGB(window_surface_->format, 0, 0, 0));
}

void Presenter::handle(const SDL_Event& event) {
  if (event.type != SDL_WINDOWEVENT) return;
  if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) surface_stale_ = true;
  // Whatever covered the window may have taken its pixels with it.
  if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
      event.window.event == SDL_WINDOWEVENT_SHOWN ||
      event.window.event == SDL_WINDOWEVENT_RESTORED) {
    contents_unknown_ = true;
  }
}

void Presenter::toggle_fullscreen() {
  const bool fullscreen = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  surface_stale_ = true;
}

void Presenter::leave_fullscreen() {
  if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP)) return;
  SDL_SetWindowFullscreen(window_, 0);
  surface_stale_ = true;
}

// SDL's own stretch maps each rectangle on its own terms, so a part scaled alone could land
// a pixel away from the same part of the whole picture scaled; one table for every row and
// column keeps them identical.
SDL_Rect Presenter::scale_into_window(const SDL_Rect& area) {
  const SDL_Rect& to = scale_.destination;
  const SDL_Rect scaled{first_scaled_column_[static_cast<std::size_t>(area.x)],
                        first_scaled_row_[static_cast<std::size_t>(area.y)],
                        first_scaled_column_[static_cast<std::size_t>(area.x + area.w)] -
                            first_scaled_column_[static_cast<std::size_t>(area.x)],
                        first_scaled_row_[static_cast<std::size_t>(area.y + area.h)] -
                            first_scaled_row_[static_cast<std::size_t>(area.y)]};
  const int bytes = window_surface_->format->BytesPerPixel;
  const auto* source = static_cast<const Uint8*>(picture_->pixels);
  auto* target = static_cast<Uint8*>(window_surface_->pixels);
  const Uint8* previous_source_row = nullptr;
  const Uint8* previous_target_row = nullptr;
  for (int row = scaled.y; row < scaled.y + scaled.h; ++row) {
    const Uint8* source_row =
        source + source_rows_[static_cast<std::size_t>(row)] * picture_->pitch;
    Uint8* target_row = target + (to.y + row) * window_surface_->pitch + (to.x + scaled.x) * bytes;
    if (source_row == previous_source_row) {
      // A row the scale repeats is a copy of the one above.
      std::memcpy(target_row, previous_target_row, static_cast<std::size_t>(scaled.w) * bytes);
      previous_target_row = target_row;
      continue;
    }
    if (bytes == 4) {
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

void Presenter::note_present() {
  presented_at_ = std::chrono::steady_clock::now();
  if (on_present) on_present();
}

void Presenter::show(std::span<const SDL_Rect> regions, bool may_retry) {
  const bool everything = contents_unknown_;
  int status = 0;
  if (picture_ == window_surface_) {
    note_present();
    status = everything ? update_window(window_, nullptr, 0)
                        : update_window(window_, regions.data(), static_cast<int>(regions.size()));
  } else if (everything) {
    scale_into_window({0, 0, kWindowWidth, kWindowHeight});
    note_present();
    status = update_window(window_, nullptr, 0);
  } else {
    scaled_regions_.clear();
    for (const SDL_Rect& region : regions) scaled_regions_.push_back(scale_into_window(region));
    note_present();
    status =
        update_window(window_, scaled_regions_.data(), static_cast<int>(scaled_regions_.size()));
  }
  if (status == 0) {
    contents_unknown_ = false;
    return;
  }
  // A size change SDL saw after the events were read leaves the surface stale: take it
  // again once. Any other failure ends the game rather than freeze its picture.
  int width = 0, height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  if (!may_retry || (width == window_surface_->w && height == window_surface_->h)) {
    fail("showing the frame", SDL_GetError());
  }
  take_window_surface();
  show(regions, false);
}

int Presenter::update_window_surface(SDL_Window* window, const SDL_Rect* regions, int count) {
  return count == 0 ? SDL_UpdateWindowSurface(window)
                    : SDL_UpdateWindowSurfaceRects(window, regions, count);
}

void Presenter::present(std::span<const SDL_Rect> changed) {
  if (surface_stale_) take_window_surface();
  show(changed, true);
}

}  // namespace zerrit
