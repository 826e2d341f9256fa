#include "presenter.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "game_state.h"
#include "window_system.h"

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
  reported_size_ = reported_window_size(window, nullptr);
  window_surface_ = SDL_GetWindowSurface(window_);
  if (window_surface_) {
    take_window_surface();
  } else if ((buffers_ = open_window_buffers(window_))) {
    own_picture_ = make_surface(kWindowWidth, kWindowHeight, SDL_PIXELFORMAT_RGB888);
    picture_ = own_picture_.get();
    surface_stale_ = true;
  } else {
    start_renderer();
  }
  scaled_regions_.reserve(64);
}

Presenter::~Presenter() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
}

void Presenter::start_renderer() {
  const std::string surface_error = SDL_GetError();
  // SDL's software renderer would need the very window surface that is missing.
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  if (!renderer_) {
    const std::string why = "no way to draw on a screen of " +
                            std::to_string(colour_depth(window_)) + "-bit colour" +
                            (surface_error.empty() ? "" : " (" + surface_error + ")");
    fail("showing the window", why.c_str());
  }
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                               kWindowWidth, kWindowHeight);
  if (!texture_) fail("creating the window's picture", SDL_GetError());
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  own_picture_ = make_surface(kWindowWidth, kWindowHeight, SDL_PIXELFORMAT_RGB888);
  picture_ = own_picture_.get();
  surface_stale_ = true;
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
  // Only what the window really shows of the surface counts.
  int width = window_surface_->w, height = window_surface_->h;
  if (reported_size_) {
    width = std::min(width, reported_size_->x);
    height = std::min(height, reported_size_->y);
  }
  scale_ = scale_for(width, height);
  if (width == kWindowWidth && height == kWindowHeight && window_surface_->w == kWindowWidth &&
      window_surface_->h == kWindowHeight) {
    if (own_picture_) SDL_BlitSurface(own_picture_.get(), nullptr, window_surface_, nullptr);
    own_picture_.reset();
    picture_ = window_surface_;
    return;
  }
  if (!own_picture_) {
    own_picture_ = make_surface(kWindowWidth, kWindowHeight, window_surface_->format->format);
  }
  picture_ = own_picture_.get();
  set_scale(width, height);
  SDL_FillRect(window_surface_, nullptr, SDL_MapRGB(window_surface_->format, 0, 0, 0));
}

void Presenter::set_scale(int width, int height) {
  scale_ = scale_for(width, height);
  source_columns_ = nearest_sources(scale_.destination.w, kWindowWidth);
  source_rows_ = nearest_sources(scale_.destination.h, kWindowHeight);
  first_scaled_column_ = first_showing(source_columns_, kWindowWidth);
  first_scaled_row_ = first_showing(source_rows_, kWindowHeight);
}

void Presenter::handle(const SDL_Event& event) {
  if (reported_size_) {
    const std::optional<SDL_Point> reported = reported_window_size(window_, &event);
    if (reported && (reported->x != reported_size_->x || reported->y != reported_size_->y)) {
      reported_size_ = reported;
      surface_stale_ = true;
    }
  }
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

void Presenter::show_through_renderer(std::span<const SDL_Rect> regions) {
  if (surface_stale_) {
    int width = 0, height = 0;
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) {
      fail("showing the frame", SDL_GetError());
    }
    scale_ = scale_for(width, height);
    surface_stale_ = false;
    contents_unknown_ = true;
  }
  const auto* pixels = static_cast<const Uint8*>(picture_->pixels);
  const SDL_Rect whole{0, 0, kWindowWidth, kWindowHeight};
  for (const SDL_Rect& region : contents_unknown_ ? std::span(&whole, 1) : regions) {
    const Uint8* corner = pixels + region.y * picture_->pitch + region.x * 4;
    if (SDL_UpdateTexture(texture_, &region, corner, picture_->pitch) != 0) {
      fail("showing the frame", SDL_GetError());
    }
  }
  contents_unknown_ = false;
  // What the renderer showed before is not kept: every present draws the whole window.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
  if (SDL_RenderClear(renderer_) != 0 ||
      SDL_RenderCopy(renderer_, texture_, nullptr, &scale_.destination) != 0) {
    fail("showing the frame", SDL_GetError());
  }
  note_present();
  SDL_RenderPresent(renderer_);
}

void Presenter::show_in_own_buffers(std::span<const SDL_Rect> changed) {
  int width = 0, height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  const SDL_Rect& at = scale_.destination;
  if (surface_stale_ || contents_unknown_ || width != at.w + 2 * at.x ||
      height != at.h + 2 * at.y) {
    set_scale(width, height);
    buffers_->note_everything_changed();
    surface_stale_ = contents_unknown_ = false;
  }
  buffers_->note_changed(changed);
  std::span<const SDL_Rect> stale;
  bool everything = false;
  SDL_Surface* buffer = buffers_->free_buffer(width, height, stale, everything);
  if (!buffer) return;  // all still with the compositor: what changed waits for a free one
  window_surface_ = buffer;
  scaled_regions_.clear();
  if (everything) {
    SDL_FillRect(buffer, nullptr, SDL_MapRGB(buffer->format, 0, 0, 0));
    scale_into_window({0, 0, kWindowWidth, kWindowHeight});
    scaled_regions_.push_back({0, 0, width, height});
  } else {
    for (const SDL_Rect& region : stale) scaled_regions_.push_back(scale_into_window(region));
  }
  note_present();
  buffers_->show(scaled_regions_);
}

bool Presenter::lacks_decorations() const {
  return buffers_ && buffers_->lacks_decorations();
}

std::string Presenter::lost_connection() const {
  return buffers_ ? buffers_->lost_connection() : std::string();
}

void Presenter::present(std::span<const SDL_Rect> changed) {
  if (buffers_) {
    show_in_own_buffers(changed);
    return;
  }
  if (renderer_) {
    show_through_renderer(changed);
    return;
  }
  if (surface_stale_) take_window_surface();
  show(changed, true);
}

}  // namespace zerrit
