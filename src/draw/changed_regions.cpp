#include "changed_regions.h"

#include <algorithm>
#include <cstdlib>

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
      const int rise = std::abs(now.at.y - before.at.y);
      if (now.solid && before.solid && now.look == before.look && now.at.x == before.at.x &&
          now.at.w == before.at.w && now.at.h == before.at.h && rise < now.at.h) {
        // Between those rows it is the same colour before and after: nothing there changes.
        const int top = std::min(now.at.y, before.at.y);
        add({now.at.x, top, now.at.w, rise});
        add({now.at.x, top + now.at.h, now.at.w, rise});
        continue;
      }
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
