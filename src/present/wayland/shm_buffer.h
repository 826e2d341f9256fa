// A buffer of shared memory that the compositor shows: pixels in XRGB8888 (the picture's
// RGB888 in memory), in a file of their own whose new bytes are zeros, which are black.
#pragma once

#include <wayland-client.h>

#include <cstddef>

namespace zerrit {

class ShmBuffer {
 public:
  ShmBuffer() = default;
  // A buffer of width × height pixels in a file named `name` (as /proc shows it). Drawn: mapped
  // here as well, for the game to draw into; else black as it stays, taking no memory. Empty
  // where the system has no memory for it.
  ShmBuffer(wl_shm* shm, const char* name, int width, int height, bool drawn);
  ~ShmBuffer();
  ShmBuffer(ShmBuffer&& other) noexcept;
  ShmBuffer& operator=(ShmBuffer&& other) noexcept;

  explicit operator bool() const { return buffer_ != nullptr; }
  wl_buffer* buffer() const { return buffer_; }
  // The pixels of a drawn buffer, row after row; null for a black one.
  void* pixels() const { return pixels_; }
  int pitch() const { return pitch_; }

 private:
  wl_buffer* buffer_ = nullptr;
  void* pixels_ = nullptr;
  std::size_t bytes_ = 0;
  int pitch_ = 0;
};

}  // namespace zerrit
