#include "tiles.h"

#include "canvas.h"

namespace zerrit {
namespace {

// Each tile's commit costs the compositor too: the ball and each paddle mostly lie in one tile.
constexpr int kTileColumns = 4;
constexpr int kTileRows = 2;

}  // namespace

void Regions::add(std::span<const SDL_Rect> regions) {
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

Tiles::Tiles(const WaylandRegistry& registry, wl_surface* window_surface)
    : shm_(registry.shm()), compositor_(registry.compositor()), window_surface_(window_surface) {
  wl_subcompositor* subcompositor = registry.subcompositor();
  if (!compositor_ || !subcompositor) {
    tiles_.resize(1);
    tiles_[0].area = kWholePicture;
    tiles_[0].surface = window_surface;
    return;
  }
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
          wl_subcompositor_get_subsurface(subcompositor, tile.surface, window_surface);
      wl_subsurface_set_desync(tile.subsurface);
      wl_surface_set_input_region(tile.surface, nowhere);
    }
  }
  wl_region_destroy(nowhere);
}

Tiles::~Tiles() {
  for (Tile& tile : tiles_) {
    if (tile.subsurface) wl_subsurface_destroy(tile.subsurface);
    if (tile.surface != window_surface_) wl_surface_destroy(tile.surface);
    for (Buffer& buffer : tile.buffers) {
      buffer.surface.reset();
      buffer.memory = ShmBuffer{};
    }
  }
}

void Tiles::fit(SDL_Point window_size) {
  scaler_.fit(window_size.x, window_size.y);
  for (Tile& tile : tiles_) {
    tile.landed = cut() ? scaler_.landing(tile.area) : SDL_Rect{0, 0, window_size.x, window_size.y};
    for (Buffer& buffer : tile.buffers) buffer.stale = Regions{};
    tile.unshown = Regions{};
  }
}

void Tiles::note(std::span<const SDL_Rect> changed) {
  for (Tile& tile : tiles_) {
    for (const SDL_Rect& region : changed) {
      SDL_Rect part{};
      if (!SDL_IntersectRect(&region, &tile.area, &part)) continue;
      tile.unshown.add({&part, 1});
      for (Buffer& buffer : tile.buffers) buffer.stale.add({&part, 1});
    }
  }
}

void Tiles::on_release(void* data, wl_buffer*) {
  static_cast<Buffer*>(data)->busy = false;
}

bool Tiles::make(Buffer& buffer, int width, int height) const {
  buffer.surface.reset();
  buffer = Buffer{};
  buffer.memory = ShmBuffer(shm_, "zerrit-frame", width, height, true);
  if (!buffer.memory) return false;
  static constexpr wl_buffer_listener kListener{on_release};
  wl_buffer_add_listener(buffer.memory.buffer(), &kListener, &buffer);
  buffer.surface.reset(SDL_CreateRGBSurfaceWithFormatFrom(
      buffer.memory.pixels(), width, height, 32, buffer.memory.pitch(), SDL_PIXELFORMAT_RGB888));
  return buffer.surface != nullptr;
}

Tiles::Buffer* Tiles::free_buffer(Tile& tile) const {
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

bool Tiles::take_buffers() {
  for (Tile& tile : tiles_) {
    tile.drawn = nullptr;
    if (tile.hidden() || !tile.unshown.any()) continue;
    tile.drawn = free_buffer(tile);
    if (!tile.drawn) return false;
  }
  return true;
}

void Tiles::draw(const SDL_Surface& picture) const {
  for (const Tile& tile : tiles_) {
    if (!tile.drawn) continue;
    SDL_Surface& into = *tile.drawn->surface;
    const SDL_Point origin{tile.landed.x, tile.landed.y};
    if (!tile.drawn->stale.all) {
      for (const SDL_Rect& region : tile.drawn->stale.regions()) {
        scaler_.draw(picture, into, region, origin);
      }
    } else if (cut()) {
      scaler_.draw(picture, into, tile.area, origin);
    } else {
      scaler_.draw_whole(picture, into);
    }
  }
}

void Tiles::show(bool whole) {
  for (Tile& tile : tiles_) {
    if (tile.hidden()) {
      // What it showed at another size goes.
      if (whole && cut()) {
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
    wl_surface_attach(tile.surface, buffer.memory.buffer(), 0, 0);
    if (tile.unshown.all) {
      wl_surface_damage_buffer(tile.surface, 0, 0, tile.landed.w, tile.landed.h);
      if (cut()) {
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
}

}  // namespace zerrit
