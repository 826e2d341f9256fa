#include "road_wayland.h"

#include <SDL_syswm.h>
#include <dirent.h>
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

#include "scaler.h"
#include "sdl_handles.h"
#include "wayland_frame_drags.h"

namespace zerrit {
namespace {

struct Globals {
  wl_shm* shm = nullptr;
  wl_compositor* compositor = nullptr;
  wl_subcompositor* subcompositor = nullptr;
  wl_seat* seat = nullptr;
  bool decorates = false;  // the compositor draws decorations when asked
};

void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface,
               uint32_t version) {
  auto* globals = static_cast<Globals*>(data);
  if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    globals->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  }
  // Version 4 damages in the buffer's own pixels, as the picture's regions are.
  if (std::strcmp(interface, wl_compositor_interface.name) == 0 && version >= 4) {
    globals->compositor =
        static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
  }
  if (std::strcmp(interface, wl_subcompositor_interface.name) == 0) {
    globals->subcompositor = static_cast<wl_subcompositor*>(
        wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
  }
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->seat) {
    globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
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
  std::span<const SDL_Rect> regions() const { return {list.data(), count}; }
  void clear() {
    count = 0;
    all = false;
  }
};

// The title bar of libdecor's cairo plugin, the one Debian ships: all of the frame it draws
// inside the window's geometry, its shadows lying outside.
constexpr int kLibdecorTitleBarHeight = 24;

// The picture goes on a surface of the game's own, placed over SDL's and committed on its
// own: SDL damages the whole of its surface at each frame the compositor shows of it, which
// would make every commit redraw the whole window. SDL's surface gets a black buffer of the
// window's size, committed only when the whole picture is drawn again (a new size, an
// expose), which is also when what libdecor drew around it is applied.
class WaylandBuffers final : public Road {
 public:
  WaylandBuffers(SDL_Window* window, wl_display* display, wl_surface* window_surface);
  ~WaylandBuffers() override;
  WaylandBuffers(const WaylandBuffers&) = delete;
  WaylandBuffers& operator=(const WaylandBuffers&) = delete;

  bool offers_shared_memory() const { return shm_ != nullptr; }

  void resize() override { refit_ = true; }
  Uint32 pixel_format() const override { return SDL_PIXELFORMAT_RGB888; }
  bool draw(const SDL_Surface& picture, std::span<const SDL_Rect> changed,
            bool everything) override;
  bool show() override;
  // Without libdecor's plugin, only a compositor that draws decorations gives any.
  bool lacks_decorations() const override {
    return !libdecor_has_plugin() && !compositor_decorates_;
  }
  // SDL takes libdecor only where the compositor draws no decorations.
  int own_title_bar_height() const override {
    const bool libdecor_draws =
        SDL_GetHintBoolean(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, SDL_TRUE) &&
        libdecor_has_plugin() && !compositor_decorates_;
    return libdecor_draws ? kLibdecorTitleBarHeight : 0;
  }
  std::string lost_connection() const override { return lost_with(0); }
  // What libdecor draws of the frame (anew at each of the compositor's configures, which SDL
  // tells as a change of focus or state, or when libdecor asks, as an expose) waits for SDL's
  // surface to be committed.
  void frame_may_have_changed() override {
    if (!subsurface_ || under_size_.x == 0) return;
    wl_surface_commit(window_surface_);
    wl_display_flush(display_);  // a failure is told by the next frame's
  }
  // The picture is on a surface of its own, which nothing but the game draws.
  bool keeps_picture_through_expose() const override {
    return subsurface_ != nullptr && under_size_.x != 0;
  }
  bool keyboard_taken_by_drag() override {
    wl_display_dispatch_queue_pending(display_, queue_);
    return drags_ && drags_->keyboard_taken_by_drag();
  }

 private:
  struct Buffer {
    wl_buffer* buffer = nullptr;
    void* pixels = nullptr;
    std::size_t bytes = 0;
    SurfacePtr surface;
    bool busy = false;  // the compositor reads it still
    Regions stale;      // what it lacks of the picture
  };
  void release(Buffer& buffer);
  bool make(Buffer& buffer, int width, int height);
  static void on_release(void* data, wl_buffer* buffer);
  // A buffer of this size that the compositor has let go of, or null while it holds them all.
  Buffer* free_buffer(int width, int height);
  // What was lost: by libwayland's own error, or else by the one seen; empty without either.
  std::string lost_with(int seen) const;
  // A buffer of zeros (black) of the given size that is never drawn into; null without memory.
  wl_buffer* black_buffer(int width, int height) const;
  // Commits SDL's surface under the picture, with a black buffer of the picture's size.
  void commit_window_surface();

