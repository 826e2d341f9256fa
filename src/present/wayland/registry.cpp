#include "registry.h"

#include <cstdlib>
#include <cstring>

namespace zerrit {

void WaylandRegistry::on_global(void* data, wl_registry* registry, uint32_t name,
                                const char* interface, uint32_t version) {
  auto* bound = static_cast<WaylandRegistry*>(data);
  if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    bound->shm_.reset(static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1)));
  }
  if (std::strcmp(interface, wl_compositor_interface.name) == 0 && version >= 4) {
    bound->compositor_.reset(
        static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4)));
  }
  if (std::strcmp(interface, wl_subcompositor_interface.name) == 0) {
    bound->subcompositor_.reset(static_cast<wl_subcompositor*>(
        wl_registry_bind(registry, name, &wl_subcompositor_interface, 1)));
  }
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && !bound->seat_) {
    bound->seat_.reset(
        static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1)));
  }
  if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0) bound->decorates_ = true;
}

WaylandRegistry::WaylandRegistry(wl_display* display)
    : display_(display), queue_(wl_display_create_queue(display)) {
  auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue_.get());
  wl_registry* registry = wl_display_get_registry(wrapped);
  wl_proxy_wrapper_destroy(wrapped);
  static constexpr wl_registry_listener kListener{on_global, [](void*, wl_registry*, uint32_t) {}};
  wl_registry_add_listener(registry, &kListener, this);
  wl_display_roundtrip_queue(display_, queue_.get());
  wl_registry_destroy(registry);
}

std::string WaylandRegistry::lost_with(int seen) const {
  const int kept = wl_display_get_error(display_);
  const int error = kept ? kept : seen;
  if (!error) return {};
  const char* name = std::getenv("WAYLAND_DISPLAY");
  return std::string("lost the connection to the Wayland display ") +
         (name && *name ? name : "wayland-0") + ": " + std::strerror(error);
}

}  // namespace zerrit
