// The window's pixels on Wayland, where SDL has no surface of its own for a window: buffers of
// shared memory handed to the compositor, each drawn again only where it is out of date.
#pragma once

#include <SDL.h>

#include <array>
#include <memory>
#include <span>
#include <string>

#include "sdl_handles.h"
#include "window_buffers.h"

struct wl_buffer;
struct wl_display;
struct wl_event_queue;
struct wl_shm;
struct wl_surface;

namespace zerrit {

// Whether libdecor has a plugin to draw window decorations with.
bool libdecor_has_plugin();

class WaylandBuffers : public WindowBuffers {
 public:
  // For a Wayland window: its buffers; none for a window of any other system.
  static std::unique_ptr<WaylandBuffers> open(SDL_Window* window);
  ~WaylandBuffers() override;
  WaylandBuffers(const WaylandBuffers&) = delete;
  WaylandBuffers& operator=(const WaylandBuffers&) = delete;

  SDL_Surface* free_buffer(int width, int height, std::span<const SDL_Rect>& stale,
                           bool& everything) override;
  void note_changed(std::span<const SDL_Rect> regions) override;
  void note_everything_changed() override;
  void show(std::span<const SDL_Rect> regions) override;
  // Without libdecor's plugin, only a compositor that draws decorations gives any.
  bool lacks_decorations() const override;
  std::string lost_connection() const override;

 private:
  struct Buffer {
    wl_buffer* buffer = nullptr;
    void* pixels = nullptr;
    std::size_t bytes = 0;
    SurfacePtr surface;
    bool busy = false;  // the compositor reads it still
    bool everything_stale = true;
    std::array<SDL_Rect, 64> stale{};
    std::size_t stale_count = 0;
  };
  WaylandBuffers(wl_display* display, wl_surface* surface);
  void release(Buffer& buffer);
  // What was lost: by libwayland's own error, or else by the one seen; empty without either.
  std::string lost_with(int seen) const;
  bool make(Buffer& buffer, int width, int height);
  static void on_release(void* data, wl_buffer* buffer);

  wl_display* display_;
  wl_surface* surface_;
  wl_event_queue* queue_ = nullptr;
  wl_shm* shm_ = nullptr;
  bool compositor_decorates_ = false;
  std::array<Buffer, 3> buffers_{};
  Buffer* drawn_ = nullptr;
};

}  // namespace zerrit
