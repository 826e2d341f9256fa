// Shows the game's fixed 1280 × 720 picture in a window of any size, scaled by nearest
// neighbour to the largest size that keeps its aspect, centred between black bars. The game
// never sees the window's size. Three roads lead to the window, chosen once: where the window
// has pixels of its own (X11 at 15, 16 and 24 bits, Windows), the picture is drawn straight
// into them at 1280 × 720 and scaled into them at other sizes; where the window system wants
// buffers of the window's own (Wayland), it is scaled into those; elsewhere (a 30-bit X screen) it
// goes through a renderer's streaming texture, which the renderer scales.
#pragma once

#include <SDL.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sdl_handles.h"
#include "window_buffers.h"

namespace zerrit {

// Where the game's picture lands in a window of the given size, and how much it grows.
struct Scale {
  SDL_Rect destination;
  double factor;
};
Scale scale_for(int window_width, int window_height);

class Presenter {
 public:
  explicit Presenter(SDL_Window* window);
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // Where every frame is drawn: always 1280 × 720.
  SDL_Surface* picture() const { return picture_; }
  const Scale& scale() const { return scale_; }

  // Window events: a size change takes effect at the next present.
  void handle(const SDL_Event& event);
  void toggle_fullscreen();
  void leave_fullscreen();

  // Shows the finished frame: the regions that changed, or everything when the window's
  // contents are unknown (a new surface, an expose). Throws when the window cannot show it.
  void present(std::span<const SDL_Rect> changed);

  // The window shows something else than the last frame (an expose, a new size).
  bool needs_whole_present() const { return surface_stale_ || contents_unknown_; }

  // Nothing gives the window a title bar or close button (Wayland without libdecor's plugin,
  // on a compositor that draws none).
  bool lacks_decorations() const;
  // Where the display connection failed, what it was; empty while it works or where unknown.
  std::string lost_connection() const;

  // When the last frame went to the window.
  std::chrono::steady_clock::time_point presented_at() const { return presented_at_; }

  // Called at every present, just before the picture goes to the window (for benchmarks).
  std::function<void()> on_present;

  // Puts regions of the window's surface on screen, all of it when count is 0; returns 0 or
  // SDL's -1. SDL's own calls, unless a test puts one that fails in their place.
  using UpdateWindow = int (*)(SDL_Window* window, const SDL_Rect* regions, int count);
  static int update_window_surface(SDL_Window* window, const SDL_Rect* regions, int count);
  UpdateWindow update_window = update_window_surface;

 private:
  void start_renderer();
  void take_window_surface();
  void set_scale(int width, int height);
  void show_through_renderer(std::span<const SDL_Rect> regions);
  void show_in_own_buffers(std::span<const SDL_Rect> regions);
  // Scales a region of the game's picture into the window; returns where it landed.
  SDL_Rect scale_into_window(const SDL_Rect& area);
  void show(std::span<const SDL_Rect> regions, bool may_retry);
  void note_present();

  SDL_Window* window_;
  // The size the window system last reported (X11), which may differ from the size SDL asked
  // for and was not granted; none where SDL's own size is the window's.
  std::optional<SDL_Point> reported_size_;
  SDL_Surface* window_surface_ = nullptr;  // owned by the window
  SDL_Renderer* renderer_ = nullptr;       // owned here; the texture with it
  SDL_Texture* texture_ = nullptr;
  std::unique_ptr<WindowBuffers> buffers_;
  SurfacePtr own_picture_;  // only while the window is not 1280 × 720
  SDL_Surface* picture_ = nullptr;
  Scale scale_{};
  // For each column and row of the scaled picture, the game's column and row it shows.
  std::vector<int> source_columns_;
  std::vector<int> source_rows_;
  // For each game column and row (and one past the last), the first scaled one showing it.
  std::vector<int> first_scaled_column_;
  std::vector<int> first_scaled_row_;
  std::vector<SDL_Rect> scaled_regions_;  // room kept, so a present allocates nothing
  bool surface_stale_ = false;
  bool contents_unknown_ = true;
  std::chrono::steady_clock::time_point presented_at_{};
};

}  // namespace zerrit
