// Shows the game's fixed 1280 × 720 picture in a window of any size, scaled by nearest
// neighbour to the largest size that keeps its aspect, centred between black bars. The game
// never sees the window's size. The presenter keeps the picture, what the window may have
// lost and fullscreen; the backend it takes, once, puts the picture on screen, and the window
// system's object for the window's display answers what SDL cannot.
#pragma once

#include <SDL.h>

#include <chrono>
#include <functional>
#include <memory>
#include <span>

#include "backend.h"
#include "sdl_handles.h"
#include "window_system.h"

namespace zerrit {

class Presenter {
 public:
  // The window system of the window's display, then the first backend of this system that
  // can serve the window, or `only` that one; `update_window` shows regions of the window's
  // own surface (SDL's call when null).
  explicit Presenter(SDL_Window* window, UpdateWindow update_window = nullptr,
                     OpenBackend only = nullptr);

  // Where every frame is drawn: always 1280 × 720.
  SDL_Surface* picture() const { return picture_; }

  // Window events: a size change takes effect at the next present.
  void handle(const SDL_Event& event);
  void toggle_fullscreen();
  void leave_fullscreen();

  // Shows the finished frame: the regions that changed, or everything when the window's
  // contents are unknown (a new size, an expose), and nothing when nothing changed. Throws
  // when the window cannot show it.
  void present(std::span<const SDL_Rect> changed);

  // The window shows something else than the last frame (an expose, a new size).
  bool needs_whole_present() const { return size_stale_ || contents_unknown_; }
  // The last frame is not on screen yet: the backend had nowhere to draw it, and the next
  // present tries again.
  bool frame_owed() const { return owed_; }

  // What the window system says of the window: its frame, its decorations, its connection.
  const WindowSystem& window_system() const { return *window_system_; }

  // When the last frame went to the window.
  std::chrono::steady_clock::time_point presented_at() const { return presented_at_; }

  // Called at every present, just before the picture goes to the window (for benchmarks).
  std::function<void()> on_present;

 private:
  // Takes the window's size now; the picture drawn so far is kept.
  void take_size();
  void note_present();

  SDL_Window* window_;
  std::unique_ptr<WindowSystem> window_system_;  // outlives the backend, which may use it
  std::unique_ptr<Backend> backend_;
  SurfacePtr own_picture_;  // none while the game draws straight into the window's pixels
  SDL_Surface* picture_ = nullptr;
  bool size_stale_ = false;
  bool contents_unknown_ = true;
  bool owed_ = false;  // what changed is not on screen yet: the backend had nowhere to draw it
  std::chrono::steady_clock::time_point presented_at_{};
};

}  // namespace zerrit
