#include "changed_regions.h"

#include <algorithm>

#include "game_state.h"

namespace zerrit {
namespace {

constexpr SDL_Rect kWholePicture{0, 0, kWindowWidth, kWindowHeight};
constexpr long long kLargeRegion = 256 * 256;

long long area(const SDL_Rect& rect) {
  return static_cast<long long>(rect.w) * rect.h;
}

}  // namespace

void ChangedRegions::add(const SDL_Rect& region) {
  SDL_Rect inside{};
  if (SDL_IntersectRect(&region, &kWholePicture, &inside)) regions_[count_++] = inside;
}

void ChangedRegions::note(const Scene& scene) {
  count_ = 0;
  if (!known_) {
    add(kWholePicture);
  } else {
    for (std::size_t element = 0; element < scene.size(); ++element) {
      const Placed& before = last_[element];
      const Placed& now = scene[element];
      if (before == now) continue;
      // A small step: old and new places as one rectangle, smaller than the two apart.
      SDL_Rect both{};
      SDL_UnionRect(&before.at, &now.at, &both);
      if (area(both) <= area(before.at) + area(now.at)) {
        add(both);
      } else {
        add(before.at);
        add(now.at);
      }
    }
  }
  last_ = scene;
  known_ = true;
}

bool Canvas::touches(const SDL_Rect& area) const {
  for (const SDL_Rect& region : changed) {
    if (SDL_HasIntersection(&region, &area)) return true;
  }
  return false;
}

void Canvas::clear() const {
  const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
  if (surface->format->BytesPerPixel != 4) {
    for (const SDL_Rect& region : changed) SDL_FillRect(surface, &region, black);
    return;
  }
  // SDL fills with streaming stores, which send these small regions past the cache just
  // before the frame draws over them; plain stores keep them there.
  auto* pixels = static_cast<Uint8*>(surface->pixels);
  for (const SDL_Rect& region : changed) {
    if (area(region) >= kLargeRegion) {
      SDL_FillRect(surface, &region, black);  // too large to stay in the cache anyway
      continue;
    }
    for (int y = region.y; y < region.y + region.h; ++y) {
      std::fill_n(reinterpret_cast<Uint32*>(pixels + y * surface->pitch) + region.x, region.w,
                  black);
    }
  }
}

void Canvas::blit(SDL_Surface* picture, int x, int y) const {
  blit(picture, picture->w, picture->h, x, y);
}

// Every drawing that touches a changed region is drawn whole, in its order: drawings are
// opaque colours, so outside the regions each one lays down again what is there already.
void Canvas::blit(SDL_Surface* picture, int width, int height, int x, int y) const {
  SDL_Rect at{x, y, width, height};
  if (!touches(at)) return;
  SDL_Rect part{0, 0, width, height};
  SDL_BlitSurface(picture, &part, surface, &at);
}

Canvas Canvas::whole(SDL_Surface* surface) {
  return {surface, {&kWholePicture, 1}};
}

}  // namespace zerrit
