#include "backend_wayland.h"

#include <SDL_syswm.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "canvas.h"
#include "scaler.h"
#include "sdl_handles.h"
#include "window_system_wayland.h"

namespace zerrit {
namespace {

// Regions of the picture, or all of it. Past the list's room, the regions become the one
// rectangle around them: a buffer the compositor held for many frames lacks only that.
struct Regions {
  std::array<SDL_Rect, 64> list{};
  std::size_t count = 0;
  bool all = true;

  void add(std::span<const SDL_Rect> regions) {
    if (all || regions.empty()) return;
    if (count + regions.size() <= list.size()) {
      for (const SDL_Rect& region : regions) list[count++] = region;
      return;
    }
    SDL_Rect around = count > 0 ? list[0] : regions.front();
    for (std::size_t at = 0; at < count; ++at) SDL_UnionRect(&around, &list[at], &around);
    for (const SDL_Rect& region : regions) SDL_UnionRect(&around, &region, &around);
    list[0] = around;
    count = 1;
  }
  bool any() const { return all || count > 0; }
  std::span<const SDL_Rect> regions() const { return {list.data(), count}; }
  void clear() {
    count = 0;
    all = false;
  }
};

// The picture is cut into tiles, each on a surface of its own. A compositor that takes a
// sub-surface's damage as the one rectangle around it (weston does) then redraws about what
// moved, where one surface would have it redraw everything from one paddle to the other. Each
// tile's commit costs the compositor too: the ball and each paddle mostly lie in one tile.
constexpr int kTileColumns = 4;
constexpr int kTileRows = 2;

// The picture goes on surfaces of the game's own, placed over SDL's and committed on their
// own: SDL damages the whole of its surface at each frame the compositor shows of it, which
// would make every commit redraw the whole window. Only the tiles that changed are committed,
// all in one write, which a compositor reads and applies before it draws again. SDL's surface
// gets a black buffer of the window's size, which shows in the bars, and is committed only
// when the whole picture is drawn again (a new size, an expose): that applies the tiles' new
// places, and what libdecor drew around the window.
class WaylandBuffers final : public Backend {
 public:
  WaylandBuffers(SDL_Window* window, WaylandRegistry& registry, wl_surface* window_surface);
  ~WaylandBuffers() override;
  WaylandBuffers(const WaylandBuffers&) = delete;
  WaylandBuffers& operator=(const WaylandBuffers&) = delete;

  void resize() override { refit_ = true; }
  Uint32 pixel_format() const override { return SDL_PIXELFORMAT_RGB888; }
  bool draw(const SDL_Surface& picture, std::span<const SDL_Rect> changed,
            bool everything) override;
  bool show() override;
  // What libdecor draws of the frame (anew at each of the compositor's configures, which SDL
  // tells as a change of focus or state, or when libdecor asks, as an expose) waits for SDL's
  // surface to be committed.
  void frame_may_have_changed() override {
    if (!tiled() || under_size_.x == 0) return;
    wl_surface_commit(window_surface_);
    wl_display_flush(display_);  // a failure is told by the next frame's
  }
  // The picture is on surfaces of its own, which nothing but the game draws.
  bool keeps_picture_through_expose() const override { return tiled() && under_size_.x != 0; }

 private:
  struct Buffer {
    wl_buffer* buffer = nullptr;
    void* pixels = nullptr;
    std::size_t bytes = 0;
    SurfacePtr surface;
    bool busy = false;  // the compositor reads it still
    Regions stale;      // what it lacks of its tile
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
  bool tiled() const { return tiles_.size() > 1; }
  void release(Buffer& buffer);
  bool make(Buffer& buffer, int width, int height);
  static void on_release(void* data, wl_buffer* buffer);
  // A buffer of the tile's size that the compositor has let go of, or null while it holds
  // them all.
  Buffer* free_buffer(Tile& tile);
  // A buffer of zeros (black) of the given size that is never drawn into; null without memory.
  wl_buffer* black_buffer(int width, int height) const;
  // Commits SDL's surface under the picture, with a black buffer of the window's size.
  void commit_window_surface();

