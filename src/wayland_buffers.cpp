#include "wayland_buffers.h"

#include <SDL_syswm.h>
#include <dirent.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace zerrit {
namespace {

struct Globals {
  wl_shm* shm = nullptr;
  bool decorates = false;  // the compositor draws decorations when asked
};

void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto* globals = static_cast<Globals*>(data);
  if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    globals->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  }
  if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0) globals->decorates = true;
}
void on_global_remove(void*, wl_registry*, uint32_t) {}
constexpr wl_registry_listener kRegistryListener{on_global, on_global_remove};

}  // namespace

bool libdecor_has_plugin() {
  const char* folder = std::getenv("LIBDECOR_PLUGIN_DIR");
  DIR* plugins = opendir(folder && *folder ? folder : ZERRIT_LIBDECOR_PLUGINS);
  if (!plugins) return false;
  bool found = false;
  while (const dirent* entry = readdir(plugins)) {
    const std::string_view name = entry->d_name;
    if (name.size() > 3 && name.substr(name.size() - 3) == ".so") found = true;
  }
  closedir(plugins);
  return found;
}

std::unique_ptr<WindowBuffers> open_window_buffers(SDL_Window* window) {
  return WaylandBuffers::open(window);
}

std::unique_ptr<WaylandBuffers> WaylandBuffers::open(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return nullptr;
  std::unique_ptr<WaylandBuffers> buffers(
      new WaylandBuffers(info.info.wl.display, info.info.wl.surface));
  if (!buffers->shm_) fail("showing the window", "the compositor offers no shared memory");
  return buffers;
}

WaylandBuffers::WaylandBuffers(wl_display* display, wl_surface* surface)
    : display_(display), surface_(surface) {
  // A queue of our own: SDL reads its events on the default one and never sees these.
  queue_ = wl_display_create_queue(display_);
  auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue_);
  wl_registry* registry = wl_display_get_registry(wrapped);
  wl_proxy_wrapper_destroy(wrapped);
  Globals globals;
  wl_registry_add_listener(registry, &kRegistryListener, &globals);
  wl_display_roundtrip_queue(display_, queue_);
  wl_registry_destroy(registry);
  shm_ = globals.shm;
  compositor_decorates_ = globals.decorates;
}

WaylandBuffers::~WaylandBuffers() {
  for (Buffer& buffer : buffers_) release(buffer);
  if (shm_) wl_shm_destroy(shm_);
  if (queue_) wl_event_queue_destroy(queue_);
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
  buffer.everything_stale = true;
  return buffer.surface != nullptr;
}

SDL_Surface* WaylandBuffers::free_buffer(int width, int height, std::span<const SDL_Rect>& stale,
                                         bool& everything) {
  wl_display_dispatch_queue_pending(display_, queue_);
  drawn_ = nullptr;
  for (Buffer& buffer : buffers_) {
    if (buffer.busy) continue;
    if (!buffer.surface || buffer.surface->w != width || buffer.surface->h != height) {
      if (!make(buffer, width, height)) fail("showing the frame", "no shared memory for it");
    }
    drawn_ = &buffer;
    everything = buffer.everything_stale;
    stale = {buffer.stale.data(), buffer.stale_count};
    return buffer.surface.get();
  }
  return nullptr;
}

void WaylandBuffers::note_changed(std::span<const SDL_Rect> regions) {
  for (Buffer& buffer : buffers_) {
    if (buffer.everything_stale) continue;
    if (buffer.stale_count + regions.size() > buffer.stale.size()) {
      buffer.everything_stale = true;
      continue;
    }
    for (const SDL_Rect& region : regions) buffer.stale[buffer.stale_count++] = region;
  }
}

void WaylandBuffers::note_everything_changed() {
  for (Buffer& buffer : buffers_) buffer.everything_stale = true;
}

void WaylandBuffers::show(std::span<const SDL_Rect> regions) {
  Buffer& buffer = *drawn_;
  buffer.everything_stale = false;
  buffer.stale_count = 0;
  buffer.busy = true;
  wl_surface_attach(surface_, buffer.buffer, 0, 0);
  for (const SDL_Rect& region : regions) {
    wl_surface_damage_buffer(surface_, region.x, region.y, region.w, region.h);
  }
  wl_surface_commit(surface_);
  // libwayland keeps no error of its own for a compositor gone while it wrote (EPIPE).
  if (wl_display_flush(display_) < 0 && errno != EAGAIN) throw PlatformError(lost_with(errno));
}

bool WaylandBuffers::lacks_decorations() const {
  return !libdecor_has_plugin() && !compositor_decorates_;
}

std::string WaylandBuffers::lost_connection() const {
  return lost_with(0);
}

std::string WaylandBuffers::lost_with(int seen) const {
  const int kept = wl_display_get_error(display_);
  const int error = kept ? kept : seen;
  if (!error) return {};
  const char* name = std::getenv("WAYLAND_DISPLAY");
  return std::string("lost the connection to the Wayland display ") +
         (name && *name ? name : "wayland-0") + ": " + std::strerror(error);
}

}  // namespace zerrit
