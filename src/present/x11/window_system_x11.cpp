#include <SDL_syswm.h>
#include <X11/Xatom.h>

#include "window_system.h"

namespace zerrit {

std::optional<SDL_Point> reported_window_size(SDL_Window* window, const SDL_Event* event) {
  if (event && event->type != SDL_SYSWMEVENT) return std::nullopt;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  if (!event) {
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_Point size{};
    SDL_GetWindowSize(window, &size.x, &size.y);
    return size;
  }
  if (event->syswm.msg->subsystem != SDL_SYSWM_X11) return std::nullopt;
  const XEvent& x_event = event->syswm.msg->msg.x11.event;
  if (x_event.type != ConfigureNotify || x_event.xconfigure.window != info.info.x11.window) {
    return std::nullopt;
  }
  return SDL_Point{x_event.xconfigure.width, x_event.xconfigure.height};
}

Frame window_frame(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  Frame frame{};
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
    SDL_GetWindowBordersSize(window, &frame.top, &frame.left, &frame.bottom, &frame.right);
    return frame;
  }
  // Read from the server now: SDL learns of it only when it next reads its events.
  Display* display = info.info.x11.display;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, left_over = 0;
  unsigned char* data = nullptr;
  const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
  if (XGetWindowProperty(display, info.info.x11.window, extents, 0, 4, False, XA_CARDINAL, &type,
                         &format, &count, &left_over, &data) == Success &&
      type == XA_CARDINAL && format == 32 && count == 4) {
    const auto* values = reinterpret_cast<const long*>(data);
    frame = {static_cast<int>(values[2]), static_cast<int>(values[0]), static_cast<int>(values[3]),
             static_cast<int>(values[1])};
  }
  if (data) XFree(data);
  return frame;
}

int colour_depth(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  XWindowAttributes attributes{};
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 &&
      XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) {
    return attributes.depth;
  }
  return SDL_BITSPERPIXEL(SDL_GetWindowPixelFormat(window));
}

}  // namespace zerrit
