// The window's own pixels, where SDL keeps them: at 1280 × 720 the game draws straight into
// them, at any other size the picture is scaled into them.
#include <algorithm>
#include <optional>
#include <vector>

#include "backend.h"
#include "canvas.h"
#include "scaler.h"
#include "sdl_handles.h"

namespace zerrit {
namespace {

class WindowPixels final : public Backend {
 public:
  WindowPixels(SDL_Window* window, const WindowSystem& system, SDL_Surface* surface,
               UpdateWindow update_window)
      : window_(window), system_(system), update_window_(update_window), surface_(surface) {
    to_show_.reserve(64);  // so that a present allocates nothing
  }

  void resize() override {
    surface_ = SDL_GetWindowSurface(window_);
    if (!surface_) fail("getting the window's surface", SDL_GetError());
    // Only what the window really shows of the surface counts.
    int width = surface_->w, height = surface_->h;
    if (const std::optional<SDL_Point> reported = system_.reported_size()) {
      width = std::min(width, reported->x);
      height = std::min(height, reported->y);
    }
    direct_ = width == kWindowWidth && height == kWindowHeight && surface_->w == kWindowWidth &&
              surface_->h == kWindowHeight;
    if (!direct_) scaler_.fit(width, height);
  }

  SDL_Surface* direct_picture() const override { return direct_ ? surface_ : nullptr; }
  Uint32 pixel_format() const override { return surface_->format->format; }

  bool draw(const SDL_Surface& picture, std::span<const SDL_Rect> changed,
            bool everything) override {
    everything_ = everything;
    to_show_.clear();
    if (everything) {
      if (!direct_) scaler_.draw_whole(picture, *surface_);
    } else if (direct_) {
      to_show_.assign(changed.begin(), changed.end());
    } else {
      for (const SDL_Rect& region : changed) {
        to_show_.push_back(scaler_.draw(picture, *surface_, region));
      }
    }
    return true;
  }

  bool show() override {
    const int status =
        everything_ ? update_window_(window_, nullptr, 0)
                    : update_window_(window_, to_show_.data(), static_cast<int>(to_show_.size()));
    if (status == 0) return true;
    // A size change SDL saw after the events were read leaves the surface stale. Any other
    // failure ends the game rather than freeze its picture.
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    if (width == surface_->w && height == surface_->h) fail("showing the frame", SDL_GetError());
    return false;
  }

 private:
  SDL_Window* window_;
  // Its size may differ from SDL's (X11's, for a size asked for and not granted).
  const WindowSystem& system_;
  UpdateWindow update_window_;
  SDL_Surface* surface_;  // the window's own
  bool direct_ = false;
  Scaler scaler_;
  std::vector<SDL_Rect> to_show_;
  bool everything_ = false;
};

}  // namespace

int update_window_surface(SDL_Window* window, const SDL_Rect* regions, int count) {
  return count == 0 ? SDL_UpdateWindowSurface(window)
                    : SDL_UpdateWindowSurfaceRects(window, regions, count);
}

std::unique_ptr<Backend> open_window_pixels(SDL_Window* window, WindowSystem& system,
                                            UpdateWindow update_window) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface) return nullptr;
  return std::make_unique<WindowPixels>(window, system, surface, update_window);
}

}  // namespace zerrit
