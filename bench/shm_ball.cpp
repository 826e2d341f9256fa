// The least a Wayland client can do to show a moving ball: the yardstick the game's Wayland
// road is measured against. A 1280 x 720 window of shared memory, one pair of buffers, a 40 px
// white ball on black, committed 120 times a second to absolute deadlines with only the ball's
// old and new places damaged. No SDL, no frame callbacks.
//     shm_ball               the ball moving, until the compositor closes the window
//     shm_ball --still       one frame, then nothing committed again
// Two more, to tell what costs a compositor more in the game's case than in this one:
//     --paddle               a 10 x 100 rectangle at the right edge follows the ball
//     --subsurface           the ball on a desynchronised sub-surface over a black window,
//                            as the game's Wayland road puts its picture
#include <poll.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "freed_by.h"
#include "xdg-shell-client-protocol.h"

namespace {

using zerrit::FreedBy;
using DisplayPtr = std::unique_ptr<wl_display, FreedBy<wl_display_disconnect>>;
using RegistryPtr = std::unique_ptr<wl_registry, FreedBy<wl_registry_destroy>>;
using CompositorPtr = std::unique_ptr<wl_compositor, FreedBy<wl_compositor_destroy>>;
using ShmPtr = std::unique_ptr<wl_shm, FreedBy<wl_shm_destroy>>;
using WmBasePtr = std::unique_ptr<xdg_wm_base, FreedBy<xdg_wm_base_destroy>>;
using SurfacePtr = std::unique_ptr<wl_surface, FreedBy<wl_surface_destroy>>;
using XdgSurfacePtr = std::unique_ptr<xdg_surface, FreedBy<xdg_surface_destroy>>;
using ToplevelPtr = std::unique_ptr<xdg_toplevel, FreedBy<xdg_toplevel_destroy>>;
using PoolPtr = std::unique_ptr<wl_shm_pool, FreedBy<wl_shm_pool_destroy>>;
using BufferPtr = std::unique_ptr<wl_buffer, FreedBy<wl_buffer_destroy>>;
using SubcompositorPtr = std::unique_ptr<wl_subcompositor, FreedBy<wl_subcompositor_destroy>>;
using SubsurfacePtr = std::unique_ptr<wl_subsurface, FreedBy<wl_subsurface_destroy>>;
using RegionPtr = std::unique_ptr<wl_region, FreedBy<wl_region_destroy>>;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kPitch = kWidth * 4;
constexpr std::size_t kBufferBytes = static_cast<std::size_t>(kPitch) * kHeight;
constexpr int kBall = 40;
constexpr int kPaddleWidth = 10, kPaddleHeight = 100;
constexpr long kPeriodNs = 1'000'000'000L / 120;

struct Globals {
  CompositorPtr compositor;
  ShmPtr shm;
  WmBasePtr wm_base;
  SubcompositorPtr subcompositor;
};

void on_ping(void*, xdg_wm_base* wm_base, uint32_t serial) {
  xdg_wm_base_pong(wm_base, serial);
}
constexpr xdg_wm_base_listener kWmBaseListener{on_ping};

void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface,
               uint32_t version) {
  auto& globals = *static_cast<Globals*>(data);
  // Version 4 has damage in the buffer's own pixels.
  if (std::strcmp(interface, wl_compositor_interface.name) == 0 && version >= 4) {
    globals.compositor.reset(
        static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4)));
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    globals.shm.reset(static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1)));
  } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
    globals.wm_base.reset(
        static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1)));
    xdg_wm_base_add_listener(globals.wm_base.get(), &kWmBaseListener, nullptr);
  } else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0) {
    globals.subcompositor.reset(static_cast<wl_subcompositor*>(
        wl_registry_bind(registry, name, &wl_subcompositor_interface, 1)));
  }
}
void on_global_remove(void*, wl_registry*, uint32_t) {}
constexpr wl_registry_listener kRegistryListener{on_global, on_global_remove};

struct Window {
  bool configured = false;
  bool closed = false;
};

void on_configure(void* data, xdg_surface* surface, uint32_t serial) {
  xdg_surface_ack_configure(surface, serial);
  static_cast<Window*>(data)->configured = true;
}
constexpr xdg_surface_listener kSurfaceListener{on_configure};

