#include "shm_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <utility>

namespace zerrit {

ShmBuffer::ShmBuffer(wl_shm* shm, const char* name, int width, int height, bool drawn) {
  const int pitch = width * 4;
  const std::size_t bytes = static_cast<std::size_t>(pitch) * height;
  const int fd = memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) return;
  // Only a drawn buffer's pages are ever touched, and so take memory.
  bool ready = ftruncate(fd, static_cast<off_t>(bytes)) == 0;
  if (ready && drawn) {
    void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ready = pixels && pixels != MAP_FAILED;
    if (ready) pixels_ = pixels;
  }
  if (ready) {
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(bytes));
    buffer_ = wl_shm_pool_create_buffer(pool, 0, width, height, pitch, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    bytes_ = bytes;
    pitch_ = pitch;
  }
  close(fd);
}

ShmBuffer::~ShmBuffer() {
  if (buffer_) wl_buffer_destroy(buffer_);
  if (pixels_) munmap(pixels_, bytes_);
}

ShmBuffer::ShmBuffer(ShmBuffer&& other) noexcept
    : buffer_(std::exchange(other.buffer_, nullptr)),
      pixels_(std::exchange(other.pixels_, nullptr)),
      bytes_(std::exchange(other.bytes_, 0)),
      pitch_(std::exchange(other.pitch_, 0)) {}

ShmBuffer& ShmBuffer::operator=(ShmBuffer&& other) noexcept {
  ShmBuffer gone(std::move(other));
  std::swap(buffer_, gone.buffer_);
  std::swap(pixels_, gone.pixels_);
  std::swap(bytes_, gone.bytes_);
  std::swap(pitch_, gone.pitch_);
  return *this;
}

}  // namespace zerrit
