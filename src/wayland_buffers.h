// The window's pixels on Wayland, where SDL has no surface of its own for a window: buffers of
// shared memory handed to the compositor, each drawn again only where it is out of date.
#pragma once

#include <SDL.h>

#include <array>
#include <memory>
#include <span>
#include <string>

#include "sdl_handles.h"

struct wl_buffer;
struct wl_display;
struct wl_event_queue;
struct wl_shm;
struct wl_surface;

namespace zerrit {

class WaylandBuffers {
 public:
  // For a Wayland window: its buffers; none for a window of any other system.
  static std::unique_ptr<WaylandBuffers> open(SDL_Window* window);
  ~WaylandBuffers();
  WaylandBuffers(const WaylandBuffers&) = delete;
  WaylandBuffers& operator=(const WaylandBuffers&) = delete;

  // A buffer of this size that the compositor has let go of, to draw into; null when every
  // buffer is still in the compositor's hands. `stale` gets what is out of date in it: the
  // regions noted since it was last shown, or everything (true) for a new buffer.
  SDL_Surface* free_buffer(int width, int height, std::span<const SDL_Rect>& stale,
                           bool& everything);
  // Notes a frame's changed regions (in the buffer's pixels) against every buffer.
  void note_changed(std::span<const SDL_Rect> regions);
  void note_everything_changed();
  // Hands the buffer last given by free_buffer to the compositor, damaged where regions say.
  // Throws when the display connection is gone.
  void show(std::span<const SDL_Rect> regions);

  // Whether the compositor draws window decorations when a window asks for them.
  bool compositor_decorates() const { return compositor_decorates_; }

  // Where the display connection failed, what the compositor was called; empty while it works.
  std::string lost_connection() const;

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