  SDL_Window* window_;
  wl_display* display_;
  wl_surface* window_surface_;  // SDL's
  wl_event_queue* queue_ = nullptr;
  wl_shm* shm_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  wl_subcompositor* subcompositor_ = nullptr;
  // The picture's own surface over SDL's; SDL's itself where the compositor has none.
  wl_surface* picture_surface_ = nullptr;
  wl_subsurface* subsurface_ = nullptr;
  // Under the picture: the black buffer SDL's surface shows, and the one before it, kept
  // until the compositor has surely taken the newer.
  std::array<wl_buffer*, 2> under_{};
  SDL_Point under_size_{};
  bool compositor_decorates_ = false;
  std::array<Buffer, 3> buffers_{};
  Scaler scaler_;
  SDL_Point size_{};
  bool refit_ = true;
  Buffer* drawn_ = nullptr;
  // What changed in the picture since the compositor was last given it: the damage, however
  // much of the buffer had to be drawn.
  Regions unshown_;
  std::unique_ptr<FrameDrags> drags_;
};

WaylandBuffers::WaylandBuffers(SDL_Window* window, wl_display* display, wl_surface* window_surface)
    : window_(window), display_(display), window_surface_(window_surface) {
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
  compositor_ = globals.compositor;
  subcompositor_ = globals.subcompositor;
  compositor_decorates_ = globals.decorates;
  picture_surface_ = window_surface_;
  if (compositor_ && subcompositor_) {
    picture_surface_ = wl_compositor_create_surface(compositor_);
    subsurface_ =
        wl_subcompositor_get_subsurface(subcompositor_, picture_surface_, window_surface_);
    wl_subsurface_set_desync(subsurface_);
    // The pointer stays SDL's, on its surface beneath.
    wl_region* nowhere = wl_compositor_create_region(compositor_);
    wl_surface_set_input_region(picture_surface_, nowhere);
    wl_region_destroy(nowhere);
  }
  if (globals.seat) {
    drags_ = std::make_unique<FrameDrags>(globals.seat, window_surface_, picture_surface_);
  }
}

WaylandBuffers::~WaylandBuffers() {
  drags_.reset();
  if (subsurface_) wl_subsurface_destroy(subsurface_);
  if (picture_surface_ != window_surface_) wl_surface_destroy(picture_surface_);
  for (Buffer& buffer : buffers_) release(buffer);
  for (wl_buffer* under : under_) {
    if (under) wl_buffer_destroy(under);
  }
  if (subcompositor_) wl_subcompositor_destroy(subcompositor_);
  if (compositor_) wl_compositor_destroy(compositor_);
  if (shm_) wl_shm_destroy(shm_);
  if (queue_) wl_event_queue_destroy(queue_);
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

WaylandBuffers::Buffer* WaylandBuffers::free_buffer(int width, int height) {
  wl_display_dispatch_queue_pending(display_, queue_);
  for (Buffer& buffer : buffers_) {
    if (buffer.busy) continue;
    if (!buffer.surface || buffer.surface->w != width || buffer.surface->h != height) {
      if (!make(buffer, width, height)) fail("showing the frame", "no shared memory for it");
    }
    return &buffer;
  }
  return nullptr;
}

bool WaylandBuffers::draw(const SDL_Surface& picture, std::span<const SDL_Rect> changed,
                          bool everything) {
  // SDL's size is the window's here, and a buffer is made at the window's size.
  SDL_Point size{};
  SDL_GetWindowSize(window_, &size.x, &size.y);
  if (refit_ || everything || size.x != size_.x || size.y != size_.y) {
    size_ = size;
    scaler_.fit(size.x, size.y);
    for (Buffer& buffer : buffers_) buffer.stale = Regions{};
    unshown_ = Regions{};
    refit_ = false;
  }
  for (Buffer& buffer : buffers_) buffer.stale.add(changed);
  unshown_.add(changed);
  drawn_ = free_buffer(size_.x, size_.y);
  if (!drawn_) return false;  // all still with the compositor: what changed waits for a free one
  SDL_Surface& into = *drawn_->surface;
  if (drawn_->stale.all) {
    scaler_.draw_whole(picture, into);
  } else {
    for (const SDL_Rect& region : drawn_->stale.regions()) scaler_.draw(picture, into, region);
  }
  return true;
}

bool WaylandBuffers::show() {
  Buffer& buffer = *drawn_;
  buffer.stale.clear();
  buffer.busy = true;
  wl_surface_attach(picture_surface_, buffer.buffer, 0, 0);
  const bool whole = unshown_.all;
  if (whole) {
    wl_surface_damage_buffer(picture_surface_, 0, 0, size_.x, size_.y);
  } else {
    for (const SDL_Rect& region : unshown_.regions()) {
      const SDL_Rect landed = scaler_.landing(region);
      wl_surface_damage_buffer(picture_surface_, landed.x, landed.y, landed.w, landed.h);
    }
  }
  unshown_.clear();
  if (whole && subsurface_) {
    wl_region* opaque = wl_compositor_create_region(compositor_);
    wl_region_add(opaque, 0, 0, size_.x, size_.y);
    wl_surface_set_opaque_region(picture_surface_, opaque);
    wl_region_destroy(opaque);
  }
  wl_surface_commit(picture_surface_);
  if (whole && subsurface_) commit_window_surface();
  // libwayland keeps no error of its own for a compositor gone while it wrote (EPIPE).
  if (wl_display_flush(display_) < 0 && errno != EAGAIN) throw PlatformError(lost_with(errno));
  return true;
}

std::string WaylandBuffers::lost_with(int seen) const {
  const int kept = wl_display_get_error(display_);
  const int error = kept ? kept : seen;
  if (!error) return {};
  const char* name = std::getenv("WAYLAND_DISPLAY");
  return std::string("lost the connection to the Wayland display ") +
         (name && *name ? name : "wayland-0") + ": " + std::strerror(error);
}

}  // namespace

std::unique_ptr<Road> open_wayland_buffers(SDL_Window* window, UpdateWindow) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return nullptr;
  auto buffers =
      std::make_unique<WaylandBuffers>(window, info.info.wl.display, info.info.wl.surface);
  if (!buffers->offers_shared_memory()) {
    fail("showing the window", "the compositor offers no shared memory");
  }
  return buffers;
}

}  // namespace zerrit
