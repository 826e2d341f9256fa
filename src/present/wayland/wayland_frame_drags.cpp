#include "wayland_frame_drags.h"

namespace zerrit {
namespace {

void ignore_motion(void*, wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t) {}
void ignore_axis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}

// Version 1 of the seat: capabilities is all it sends, and enter, leave, motion, button and
// axis all its pointer does; the events of later versions, which newer headers add, stay null.
template <typename Listener>
Listener listener_of(auto set) {
  Listener listener{};
  set(listener);
  return listener;
}

}  // namespace

FrameDrags::FrameDrags(wl_seat* seat, wl_surface* window_surface)
    : seat_(seat), window_surface_(window_surface) {
  static const auto kListener =
      listener_of<wl_seat_listener>([](auto& l) { l.capabilities = on_capabilities; });
  wl_seat_add_listener(seat_, &kListener, this);
}

FrameDrags::~FrameDrags() {
  if (pointer_) wl_pointer_destroy(pointer_);
  wl_seat_destroy(seat_);
}

bool FrameDrags::keyboard_taken_by_drag() {
  const bool taken = pressed_on_frame_;
  pressed_on_frame_ = false;
  return taken;
}

void FrameDrags::on_capabilities(void* data, wl_seat* seat, uint32_t capabilities) {
  auto* drags = static_cast<FrameDrags*>(data);
  const bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
  if (pointer && !drags->pointer_) {
    static const auto kListener = listener_of<wl_pointer_listener>([](auto& l) {
      l.enter = on_enter;
      l.leave = on_leave;
      l.motion = ignore_motion;
      l.button = on_button;
      l.axis = ignore_axis;
    });
    drags->pointer_ = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(drags->pointer_, &kListener, drags);
  } else if (!pointer && drags->pointer_) {
    wl_pointer_destroy(drags->pointer_);
    drags->pointer_ = nullptr;
    drags->under_pointer_ = nullptr;
    drags->pressed_on_frame_ = false;
  }
}

// The pointer back on the window means any drag has ended.
void FrameDrags::on_enter(void* data, wl_pointer*, uint32_t, wl_surface* surface, wl_fixed_t,
                          wl_fixed_t) {
  auto* drags = static_cast<FrameDrags*>(data);
  drags->under_pointer_ = surface;
  drags->pressed_on_frame_ = false;
}

// The compositor takes the pointer too when a drag starts: the press still holds.
void FrameDrags::on_leave(void* data, wl_pointer*, uint32_t, wl_surface*) {
  static_cast<FrameDrags*>(data)->under_pointer_ = nullptr;
}

void FrameDrags::on_button(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t state) {
  auto* drags = static_cast<FrameDrags*>(data);
  const wl_surface* under = drags->under_pointer_;
  const bool on_frame = under && under != drags->window_surface_;
  drags->pressed_on_frame_ = state == WL_POINTER_BUTTON_STATE_PRESSED && on_frame;
}

}  // namespace zerrit
