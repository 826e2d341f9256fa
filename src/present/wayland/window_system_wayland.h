// What only the Wayland connection tells of the game's window: who draws its decorations, the
// connection's failure, and the player's drags by its frame. Its globals and queue serve the
// Wayland backend too.
#pragma once

#include <SDL.h>
#include <wayland-client.h>

#include <memory>
#include <string>

#include "registry.h"
#include "wayland_frame_drags.h"
#include "window_system.h"

namespace zerrit {

class WaylandWindowSystem final : public WindowSystem {
 public:
  WaylandWindowSystem(SDL_Window* window, wl_display* display, wl_surface* window_surface);

  // At a focus loss, reads whether the player pressed on the window's frame before it.
  bool handle(const SDL_Event& event) override;
  // Without libdecor's plugin, only a compositor that draws decorations gives any.
  bool lacks_decorations() const override;
  // SDL takes libdecor only where the compositor draws no decorations.
  int own_title_bar_height() const override;
  std::string lost_connection() const override { return registry_.lost_with(0); }
  bool keyboard_taken_by_drag() const override { return taken_by_drag_; }

  WaylandRegistry& registry() { return registry_; }
  // SDL's surface of the window.
  wl_surface* window_surface() const { return window_surface_; }

 private:
  WaylandRegistry registry_;
  wl_surface* window_surface_;
  std::unique_ptr<FrameDrags> drags_;  // none without a seat
  bool taken_by_drag_ = false;
};

// The window system of a Wayland window; none for a window of any other display.
std::unique_ptr<WindowSystem> open_wayland_window_system(SDL_Window* window);

}  // namespace zerrit
