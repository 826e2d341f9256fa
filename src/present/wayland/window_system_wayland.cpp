#include "window_system_wayland.h"

#include <SDL_syswm.h>

#include "libdecor_plugin.h"

namespace zerrit {
namespace {

// The title bar of libdecor's cairo plugin, the one Debian ships: all of the frame it draws
// inside the window's geometry, its shadows lying outside.
constexpr int kLibdecorTitleBarHeight = 24;

}  // namespace

WaylandWindowSystem::WaylandWindowSystem(SDL_Window* window, wl_display* display,
                                         wl_surface* window_surface)
    : WindowSystem(window), registry_(display), window_surface_(window_surface) {
  if (wl_seat* seat = registry_.take_seat()) {
    drags_ = std::make_unique<FrameDrags>(seat, window_surface_);
  }
}

bool WaylandWindowSystem::handle(const SDL_Event& event) {
  if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
    registry_.dispatch_pending();
    taken_by_drag_ = drags_ && drags_->keyboard_taken_by_drag();
  }
  return false;
}

bool WaylandWindowSystem::lacks_decorations() const {
  return !libdecor_has_plugin() && !registry_.compositor_decorates();
}

int WaylandWindowSystem::own_title_bar_height() const {
  const bool libdecor_draws = SDL_GetHintBoolean(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, SDL_TRUE) &&
                              libdecor_has_plugin() && !registry_.compositor_decorates();
  return libdecor_draws ? kLibdecorTitleBarHeight : 0;
}

std::unique_ptr<WindowSystem> open_wayland_window_system(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return nullptr;
  return std::make_unique<WaylandWindowSystem>(window, info.info.wl.display, info.info.wl.surface);
}

}  // namespace zerrit
