// Reads arbitrary bytes as a replay and plays what it accepts: a damaged or hostile file is
// refused by a ReplayError, never by a crash, a sanitizer report or a hang.
#include <cstddef>
#include <cstdint>

#include "replay_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zerrit::MemorySource source(data, size);
  try {
    zerrit::ReplayReader reader(source);
    zerrit::check_replay(reader);
  } catch (const zerrit::ReplayError&) {
  }
  return 0;
}
