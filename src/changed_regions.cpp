#include "changed_regions.h"

#include <algorithm>

namespace zerrit {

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

}  // namespace zerrit
