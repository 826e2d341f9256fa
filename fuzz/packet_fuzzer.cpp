// Reads arbitrary bytes as a packet from the other player: what is no packet of this protocol
// is refused, never read past its end, and what is one says exactly its bytes again, so that no
// two packets read as the same message and nothing is taken that the sender did not say.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <variant>

#include "protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<zerrit::Message> message = zerrit::decode(data, size);
  if (!message) return 0;
  if (const auto* commands = std::get_if<zerrit::Commands>(&*message)) {
    for (std::size_t i = 0; i < commands->frames(); ++i) {
      for (const zerrit::PlayInput& input : commands->inputs_of(i)) {
        if (!zerrit::travels(input)) __builtin_trap();
      }
    }
  }
  zerrit::PacketBytes again;
  const bool encoded = zerrit::encode(*message, again);
  // Another protocol's Hello or Refusal is read for its versions, and never said by this one.
  if (data[1] != zerrit::kProtocolVersion) {
    if (encoded) __builtin_trap();
    return 0;
  }
  if (!encoded || again.size != size || std::memcmp(again.data(), data, size) != 0) {
    __builtin_trap();
  }
  return 0;
}
