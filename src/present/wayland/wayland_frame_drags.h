// Whether the player is moving or resizing the window by the frame libdecor draws around it.
// mutter takes the keyboard from the window for such a drag and gives it back at its end:
// nobody has left, and the game plays on.
#pragma once

#include <wayland-client.h>

namespace zerrit {

class FrameDrags {
 public:
  // Watches the seat's pointer; its events come on the seat's queue, which the owner
  // dispatches. A press on any surface of the game's but the window's is a press on the frame
  // (the picture's surfaces take no pointer).
  FrameDrags(wl_seat* seat, wl_surface* window_surface);
  ~FrameDrags();
  FrameDrags(const FrameDrags&) = delete;
  FrameDrags& operator=(const FrameDrags&) = delete;

  // Whether a keyboard lost now went to a drag of the frame: a press on it that the pointer
  // has not let go of nor come back from. One press excuses one loss.
  bool keyboard_taken_by_drag();

 private:
  static void on_capabilities(void* data, wl_seat* seat, uint32_t capabilities);
  static void on_enter(void* data, wl_pointer*, uint32_t, wl_surface* surface, wl_fixed_t,
                       wl_fixed_t);
  static void on_leave(void* data, wl_pointer*, uint32_t, wl_surface*);
  static void on_button(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t state);

  wl_seat* seat_;
  wl_pointer* pointer_ = nullptr;
  wl_surface* window_surface_;
  wl_surface* under_pointer_ = nullptr;
  bool pressed_on_frame_ = false;
};

}  // namespace zerrit
