// The packets two games say to each other, as bytes: the versions first, then the seed, then
// every frame each side's own commands not yet heard and the play's checksum now and then.
// Nothing of the network: the transport hands over bytes and sends what comes back.
//
// Every packet: kPacketMagic, the protocol version, the kind (1 byte each), then its kind's
// fields. Numbers of 4 or 8 bytes are little-endian; a varint is 7 bits a byte, low first, the
// top bit telling that more follow, in as few bytes as it takes.
//   Hello    (1): the rules' version (1 byte), the game's version (1 byte of length, then
//                 that many printable bytes).
//   Welcome  (2): the seed (4 bytes).
//   Refusal  (3): the reason (1 byte), then the refusing game's versions as a Hello has them.
//   Commands (4): the sender's frame (varint); the first frame carried, less the sender's frame
//                 (varint, zigzag: 0, -1, 1, -2, ... as 0, 1, 2, 3, ...); the last frame of the
//                 receiver's commands the sender holds, less the sender's frame, zigzag, plus 1,
//                 or 0 where it holds none (varint); the frames carried (1 byte); how
//                 many of them hold inputs (1 byte); for each of those, in order, its place
//                 among the frames carried (1 byte), its inputs (1 byte, 1 to 64), and each
//                 input: ask * 4 + side * 2 + direction (1 byte) and the input it came from
//                 (varint). Most frames hold none, and take no room.
//   Checksum (5): the frame (4 bytes) and the play's checksum after it (8 bytes).
//   Leaving  (6): 1 + the last frame of the sender's commands, or 0 where it gave none (varint).
// A Hello and a Refusal are what two games of different protocols say to each other, so they
// keep this layout in every protocol to come: a later protocol may add fields after them, which
// this one reads past. Any other packet of another protocol is no packet to this game.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "frame_commands.h"
#include "replay_format.h"

namespace zerrit {

inline constexpr std::uint8_t kPacketMagic = 0x5a;  // 'Z'
// Goes up whenever a packet's layout or meaning changes.
inline constexpr std::uint8_t kProtocolVersion = 1;

// A game's version as a packet carries it: at most kMostVersionLength printable characters.
class GameVersion {
 public:
  GameVersion() = default;
  // Keeps the first kMostVersionLength characters, as a replay does.
  explicit GameVersion(std::string_view text);
  std::string_view text() const { return {characters_.data(), size_}; }
  friend bool operator==(const GameVersion& a, const GameVersion& b) {
    return a.text() == b.text();
  }

 private:
  std::array<char, kMostVersionLength> characters_{};
  std::size_t size_ = 0;
};

// The joiner's first word: what it plays, so that the host can refuse another version.
struct Hello {
  GameVersion game_version{};
  std::uint8_t rules_version = kRulesVersion;
  std::uint8_t protocol_version = kProtocolVersion;  // what the packet was; sent, always this one
  friend bool operator==(const Hello&, const Hello&) = default;
};

// The host's answer to a Hello it takes: both games start from this seed.
struct Welcome {
  std::uint32_t seed = 0;
  friend bool operator==(const Welcome&, const Welcome&) = default;
};

// The host's answer to a Hello it does not take, with its own versions for the joiner's line.
struct Refusal {
  enum class Reason : std::uint8_t { two_players = 1, versions_differ = 2 };
  Reason reason = Reason::two_players;
  GameVersion game_version{};
  std::uint8_t rules_version = kRulesVersion;
  std::uint8_t protocol_version = kProtocolVersion;  // as in a Hello
  friend bool operator==(const Refusal&, const Refusal&) = default;
};

// Frames of the sender's own commands one packet carries: every frame the other has not
// acknowledged, up to these. A packet of the most of both is kMostPacketBytes, sent by ENet
// at its default MTU of 1400 in one datagram (it splits a packet past 1372 bytes, 1368 with
// its checksum, and a split unreliable packet is lost with any of its pieces). Beyond them, the
// packets that follow carry the rest as the acknowledgements come; a frame of
// FrameCommands::kMostInputs always fits. Play mostly sends far less: ten frames unacknowledged,
// two of them with a key's press, are 18 bytes ten minutes into a game.
inline constexpr std::size_t kMostCarriedFrames = 64;
inline constexpr std::size_t kMostCarriedInputs = 128;
// An input's source: keys are small numbers, controllers from 1000 on; the play keeps an int.
inline constexpr InputSource kMostInputSource = 0x7fffffff;

// Whether an input can travel: only what steers the shared game (paddles, a new game, the
// pause), from a side and a direction there are.
bool travels(const PlayInput& input);

// The unreliable word of every frame: the sender's own commands of frames first to
// first + frames() - 1, what it holds of the receiver's, and where it is.
class Commands {
 public:
  // The last frame of the receiver's commands the sender holds, every one before it too.
  std::optional<std::uint32_t> ack_through;
  std::uint32_t sender_frame = 0;  // the frames the sender has stepped, to keep time by
  std::uint32_t first = 0;

  // Adds the commands of frame first + frames(). False, adding nothing, where the packet has
  // no room for them, where one of them does not travel, or past the last frame there is.
  bool add(const FrameCommands& commands);
  std::size_t frames() const { return frames_; }
  // The inputs of frame first + index, index below frames().
  std::span<const PlayInput> inputs_of(std::size_t index) const {
    return {inputs_.data() + starts_[index], inputs_.data() + starts_[index + 1]};
  }
  FrameCommands commands_of(std::size_t index) const;

  friend bool operator==(const Commands& a, const Commands& b);

 private:
  friend class PacketReader;  // which fills a decoded one in place

  std::size_t frames_ = 0;
  // Where each frame's inputs start in `inputs_`, and where the last one's end.
  std::array<std::uint16_t, kMostCarriedFrames + 1> starts_{};
  std::array<PlayInput, kMostCarriedInputs> inputs_{};
};

// The reliable word of every kChecksumEvery confirmed frames: the play's checksum after `frame`.
struct Checksum {
  std::uint32_t frame = 0;
  std::uint64_t checksum = 0;
  friend bool operator==(const Checksum&, const Checksum&) = default;
};

// The reliable last word of a side that ends its game: the last frame of its commands, after
// which both end the game played together.
struct Leaving {
  std::optional<std::uint32_t> last_frame;  // none where it gave no commands
  friend bool operator==(const Leaving&, const Leaving&) = default;
};

using Message = std::variant<Hello, Welcome, Refusal, Commands, Checksum, Leaving>;

// The largest packet: a Commands of every frame and input, each number at its longest.
inline constexpr std::size_t kMostPacketBytes =
    3 + 3 * 5 + 2 + kMostCarriedFrames * 2 + kMostCarriedInputs * (1 + 5);

// A packet's bytes, in room of its own: made for each packet without the heap.
struct PacketBytes {
  std::array<std::uint8_t, kMostPacketBytes> bytes;
  std::size_t size = 0;
  const std::uint8_t* data() const { return bytes.data(); }
};

// The message's packet. False, with `into` empty, for a message no packet of this protocol
// says: a Commands past its bounds or holding an input that does not travel, or a Hello or a
// Refusal of another protocol.
bool encode(const Message& message, PacketBytes& into);

// The message a packet holds, every byte checked before it is taken: nothing where the bytes
// are not exactly one packet of this protocol (nothing missing, nothing after it, every count,
// ask and frame within its bounds), or a Hello or Refusal of another protocol, whose versions
// are still read.
std::optional<Message> decode(const std::uint8_t* data, std::size_t size);

}  // namespace zerrit
