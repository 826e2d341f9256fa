// Reads arbitrary bytes as a replay and plays what it accepts: a damaged or hostile file is
// refused by a ReplayError, never by a crash, a sanitizer report or a hang.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "replay_format.h"

namespace {

class Bytes final : public zerrit::ByteSource {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), left_(size) {}
  std::size_t read(std::uint8_t* into, std::size_t size) override {
    const std::size_t count = std::min(size, left_);
    if (count > 0) std::memcpy(into, data_, count);
    data_ += count;
    left_ -= count;
    return count;
  }

 private:
  const std::uint8_t* data_;
  std::size_t left_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes source(data, size);
  try {
    zerrit::ReplayReader reader(source);
    zerrit::check_replay(reader);
  } catch (const zerrit::ReplayError&) {
  }
  return 0;
}