// The window keeps its size whatever the compositor suggests.
void on_toplevel_configure(void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {}
void on_close(void* data, xdg_toplevel*) {
  static_cast<Window*>(data)->closed = true;
}
// Bound at version 1: the later events never come.
constexpr xdg_toplevel_listener kToplevelListener{on_toplevel_configure, on_close, nullptr,
                                                  nullptr};

struct Rect {
  int x, y, w, h;
};

struct Buffer {
  BufferPtr buffer;
  std::uint32_t* pixels = nullptr;
  bool busy = false;  // the compositor may read it still
  Rect ball{};        // where it has the ball; nothing there before its first frame
  Rect paddle{};
};

void on_release(void* data, wl_buffer*) {
  static_cast<Buffer*>(data)->busy = false;
}
constexpr wl_buffer_listener kBufferListener{on_release};

void fill(Buffer& buffer, const Rect& rect, std::uint32_t colour) {
  for (int y = rect.y; y < rect.y + rect.h; ++y) {
    for (int x = rect.x; x < rect.x + rect.w; ++x) buffer.pixels[y * kWidth + x] = colour;
  }
}

void damage(wl_surface* surface, const Rect& rect) {
  if (rect.w > 0) wl_surface_damage_buffer(surface, rect.x, rect.y, rect.w, rect.h);
}

void draw_ball(Buffer& buffer, int left, int top) {
  fill(buffer, buffer.ball, 0);
  constexpr int kRadius = kBall / 2;
  for (int y = 0; y < kBall; ++y) {
    for (int x = 0; x < kBall; ++x) {
      const int dx = 2 * x + 1 - kBall, dy = 2 * y + 1 - kBall;
      if (dx * dx + dy * dy <= 4 * kRadius * kRadius) {
        buffer.pixels[(top + y) * kWidth + left + x] = 0xffffff;
      }
    }
  }
  buffer.ball = {left, top, kBall, kBall};
}

// Reads what the compositor has sent without waiting for more.
bool read_waiting_events(wl_display* display) {
  while (wl_display_prepare_read(display) != 0) {
    if (wl_display_dispatch_pending(display) < 0) return false;
  }
  if (wl_display_flush(display) < 0 && errno != EAGAIN) {
    wl_display_cancel_read(display);
    return false;
  }
  pollfd waiting{wl_display_get_fd(display), POLLIN, 0};
  if (poll(&waiting, 1, 0) > 0) {
    if (wl_display_read_events(display) < 0) return false;
  } else {
    wl_display_cancel_read(display);
  }
  return wl_display_dispatch_pending(display) >= 0;
}

int fail(const char* what) {
  std::fprintf(stderr, "shm_ball: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  bool still = false, paddle = false, subsurface = false;
  for (int at = 1; at < argc; ++at) {
    still |= std::strcmp(argv[at], "--still") == 0;
    paddle |= std::strcmp(argv[at], "--paddle") == 0;
    subsurface |= std::strcmp(argv[at], "--subsurface") == 0;
  }
  const DisplayPtr display{wl_display_connect(nullptr)};
  if (!display) return fail("cannot connect to the Wayland display");
  Globals globals;
  const RegistryPtr registry{wl_display_get_registry(display.get())};
  wl_registry_add_listener(registry.get(), &kRegistryListener, &globals);
  if (wl_display_roundtrip(display.get()) < 0) return fail("the display went away");
  if (!globals.compositor || !globals.shm || !globals.wm_base) {
    return fail("the compositor lacks wl_compositor 4, wl_shm or xdg_wm_base");
  }
  if (subsurface && !globals.subcompositor) return fail("the compositor has no sub-surfaces");

  Window window;
  const SurfacePtr surface{wl_compositor_create_surface(globals.compositor.get())};
  const XdgSurfacePtr xdg{xdg_wm_base_get_xdg_surface(globals.wm_base.get(), surface.get())};
  xdg_surface_add_listener(xdg.get(), &kSurfaceListener, &window);
  const ToplevelPtr toplevel{xdg_surface_get_toplevel(xdg.get())};
  xdg_toplevel_add_listener(toplevel.get(), &kToplevelListener, &window);
  xdg_toplevel_set_title(toplevel.get(), "shm ball");
  xdg_toplevel_set_app_id(toplevel.get(), "org.zerrit.ShmBall");
  xdg_toplevel_set_min_size(toplevel.get(), kWidth, kHeight);
  xdg_toplevel_set_max_size(toplevel.get(), kWidth, kHeight);
  wl_surface_commit(surface.get());
  while (!window.configured) {
    if (wl_display_dispatch(display.get()) < 0) return fail("the display went away");
  }

  // Both buffers in one file, whose new bytes are zeros: black; a third, never drawn, for the
  // window under a sub-surface.
  constexpr std::size_t kFileBytes = 3 * kBufferBytes;
  const int fd = memfd_create("shm-ball", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(kFileBytes)) != 0) {
    return fail("no shared memory");
  }
  void* memory = mmap(nullptr, kFileBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) return fail("cannot map the shared memory");
  const std::unique_ptr<void, FreedBy<[](void* at) { munmap(at, kFileBytes); }>> mapped{memory};
  std::array<Buffer, 2> buffers;
  BufferPtr black;
  {
    const PoolPtr pool{wl_shm_create_pool(globals.shm.get(), fd, static_cast<int32_t>(kFileBytes))};
    close(fd);
    black.reset(wl_shm_pool_create_buffer(pool.get(), static_cast<int32_t>(2 * kBufferBytes),
                                          kWidth, kHeight, kPitch, WL_SHM_FORMAT_XRGB8888));
    for (std::size_t at = 0; at < buffers.size(); ++at) {
      Buffer& buffer = buffers[at];
      buffer.buffer.reset(wl_shm_pool_create_buffer(pool.get(),
                                                    static_cast<int32_t>(at * kBufferBytes), kWidth,
                                                    kHeight, kPitch, WL_SHM_FORMAT_XRGB8888));
      wl_buffer_add_listener(buffer.buffer.get(), &kBufferListener, &buffer);
      buffer.pixels =
          reinterpret_cast<std::uint32_t*>(static_cast<char*>(memory) + at * kBufferBytes);
    }
  }

  // Where the ball goes: the window's surface, or one of its own over it.
  SurfacePtr own;
  SubsurfacePtr placed;
  wl_surface* ball_surface = surface.get();
  if (subsurface) {
    own.reset(wl_compositor_create_surface(globals.compositor.get()));
    placed.reset(
        wl_subcompositor_get_subsurface(globals.subcompositor.get(), own.get(), surface.get()));
    wl_subsurface_set_desync(placed.get());
    const RegionPtr opaque{wl_compositor_create_region(globals.compositor.get())};
    wl_region_add(opaque.get(), 0, 0, kWidth, kHeight);
    wl_surface_set_opaque_region(own.get(), opaque.get());
    ball_surface = own.get();
  }

  int x = 100, y = 100, vx = 5, vy = 3;
  auto draw = [&](Buffer& buffer) {
    draw_ball(buffer, x, y);
    if (!paddle) return;
    fill(buffer, buffer.paddle, 0);
    buffer.paddle = {kWidth - kPaddleWidth, std::min(y, kHeight - kPaddleHeight), kPaddleWidth,
                     kPaddleHeight};
    fill(buffer, buffer.paddle, 0xff0000);
  };
  Buffer* shown = &buffers[0];
  draw(*shown);
  shown->busy = true;
  wl_surface_attach(ball_surface, shown->buffer.get(), 0, 0);
  wl_surface_damage_buffer(ball_surface, 0, 0, kWidth, kHeight);
  wl_surface_commit(ball_surface);
  if (subsurface) {
    wl_surface_attach(surface.get(), black.get(), 0, 0);
    wl_surface_damage_buffer(surface.get(), 0, 0, kWidth, kHeight);
    wl_surface_commit(surface.get());
  }
  if (still) {
    while (!window.closed) {
      if (wl_display_dispatch(display.get()) < 0) return fail("the display went away");
    }
    return 0;
  }

  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  while (!window.closed) {
    deadline.tv_nsec += kPeriodNs;
    if (deadline.tv_nsec >= 1'000'000'000L) {
      deadline.tv_nsec -= 1'000'000'000L;
      ++deadline.tv_sec;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
    if (!read_waiting_events(display.get())) return fail("the display went away");
    if (x + vx < 0 || x + vx + kBall > kWidth) vx = -vx;
    if (y + vy < 0 || y + vy + kBall > kHeight) vy = -vy;
    x += vx;
    y += vy;
    Buffer& next = shown == &buffers[0] ? buffers[1] : buffers[0];
    if (next.busy) continue;  // the compositor holds both: the ball moves on unseen
    const Buffer& old = *shown;
    draw(next);
    next.busy = true;
    wl_surface_attach(ball_surface, next.buffer.get(), 0, 0);
    for (const Rect& place : {old.ball, next.ball, old.paddle, next.paddle}) {
      damage(ball_surface, place);
    }
    wl_surface_commit(ball_surface);
    if (wl_display_flush(display.get()) < 0 && errno != EAGAIN)
      return fail("the display went away");
    shown = &next;
  }
  return 0;
}
