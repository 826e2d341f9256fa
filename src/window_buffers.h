// Buffers of the window's own, drawn by the game and handed to the window system directly,
// where SDL keeps no pixels for a window (Wayland). Each buffer is drawn again only where it
// is out of date.
#pragma once

#include <SDL.h>

#include <memory>
#include <span>
#include <string>

namespace zerrit {

class WindowBuffers {
 public:
  virtual ~WindowBuffers() = default;

  // A buffer of this size that the window system has let go of, to draw into; null when
  // every buffer is still in its hands. `stale` gets what is out of date in it: the regions
  // noted since it was last shown, or everything (true) for a new buffer.
  virtual SDL_Surface* free_buffer(int width, int height, std::span<const SDL_Rect>& stale,
                                   bool& everything) = 0;
  // Notes a frame's changed regions (in the buffer's pixels) against every buffer.
  virtual void note_changed(std::span<const SDL_Rect> regions) = 0;
  virtual void note_everything_changed() = 0;
  // Hands the buffer last given by free_buffer to the window system, damaged where regions
  // say. Throws when the display connection is gone.
  virtual void show(std::span<const SDL_Rect> regions) = 0;

  // The window has neither a title bar nor a close button, and nothing will draw them.
  virtual bool lacks_decorations() const = 0;
  // Where the display connection failed, what the display was called; empty while it works.
  virtual std::string lost_connection() const = 0;
};

// The window's own buffers where its system needs them; none where SDL has its pixels.
std::unique_ptr<WindowBuffers> open_window_buffers(SDL_Window* window);

}  // namespace zerrit