  SDL_Window* window_;
  WaylandRegistry& registry_;  // the window system's, which outlives the backend
  wl_display* display_;
  wl_surface* window_surface_;  // SDL's
  wl_shm* shm_;
  wl_compositor* compositor_;
  // Under the picture: the black buffer SDL's surface shows, and the one before it, kept
  // until the compositor has surely taken the newer.
  std::array<wl_buffer*, 2> under_{};
  SDL_Point under_size_{};
  // Sub-surfaces of SDL's; where the compositor has none, one tile: SDL's surface itself.
  std::vector<Tile> tiles_;  // never resized: the buffers' listeners point into it
  Scaler scaler_;
  SDL_Point size_{};
  bool refit_ = true;
  bool whole_ = true;  // the next show puts the whole picture, at a new size maybe
};

WaylandBuffers::WaylandBuffers(SDL_Window* window, WaylandRegistry& registry,
                               wl_surface* window_surface)
    : window_(window),
      registry_(registry),
      display_(registry.display()),
      window_surface_(window_surface),
      shm_(registry.shm()),
      compositor_(registry.compositor()) {
  wl_subcompositor* subcompositor = registry.subcompositor();
  if (compositor_ && subcompositor) {
    // The pointer stays SDL's, on its surface beneath.
    wl_region* nowhere = wl_compositor_create_region(compositor_);
    tiles_.resize(kTileColumns * kTileRows);
    for (int row = 0; row < kTileRows; ++row) {
      for (int column = 0; column < kTileColumns; ++column) {
        Tile& tile = tiles_[static_cast<std::size_t>(row * kTileColumns + column)];
        const int left = column * kWindowWidth / kTileColumns;
        const int top = row * kWindowHeight / kTileRows;
        tile.area = {left, top, (column + 1) * kWindowWidth / kTileColumns - left,
                     (row + 1) * kWindowHeight / kTileRows - top};
        tile.surface = wl_compositor_create_surface(compositor_);
        tile.subsurface =
            wl_subcompositor_get_subsurface(subcompositor, tile.surface, window_surface_);
        wl_subsurface_set_desync(tile.subsurface);
        wl_surface_set_input_region(tile.surface, nowhere);
      }
    }
    wl_region_destroy(nowhere);
  } else {
    tiles_.resize(1);
    tiles_[0].area = kWholePicture;
    tiles_[0].surface = window_surface_;
  }
}

WaylandBuffers::~WaylandBuffers() {
  for (Tile& tile : tiles_) {
    if (tile.subsurface) wl_subsurface_destroy(tile.subsurface);
    if (tile.surface != window_surface_) wl_surface_destroy(tile.surface);
    for (Buffer& buffer : tile.buffers) release(buffer);
  }
  for (wl_buffer* under : under_) {
    if (under) wl_buffer_destroy(under);
  }
}

wl_buffer* WaylandBuffers::black_buffer(int width, int height) const {
  const int pitch = width * 4;
  const auto bytes = static_cast<off_t>(pitch) * height;
  const int fd = memfd_create("zerrit-under", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  wl_buffer* buffer = nullptr;
  // A file's new bytes are zeros, and zeros are black: nothing is written, and nothing of it
  // takes memory.
  if (ftruncate(fd, bytes) == 0) {
    wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<int32_t>(bytes));
    buffer = wl_shm_pool_create_buffer(pool, 0, width, height, pitch, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
  }
  close(fd);
  return buffer;
}

void WaylandBuffers::commit_window_surface() {
  if (under_size_.x != size_.x || under_size_.y != size_.y) {
    wl_buffer* black = black_buffer(size_.x, size_.y);
    if (!black) fail("showing the frame", "no shared memory for it");
    if (under_[1]) wl_buffer_destroy(under_[1]);
    under_ = {black, under_[0]};
    under_size_ = size_;
    wl_surface_attach(window_surface_, black, 0, 0);
    wl_surface_damage_buffer(window_surface_, 0, 0, size_.x, size_.y);
  }
  wl_surface_commit(window_surface_);
}

void WaylandBuffers::release(Buffer& buffer) {
  buffer.surface.reset();
  if (buffer.buffer) wl_buffer_destroy(buffer.buffer);
  if (buffer.pixels) munmap(buffer.pixels, buffer.bytes);
  buffer = Buffer{};
}

void WaylandBuffers::on_release(void* data, wl_buffer*) {
  static_cast<Buffer*>(data)->busy = false;
}

bool WaylandBuffers::make(Buffer& buffer, int width, int height) {
  release(buffer);
  const int pitch = width * 4;
  const std::size_t bytes = static_cast<std::size_t>(pitch) * height;
  const int fd = memfd_create("zerrit-frame", MFD_CLOEXEC);
  if (fd < 0) return false;
  void* pixels = nullptr;
  if (ftruncate(fd, static_cast<off_t>(bytes)) == 0) {
    pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  }
  if (!pixels || pixels == MAP_FAILED) {
    close(fd);
    return false;
  }
  wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<int32_t>(bytes));
  buffer.buffer = wl_shm_pool_create_buffer(pool, 0, width, height, pitch, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  static constexpr wl_buffer_listener kListener{on_release};
  wl_buffer_add_listener(buffer.buffer, &kListener, &buffer);
  buffer.pixels = pixels;
  buffer.bytes = bytes;
  buffer.surface.reset(
      SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32, pitch, SDL_PIXELFORMAT_RGB888));
  buffer.stale = Regions{};
  return buffer.surface != nullptr;
}

WaylandBuffers::Buffer* WaylandBuffers::free_buffer(Tile& tile) {
  for (Buffer& buffer : tile.buffers) {
    if (buffer.busy) continue;
    if (!buffer.surface || buffer.surface->w != tile.landed.w ||
        buffer.surface->h != tile.landed.h) {
      if (!make(buffer, tile.landed.w, tile.landed.h)) {
        fail("showing the frame", "no shared memory for it");
      }
    }
    return &buffer;
  }
  return nullptr;
}

bool WaylandBuffers::draw(const SDL_Surface& picture, std::span<const SDL_Rect> changed,
                          bool everything) {
  // SDL's size is the window's here, and the tiles are laid out at the window's size.
  SDL_Point size{};
  SDL_GetWindowSize(window_, &size.x, &size.y);
  if (refit_ || everything || size.x != size_.x || size.y != size_.y) {
    size_ = size;
    scaler_.fit(size.x, size.y);
    for (Tile& tile : tiles_) {
      tile.landed = tiled() ? scaler_.landing(tile.area) : SDL_Rect{0, 0, size.x, size.y};
      for (Buffer& buffer : tile.buffers) buffer.stale = Regions{};
      tile.unshown = Regions{};
    }
    whole_ = true;
    refit_ = false;
  }
  for (Tile& tile : tiles_) {
    for (const SDL_Rect& region : changed) {
      SDL_Rect part{};
      if (!SDL_IntersectRect(&region, &tile.area, &part)) continue;
      tile.unshown.add({&part, 1});
      for (Buffer& buffer : tile.buffers) buffer.stale.add({&part, 1});
    }
  }
  // Every tile that changed needs a buffer the compositor has let go of, or nothing is drawn
  // and all that changed waits: a picture is shown whole or not at all.
  registry_.dispatch_pending();
  for (Tile& tile : tiles_) {
    tile.drawn = nullptr;
    if (tile.hidden() || !tile.unshown.any()) continue;
    tile.drawn = free_buffer(tile);
    if (!tile.drawn) return false;
  }
  for (Tile& tile : tiles_) {
    if (!tile.drawn) continue;
    SDL_Surface& into = *tile.drawn->surface;
    const SDL_Point origin{tile.landed.x, tile.landed.y};
    if (!tile.drawn->stale.all) {
      for (const SDL_Rect& region : tile.drawn->stale.regions()) {
        scaler_.draw(picture, into, region, origin);
      }
    } else if (tiled()) {
      scaler_.draw(picture, into, tile.area, origin);
    } else {
      scaler_.draw_whole(picture, into);
    }
  }
  return true;
}

bool WaylandBuffers::show() {
  for (Tile& tile : tiles_) {
    if (tile.hidden()) {
      // What it showed at another size goes.
      if (whole_ && tiled()) {
        wl_surface_attach(tile.surface, nullptr, 0, 0);
        wl_surface_commit(tile.surface);
      }
      continue;
    }
    if (!tile.drawn) continue;
    Buffer& buffer = *tile.drawn;
    tile.drawn = nullptr;
    buffer.stale.clear();
    buffer.busy = true;
    wl_surface_attach(tile.surface, buffer.buffer, 0, 0);
    if (tile.unshown.all) {
      wl_surface_damage_buffer(tile.surface, 0, 0, tile.landed.w, tile.landed.h);
      if (tiled()) {
        wl_subsurface_set_position(tile.subsurface, tile.landed.x, tile.landed.y);
        wl_region* opaque = wl_compositor_create_region(compositor_);
        wl_region_add(opaque, 0, 0, tile.landed.w, tile.landed.h);
        wl_surface_set_opaque_region(tile.surface, opaque);
        wl_region_destroy(opaque);
      }
    } else {
      for (const SDL_Rect& region : tile.unshown.regions()) {
        const SDL_Rect landed = scaler_.landing(region);
        wl_surface_damage_buffer(tile.surface, landed.x - tile.landed.x, landed.y - tile.landed.y,
                                 landed.w, landed.h);
      }
    }
    tile.unshown.clear();
    wl_surface_commit(tile.surface);
  }
  if (whole_ && tiled()) commit_window_surface();
  whole_ = false;
  // libwayland keeps no error of its own for a compositor gone while it wrote (EPIPE).
  if (wl_display_flush(display_) < 0 && errno != EAGAIN)
    throw PlatformError(registry_.lost_with(errno));
  return true;
}

}  // namespace

std::unique_ptr<Backend> open_wayland_buffers(SDL_Window* window, WindowSystem& system,
                                              UpdateWindow) {
  auto* wayland = dynamic_cast<WaylandWindowSystem*>(&system);
  if (!wayland) return nullptr;
  if (!wayland->registry().shm()) {
    fail("showing the window", "the compositor offers no shared memory");
  }
  return std::make_unique<WaylandBuffers>(window, wayland->registry(), wayland->window_surface());
}

}  // namespace zerrit
