// Shows the game's fixed 1280 × 720 picture in a window of any size, scaled by nearest
// neighbour to the largest size that keeps its aspect, centred between black bars. The game
// never sees the window's size. The presenter keeps the picture, what the window may have
// lost and fullscreen; the road it takes, once, puts the picture on screen.
#pragma once

#include <SDL.h>

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "road.h"
#include "sdl_handles.h"

namespace zerrit {

class Presenter {
 public:
  // The first road of this system that can serve the window, or `only` that one; `update_window`
  // shows regions of the window's own surface (SDL's call when null).
  explicit Presenter(SDL_Window* window, UpdateWindow update_window = nullptr,
                     OpenRoad only = nullptr);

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
  // The last frame is not on screen yet: the road had nowhere to draw it, and the next
  // present tries again.
  bool frame_owed() const { return owed_; }

  // Nothing gives the window a title bar or close button (Wayland without libdecor's plugin,
  // on a compositor that draws none).
  bool lacks_decorations() const { return road_->lacks_decorations(); }
  // A title bar drawn on the game's side, above the window and outside any frame the window
  // system reports (libdecor's on Wayland); 0 where there is none.
  int own_title_bar_height() const { return road_->own_title_bar_height(); }
  // Where the display connection failed, what it was; empty while it works or where unknown.
  std::string lost_connection() const { return road_->lost_connection(); }
  // The keyboard lost just now went to a drag of the window by its frame.
  bool keyboard_taken_by_drag() { return road_->keyboard_taken_by_drag(); }

  // When the last frame went to the window.
  std::chrono::steady_clock::time_point presented_at() const { return presented_at_; }

  // Called at every present, just before the picture goes to the window (for benchmarks).
  std::function<void()> on_present;

 private:
  // Takes the window's size now; the picture drawn so far is kept.
  void take_size();
  void note_present();

  SDL_Window* window_;
  std::unique_ptr<Road> road_;
  SurfacePtr own_picture_;  // none while the game draws straight into the window's pixels
  SDL_Surface* picture_ = nullptr;
  bool size_stale_ = false;
  bool contents_unknown_ = true;
  bool owed_ = false;  // what changed is not on screen yet: the road had nowhere to draw it
  std::chrono::steady_clock::time_point presented_at_{};
};

}  // namespace zerrit
