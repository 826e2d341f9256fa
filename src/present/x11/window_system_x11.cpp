#include "window_system_x11.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>

#include <optional>

namespace zerrit {
namespace {

// The window's X11 side, asked anew each time: SDL makes the window again for some renderers.
std::optional<SDL_SysWMinfo> x11_info(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  return info;
}

class X11WindowSystem final : public WindowSystem {
 public:
  explicit X11WindowSystem(SDL_Window* window) : WindowSystem(window) {
    // ConfigureNotify comes only among the X server's own events, which SDL drops unless asked.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_Point size{};
    SDL_GetWindowSize(window, &size.x, &size.y);
    reported_size_ = size;
  }

  bool handle(const SDL_Event& event) override {
    if (event.type != SDL_SYSWMEVENT || event.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
    const std::optional<SDL_SysWMinfo> info = x11_info(window());
    if (!info) return false;
    const XEvent& x_event = event.syswm.msg->msg.x11.event;
    if (x_event.type != ConfigureNotify || x_event.xconfigure.window != info->info.x11.window) {
      return false;
    }
    const SDL_Point reported{x_event.xconfigure.width, x_event.xconfigure.height};
    if (reported.x == reported_size_.x && reported.y == reported_size_.y) return false;
    reported_size_ = reported;
    return true;
  }

  std::optional<SDL_Point> reported_size() const override { return reported_size_; }

  // Read from the server now: SDL learns of it only when it next reads its events.
  Frame frame() const override {
    const std::optional<SDL_SysWMinfo> info = x11_info(window());
    if (!info) return WindowSystem::frame();
    Display* display = info->info.x11.display;
    Frame frame{};
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left_over = 0;
    unsigned char* data = nullptr;
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    if (XGetWindowProperty(display, info->info.x11.window, extents, 0, 4, False, XA_CARDINAL, &type,
                           &format, &count, &left_over, &data) == Success &&
        type == XA_CARDINAL && format == 32 && count == 4) {
      const auto* values = reinterpret_cast<const long*>(data);
      frame = {static_cast<int>(values[2]), static_cast<int>(values[0]),
               static_cast<int>(values[3]), static_cast<int>(values[1])};
    }
    if (data) XFree(data);
    return frame;
  }

  int colour_depth() const override {
    const std::optional<SDL_SysWMinfo> info = x11_info(window());
    XWindowAttributes attributes{};
    if (info && XGetWindowAttributes(info->info.x11.display, info->info.x11.window, &attributes)) {
      return attributes.depth;
    }
    return WindowSystem::colour_depth();
  }

 private:
  SDL_Point reported_size_{};
};

}  // namespace

std::unique_ptr<WindowSystem> open_x11_window_system(SDL_Window* window) {
  if (!x11_info(window)) return nullptr;
  return std::make_unique<X11WindowSystem>(window);
}

}  // namespace zerrit
