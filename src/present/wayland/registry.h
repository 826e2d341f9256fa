// The compositor's globals that the game binds beside SDL's, on an event queue of its own:
// SDL reads its events on the display's default queue and never sees these, and the game
// reads them only when it asks (a buffer let go of, a press on the window's frame).
#pragma once

#include <wayland-client.h>

#include <memory>
#include <string>

namespace zerrit {

// Destroys what the game bound itself (libwayland's destroy calls are each header's own).
struct WaylandDeleter {
  void operator()(wl_event_queue* queue) const { wl_event_queue_destroy(queue); }
  void operator()(wl_shm* shm) const { wl_shm_destroy(shm); }
  void operator()(wl_compositor* compositor) const { wl_compositor_destroy(compositor); }
  void operator()(wl_subcompositor* subcompositor) const {
    wl_subcompositor_destroy(subcompositor);
  }
  void operator()(wl_seat* seat) const { wl_seat_destroy(seat); }
};

class WaylandRegistry {
 public:
  // Binds what the compositor offers of the globals below, in one round trip.
  explicit WaylandRegistry(wl_display* display);
  WaylandRegistry(const WaylandRegistry&) = delete;
  WaylandRegistry& operator=(const WaylandRegistry&) = delete;

  wl_display* display() const { return display_; }
  // Each null where the compositor has none: the compositor at version 4 or later, which
  // damages in the buffer's own pixels, as the picture's regions are.
  wl_shm* shm() const { return shm_.get(); }
  wl_compositor* compositor() const { return compositor_.get(); }
  wl_subcompositor* subcompositor() const { return subcompositor_.get(); }
  // The first seat, handed over once to whoever destroys it; null after that or without one.
  wl_seat* take_seat() { return seat_.release(); }
  // The compositor draws a window's decorations when asked (it has the decoration manager).
  bool compositor_decorates() const { return decorates_; }

  // Reads what came on the queue, without waiting for more.
  void dispatch_pending() { wl_display_dispatch_queue_pending(display_, queue_.get()); }
  // What was lost: by libwayland's own error, or else by the one seen; empty without either.
  std::string lost_with(int seen) const;

 private:
  static void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                        uint32_t version);

  wl_display* display_;
  // Destroyed after everything bound on it.
  std::unique_ptr<wl_event_queue, WaylandDeleter> queue_;
  std::unique_ptr<wl_shm, WaylandDeleter> shm_;
  std::unique_ptr<wl_compositor, WaylandDeleter> compositor_;
  std::unique_ptr<wl_subcompositor, WaylandDeleter> subcompositor_;
  std::unique_ptr<wl_seat, WaylandDeleter> seat_;
  bool decorates_ = false;
};

}  // namespace zerrit
