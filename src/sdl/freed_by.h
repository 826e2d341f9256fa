// An owner for a C library's object, freed by the library's own call:
// std::unique_ptr<wl_display, FreedBy<wl_display_disconnect>>.
#pragma once

namespace zerrit {

template <auto free>
struct FreedBy {
  template <typename T>
  void operator()(T* object) const {
    free(object);
  }
};

}  // namespace zerrit
