// A drawing backend: one way of getting the game's picture to the window. The presenter keeps
// the picture and knows when the window's size or contents may have changed; a backend only
// puts the picture on screen, scaled to the window and letterboxed, in the same few steps
// whatever it goes through: the window's own pixels, a renderer's texture, buffers of the
// game's own, a page's canvas. What the window system says of the window is not its part
// (window_system.h).
#pragma once

#include <SDL.h>

#include <memory>
#include <span>

#include "window_system.h"

namespace zerrit {

class Backend {
 public:
  virtual ~Backend() = default;

  // The window's size may have changed: the next frame is drawn for its size now.
  virtual void resize() = 0;
  // The window's own pixels where the backend can show the picture as it is drawn, unscaled;
  // null where the presenter keeps a picture of its own. Valid until the next resize.
  virtual SDL_Surface* direct_picture() const { return nullptr; }
  // The pixel format the backend takes its picture in.
  virtual Uint32 pixel_format() const = 0;
  // The window's frame may have been drawn anew (an expose, its focus or its state changed):
  // the backend lets it show.
  virtual void frame_may_have_changed() {}
  // Whether the picture is still on screen after an expose, where the backend's own buffers
  // hold it; otherwise the whole picture is drawn again.
  virtual bool keeps_picture_through_expose() const { return false; }

  // Draws what changed in the picture, or everything, into what the window will show; false
  // when there is nowhere to draw yet (every buffer still on screen): what changed waits.
  virtual bool draw(const SDL_Surface& picture, std::span<const SDL_Rect> changed,
                    bool everything) = 0;
  // Puts what was drawn on screen; false when the window changed size under it, so that the
  // frame is drawn again for the new size. Throws when the window cannot show it.
  virtual bool show() = 0;

  // Fullscreen where the backend takes it itself (a page, which the browser shows
  // fullscreen): asks for it, or to leave it, and returns true; false where SDL's window
  // takes it.
  virtual bool set_fullscreen(bool) { return false; }
  virtual bool fullscreen() const { return false; }
};

// Puts regions of the window's own surface on screen, all of it when count is 0; returns 0 or
// SDL's -1. SDL's own calls, unless a test puts one that fails in their place.
using UpdateWindow = int (*)(SDL_Window* window, const SDL_Rect* regions, int count);
int update_window_surface(SDL_Window* window, const SDL_Rect* regions, int count);

// Opens a backend for the window on its window system, or none where it cannot serve it. The
// window system outlives the backend.
using OpenBackend = std::unique_ptr<Backend> (*)(SDL_Window* window, WindowSystem& system,
                                                 UpdateWindow update_window);

// Every backend this system has, cheapest first; the first that opens is taken.
std::span<const OpenBackend> backends();

// The backends every system has: the window's own pixels, where SDL keeps them (X11 at 15, 16
// and 24 bits, Windows), and a renderer's streaming texture, which the renderer scales.
std::unique_ptr<Backend> open_window_pixels(SDL_Window* window, WindowSystem& system,
                                            UpdateWindow update_window);
std::unique_ptr<Backend> open_renderer_texture(SDL_Window* window, WindowSystem& system,
                                               UpdateWindow update_window);

}  // namespace zerrit
