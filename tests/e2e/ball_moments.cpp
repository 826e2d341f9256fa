// Watches the window and prints a line for every picture that shows the first ball somewhere
// new: when it was first seen (CLOCK_MONOTONIC seconds, the clock of Python's time.monotonic)
// and the edges of the white pixels in the field, "seconds left right top bottom". It reads the
// window through shared memory about every millisecond, so that each moment is known to about
// that; runs until SIGTERM.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

volatile std::sig_atomic_t stopping = 0;

constexpr int kFieldTop = 100;

double now() {
  timespec at{};
  clock_gettime(CLOCK_MONOTONIC, &at);
  return static_cast<double>(at.tv_sec) + static_cast<double>(at.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ball_moments WINDOW_ID\n");
    return 2;
  }
  std::signal(SIGTERM, [](int) { stopping = 1; });
  Display* display = XOpenDisplay(nullptr);
  if (!display || !XShmQueryExtension(display)) return 1;
  const Window window = std::strtoul(argv[1], nullptr, 0);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes)) return 1;
  XShmSegmentInfo segment{};
  XImage* image = XShmCreateImage(display, attributes.visual, attributes.depth, ZPixmap, nullptr,
                                  &segment, attributes.width, attributes.height);
  if (!image || image->bits_per_pixel != 32) return 1;
  segment.shmid = shmget(IPC_PRIVATE, image->bytes_per_line * image->height, IPC_CREAT | 0600);
  segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
  shmctl(segment.shmid, IPC_RMID, nullptr);  // freed once both sides have let go
  if (!XShmAttach(display, &segment)) return 1;
  const timespec pause{0, 1'000'000};
  int last[4] = {-1, -1, -1, -1};
  double last_seen = now();
  while (!stopping) {
    const double before = now();
    if (!XShmGetImage(display, window, image, 0, 0, AllPlanes)) break;  // the window is gone
    const double seen = (before + now()) / 2;
    int left = -1, right = -1, top = -1, bottom = -1;
    for (int y = kFieldTop; y < image->height; ++y) {
      const auto* row =
          reinterpret_cast<const std::uint32_t*>(image->data + y * image->bytes_per_line);
      for (int x = 0; x < image->width; ++x) {
        if ((row[x] & 0xFFFFFF) != 0xFFFFFF) continue;
        if (left < 0 || x < left) left = x;
        if (x > right) right = x;
        if (top < 0) top = y;
        bottom = y;
      }
    }
    const int edges[4] = {left, right, top, bottom};
    if (left >= 0 && !std::equal(edges, edges + 4, last)) {
      // Shown some time after the last look that did not see it, and before this one.
      std::printf("%.6f %d %d %d %d\n", (last_seen + seen) / 2, left, right, top, bottom);
      std::copy(edges, edges + 4, last);
    }
    last_seen = seen;
    nanosleep(&pause, nullptr);
  }
  XShmDetach(display, &segment);
  XDestroyImage(image);
  shmdt(segment.shmaddr);
  XCloseDisplay(display);
  return 0;
}
