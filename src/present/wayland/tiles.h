// The picture cut into tiles, each on a surface of its own with buffers of its own, drawn
// again and damaged only where it changed. A compositor that takes a sub-surface's damage as
// the one rectangle around it (weston does) then redraws about what moved, where one surface
// would have it redraw everything from one paddle to the other.
#pragma once

#include <SDL.h>
#include <wayland-client.h>

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "registry.h"
#include "scaler.h"
#include "sdl_handles.h"
#include "shm_buffer.h"

namespace zerrit {

// Regions of the picture, or all of it. Past the list's room, the regions become the one
// rectangle around them: a buffer the compositor held for many frames lacks only that.
struct Regions {
  std::array<SDL_Rect, 64> list{};
  std::size_t count = 0;
  bool all = true;

  void add(std::span<const SDL_Rect> regions);
  bool any() const { return all || count > 0; }
  std::span<const SDL_Rect> regions() const { return {list.data(), count}; }
  void clear() {
    count = 0;
    all = false;
  }
};

class Tiles {
 public:
  // Sub-surfaces of the window's surface, which take no pointer (it stays SDL's, on the
  // surface beneath); where the compositor has none, one tile: the window's surface itself.
  // The registry's globals outlive the tiles.
  Tiles(const WaylandRegistry& registry, wl_surface* window_surface);
  ~Tiles();
  Tiles(const Tiles&) = delete;
  Tiles& operator=(const Tiles&) = delete;

  // Whether the picture is cut: the tiles are sub-surfaces over the window's surface.
  bool cut() const { return tiles_.size() > 1; }

  // Lays the tiles out where the picture lands in a window of this size: each of them, and
  // each of their buffers, lacks the whole of its part.
  void fit(SDL_Point window_size);
  // What changed in the picture, for every tile it touches.
  void note(std::span<const SDL_Rect> changed);
  // A buffer the compositor has let go of for each tile that changed, made anew where its
  // size is not the tile's; false while the compositor holds every buffer of one of them.
  // Throws where there is no shared memory for a buffer.
  bool take_buffers();
  // Draws into each buffer taken what it lacks of its tile.
  void draw(const SDL_Surface& picture) const;
  // Attaches each buffer taken to its tile, damaged where it changed, and commits the tile; a
  // tile that lacked the whole of its part is placed anew. Whole, the first show since the
  // tiles were fitted: a tile too thin to show at this size lets go of what it showed.
  void show(bool whole);

 private:
  struct Buffer {
    ShmBuffer memory;
    SurfacePtr surface;  // over the memory's pixels: freed before them
    bool busy = false;   // the compositor reads it still
    Regions stale;       // what it lacks of its tile
  };
  // A part of the picture on a surface of its own, with buffers of its own.
  struct Tile {
    SDL_Rect area{};    // of the picture
    SDL_Rect landed{};  // where that lands in the window: the size of the tile's buffers
    wl_surface* surface = nullptr;
    wl_subsurface* subsurface = nullptr;
    std::array<Buffer, 3> buffers{};
    Buffer* drawn = nullptr;  // the buffer drawn for the next show
    // What changed in the tile since the compositor was last given it: the damage, however
    // much of the buffer had to be drawn.
    Regions unshown;
    // Too thin to show at this size: a picture smaller than the tiles' count in pixels.
    bool hidden() const { return landed.w <= 0 || landed.h <= 0; }
  };
  static void on_release(void* data, wl_buffer* buffer);
  // Makes the buffer anew at this size, listened to for its release; false without memory.
  bool make(Buffer& buffer, int width, int height) const;
  // A buffer of the tile's size that the compositor has let go of, or null while it holds
  // them all.
  Buffer* free_buffer(Tile& tile) const;

  wl_shm* shm_;
  wl_compositor* compositor_;
  wl_surface* window_surface_;
  std::vector<Tile> tiles_;  // never resized: the buffers' listeners point into it
  Scaler scaler_;
};

}  // namespace zerrit
