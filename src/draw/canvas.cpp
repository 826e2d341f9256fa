#include "canvas.h"

#include <algorithm>

namespace zerrit {
namespace {

// Too large to stay in the cache anyway: SDL's own fill does as well.
constexpr long long kLargeRegion = 256 * 256;

}  // namespace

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
