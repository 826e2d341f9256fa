#include "backend_wayland.h"

#include <wayland-client.h>

#include <array>
#include <cerrno>
#include <span>
#include <utility>

#include "sdl_handles.h"
#include "shm_buffer.h"
#include "tiles.h"
#include "window_system_wayland.h"

namespace zerrit {
namespace {

// The picture goes on surfaces of the game's own (tiles.h), placed over SDL's and committed on
// their own: SDL damages the whole of its surface at each frame the compositor shows of it,
// which would make every commit redraw the whole window. Only the tiles that changed are
// committed, all in one write, which a compositor reads and applies before it draws again.
// SDL's surface gets a black buffer of the window's size, which shows in the bars, and is
// committed only when the whole picture is drawn again (a new size, an expose): that applies
// the tiles' new places, and what libdecor drew around the window.
class WaylandBuffers final : public Backend {
 public:
  WaylandBuffers(SDL_Window* window, WaylandRegistry& registry, wl_surface* window_surface)
      : window_(window),
        registry_(registry),
        window_surface_(window_surface),
        tiles_(registry, window_surface) {}

  void resize() override { refit_ = true; }
  Uint32 pixel_format() const override { return SDL_PIXELFORMAT_RGB888; }
  bool draw(const SDL_Surface& picture, std::span<const SDL_Rect> changed,
            bool everything) override;
  bool show() override;
  // What libdecor draws of the frame (anew at each of the compositor's configures, which SDL
  // tells as a change of focus or state, or when libdecor asks, as an expose) waits for SDL's
  // surface to be committed.
  void frame_may_have_changed() override {
    if (!tiles_.cut() || under_size_.x == 0) return;
    wl_surface_commit(window_surface_);
    wl_display_flush(registry_.display());  // a failure is told by the next frame's
  }
  // The picture is on surfaces of its own, which nothing but the game draws.
  bool keeps_picture_through_expose() const override { return tiles_.cut() && under_size_.x != 0; }

 private:
  // Commits SDL's surface under the picture, with a black buffer of the window's size.
  void commit_window_surface();

  SDL_Window* window_;
  WaylandRegistry& registry_;   // the window system's, which outlives the backend
  wl_surface* window_surface_;  // SDL's
  // Under the picture: the black buffer SDL's surface shows, and the one before it, kept
  // until the compositor has surely taken the newer.
  std::array<ShmBuffer, 2> under_{};
  SDL_Point under_size_{};
  Tiles tiles_;
  SDL_Point size_{};
  bool refit_ = true;
  bool whole_ = true;  // the next show puts the whole picture, at a new size maybe
};

void WaylandBuffers::commit_window_surface() {
  if (under_size_.x != size_.x || under_size_.y != size_.y) {
    ShmBuffer black(registry_.shm(), "zerrit-under", size_.x, size_.y, false);
    if (!black) fail("showing the frame", "no shared memory for it");
    under_[1] = std::move(under_[0]);
    under_[0] = std::move(black);
    under_size_ = size_;
    wl_surface_attach(window_surface_, under_[0].buffer(), 0, 0);
    wl_surface_damage_buffer(window_surface_, 0, 0, size_.x, size_.y);
  }
  wl_surface_commit(window_surface_);
}

bool WaylandBuffers::draw(const SDL_Surface& picture, std::span<const SDL_Rect> changed,
                          bool everything) {
  // SDL's size is the window's here, and the tiles are laid out at the window's size.
  SDL_Point size{};
  SDL_GetWindowSize(window_, &size.x, &size.y);
  if (refit_ || everything || size.x != size_.x || size.y != size_.y) {
    size_ = size;
    tiles_.fit(size);
    whole_ = true;
    refit_ = false;
  }
  tiles_.note(changed);
  // Every tile that changed needs a buffer the compositor has let go of, or nothing is drawn
  // and all that changed waits: a picture is shown whole or not at all.
  registry_.dispatch_pending();
  if (!tiles_.take_buffers()) return false;
  tiles_.draw(picture);
  return true;
}

bool WaylandBuffers::show() {
  tiles_.show(whole_);
  if (whole_ && tiles_.cut()) commit_window_surface();
  whole_ = false;
  // libwayland keeps no error of its own for a compositor gone while it wrote (EPIPE).
  if (wl_display_flush(registry_.display()) < 0 && errno != EAGAIN) {
    throw PlatformError(registry_.lost_with(errno));
  }
  return true;
}

}  // namespace

std::unique_ptr<Backend> open_wayland_buffers(SDL_Window* window, WindowSystem& system,
                                              UpdateWindow) {
  auto* wayland = dynamic_cast<WaylandWindowSystem*>(&system);
  if (!wayland) return nullptr;
  if (!wayland->registry().shm()) {
    fail("showing the window", "the compositor offers no shared memory");
  }
  return std::make_unique<WaylandBuffers>(window, wayland->registry(), wayland->window_surface());
}

}  // namespace zerrit
