// What the window system itself says about the game's window, where SDL's own idea of it may
// differ or SDL has no word for it: one object for the window's display (X11, Wayland, or SDL's
// answers elsewhere), which the presenter makes before any backend and keeps as long.
#pragma once

#include <SDL.h>

#include <memory>
#include <optional>
#include <span>
#include <string>

namespace zerrit {

// The frame a window manager has put around the window.
struct Frame {
  int top = 0, left = 0, bottom = 0, right = 0;
};

// SDL's answers, where SDL's idea of the window is the window system's (Windows, a page,
// SDL's drivers that show nothing); each display whose window system knows better says so in
// its own.
class WindowSystem {
 public:
  explicit WindowSystem(SDL_Window* window) : window_(window) {}
  virtual ~WindowSystem() = default;
  WindowSystem(const WindowSystem&) = delete;
  WindowSystem& operator=(const WindowSystem&) = delete;

  // Takes each of the window's events, SDL's own and the window system's; true when it told of
  // a size SDL's own events may not (X11's, for a size asked for and never granted).
  virtual bool handle(const SDL_Event&) { return false; }
  // The window's size as the window system last reported it, which may differ from the size
  // SDL asked for; none where SDL's size is the window's.
  virtual std::optional<SDL_Point> reported_size() const { return std::nullopt; }

  // The frame around the window, as far as it is known now.
  virtual Frame frame() const;
  // The window's colour depth in bits.
  virtual int colour_depth() const;

  // Nothing gives the window a title bar or close button.
  virtual bool lacks_decorations() const { return false; }
  // The height of a title bar drawn on the game's side above the window (libdecor's), which no
  // frame the window system reports counts; 0 where there is none.
  virtual int own_title_bar_height() const { return 0; }
  // Where the display connection failed, what it was; empty while it works or where unknown.
  virtual std::string lost_connection() const { return {}; }
  // Whether the keyboard, at the focus loss handled last, went to the player moving or
  // resizing the window by its frame: the window system holds the keyboard for the drag
  // (mutter does) and gives it back.
  virtual bool keyboard_taken_by_drag() const { return false; }

 protected:
  SDL_Window* window() const { return window_; }

 private:
  SDL_Window* window_;
};

// Makes the window system's object for the window, or none where the window is on another
// display.
using OpenWindowSystem = std::unique_ptr<WindowSystem> (*)(SDL_Window* window);

// Every display this system's SDL may put a window on, SDL's answers last; the first that
// opens is taken.
std::span<const OpenWindowSystem> window_systems();

// SDL's answers, for a window on any display.
std::unique_ptr<WindowSystem> open_sdl_window_system(SDL_Window* window);

}  // namespace zerrit
