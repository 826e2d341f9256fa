#include "protocol.h"

#include <algorithm>
#include <limits>

namespace zerrit {
namespace {

enum class Kind : std::uint8_t {
  hello = 1,
  welcome = 2,
  refusal = 3,
  commands = 4,
  checksum = 5,
  leaving = 6
};

constexpr std::uint64_t kLastFrame = std::numeric_limits<std::uint32_t>::max();
// Every varint of a packet holds at most 35 bits: a frame, a difference of two, or a source.
constexpr int kMostVarintBytes = 5;

bool printable(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}

// Frames near one another as small numbers, either way.
std::uint64_t zigzag(std::int64_t difference) {
  return (static_cast<std::uint64_t>(difference) << 1) ^
         static_cast<std::uint64_t>(difference >> 63);
}
std::int64_t unzigzag(std::uint64_t value) {
  return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}

std::uint8_t packed(const PlayInput& input) {
  return static_cast<std::uint8_t>(static_cast<int>(input.ask) * 4 +
                                   static_cast<int>(input.side) * 2 +
                                   static_cast<int>(input.direction));
}

class PacketWriter {
 public:
  explicit PacketWriter(PacketBytes& into) : out_(into) { out_.size = 0; }

  void byte(std::uint8_t value) {
    if (out_.size == out_.bytes.size()) {
      overflowed_ = true;
      return;
    }
    out_.bytes[out_.size++] = value;
  }
  void fixed(std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) byte(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  void varint(std::uint64_t value) {
    do {
      const auto low = static_cast<std::uint8_t>(value & 0x7f);
      value >>= 7;
      byte(value ? low | 0x80 : low);
    } while (value);
  }
  void header(Kind kind) {
    byte(kPacketMagic);
    byte(kProtocolVersion);
    byte(static_cast<std::uint8_t>(kind));
  }
  void versions(std::uint8_t rules_version, const GameVersion& game_version) {
    byte(rules_version);
    byte(static_cast<std::uint8_t>(game_version.text().size()));
    for (const char c : game_version.text()) byte(static_cast<std::uint8_t>(c));
  }
  bool done() {
    if (overflowed_) out_.size = 0;
    return !overflowed_;
  }

 private:
  PacketBytes& out_;
  bool overflowed_ = false;
};

}  // namespace

// Reads a packet's bytes in order. A read past the end gives 0 and marks the packet short, so
// that one check after the reads refuses it; counts are checked as they are read, before
// anything is read by them.
class PacketReader {
 public:
  PacketReader(const std::uint8_t* data, std::size_t size) : at_(data), end_(data + size) {}

  std::uint8_t byte() {
    if (at_ == end_) {
      failed_ = true;
      return 0;
    }
    return *at_++;
  }
  std::uint64_t fixed(int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(byte()) << (8 * i);
    return value;
  }
  // Refused where longer than kMostVarintBytes or than its value needs.
  std::uint64_t varint() {
    std::uint64_t value = 0;
    for (int i = 0; i < kMostVarintBytes; ++i) {
      const std::uint8_t b = byte();
      value |= static_cast<std::uint64_t>(b & 0x7f) << (7 * i);
      if (!(b & 0x80)) {
        if (i > 0 && b == 0) failed_ = true;
        return value;
      }
    }
    failed_ = true;
    return 0;
  }
  // A frame told as its difference to `from`: refused outside the frames there are.
  std::uint32_t frame_from(std::uint32_t from, std::uint64_t zigzagged) {
    const std::int64_t frame = static_cast<std::int64_t>(from) + unzigzag(zigzagged);
    if (frame < 0 || frame > static_cast<std::int64_t>(kLastFrame)) failed_ = true;
    return static_cast<std::uint32_t>(frame);
  }
  void fail() { failed_ = true; }
  bool failed() const { return failed_; }
  bool at_end() const { return at_ == end_; }

  // A Hello's versions and a Refusal's.
  void versions(std::uint8_t& rules_version, GameVersion& game_version) {
    rules_version = byte();
    const std::uint8_t length = byte();
    if (length > kMostVersionLength || static_cast<std::size_t>(end_ - at_) < length) {
      failed_ = true;
      return;
    }
    const std::string_view text(reinterpret_cast<const char*>(at_), length);
    at_ += length;
    if (!printable(text)) failed_ = true;
    game_version = GameVersion(text);
  }

  void commands(Commands& into) {
    const std::uint64_t sender_frame = varint();
    if (sender_frame > kLastFrame) failed_ = true;
    into.sender_frame = static_cast<std::uint32_t>(sender_frame);
    into.first = frame_from(into.sender_frame, varint());
    if (const std::uint64_t acknowledged = varint(); acknowledged != 0) {
      into.ack_through = frame_from(into.sender_frame, acknowledged - 1);
    }
    const std::size_t frames = byte();
    const std::size_t with_inputs = byte();
    if (failed_ || frames > kMostCarriedFrames || with_inputs > frames ||
        (frames > 0 && into.first + (frames - 1) > kLastFrame)) {
      failed_ = true;
      return;
    }
    into.frames_ = frames;
    std::size_t next_frame = 0;  // the frames before it have their start
    std::size_t inputs = 0;
    for (std::size_t entry = 0; entry < with_inputs; ++entry) {
      const std::size_t place = byte();
      const std::size_t count = byte();
      if (failed_ || place < next_frame || place >= frames || count == 0 ||
          count > FrameCommands::kMostInputs || inputs + count > kMostCarriedInputs) {
        failed_ = true;
        return;
      }
      while (next_frame <= place) into.starts_[next_frame++] = static_cast<std::uint16_t>(inputs);
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t ask_side_direction = byte();
        const std::uint64_t by = varint();
        if (failed_ || ask_side_direction / 4 > static_cast<int>(PlayInput::Ask::pause_key) ||
            by > static_cast<std::uint64_t>(kMostInputSource)) {
          failed_ = true;
          return;
        }
        into.inputs_[inputs++] = {.ask = static_cast<PlayInput::Ask>(ask_side_direction / 4),
                                  .side = static_cast<Side>(ask_side_direction / 2 % 2),
                                  .direction = static_cast<Direction>(ask_side_direction % 2),
                                  .by = static_cast<InputSource>(by)};
      }
    }
    while (next_frame <= frames) into.starts_[next_frame++] = static_cast<std::uint16_t>(inputs);
  }

 private:
  const std::uint8_t* at_;
  const std::uint8_t* end_;
  bool failed_ = false;
};

GameVersion::GameVersion(std::string_view text) {
  size_ = std::min(text.size(), characters_.size());
  std::copy_n(text.begin(), size_, characters_.begin());
}

bool travels(const PlayInput& input) {
  using Ask = PlayInput::Ask;
  return (input.ask == Ask::press || input.ask == Ask::release || input.ask == Ask::new_game ||
          input.ask == Ask::pause_key) &&
         (input.side == Side::blue || input.side == Side::red) &&
         (input.direction == Direction::up || input.direction == Direction::down) &&
         input.by >= 0 && input.by <= kMostInputSource;
}

bool Commands::add(const FrameCommands& commands) {
  const std::size_t inputs = starts_[frames_];
  if (frames_ == kMostCarriedFrames || inputs + commands.count > kMostCarriedInputs ||
      first + static_cast<std::uint64_t>(frames_) > kLastFrame ||
      !std::all_of(commands.begin(), commands.end(), travels)) {
    return false;
  }
  std::copy(commands.begin(), commands.end(), inputs_.begin() + inputs);
  starts_[++frames_] = static_cast<std::uint16_t>(inputs + commands.count);
  return true;
}

FrameCommands Commands::commands_of(std::size_t index) const {
  FrameCommands commands;
  for (const PlayInput& input : inputs_of(index)) commands.add(input);
  return commands;
}

bool operator==(const Commands& a, const Commands& b) {
  if (a.ack_through != b.ack_through || a.sender_frame != b.sender_frame || a.first != b.first ||
      a.frames_ != b.frames_) {
    return false;
  }
  for (std::size_t i = 0; i < a.frames_; ++i) {
    const std::span<const PlayInput> of_a = a.inputs_of(i), of_b = b.inputs_of(i);
    if (!std::equal(of_a.begin(), of_a.end(), of_b.begin(), of_b.end())) return false;
  }
  return true;
}

bool encode(const Message& message, PacketBytes& into) {
  PacketWriter out(into);
  struct Encoder {
    PacketWriter& out;
    bool operator()(const Hello& hello) {
      if (hello.protocol_version != kProtocolVersion || !printable(hello.game_version.text())) {
        return false;
      }
      out.header(Kind::hello);
      out.versions(hello.rules_version, hello.game_version);
      return true;
    }
    bool operator()(const Welcome& welcome) {
      out.header(Kind::welcome);
      out.fixed(welcome.seed, 4);
      return true;
    }
    bool operator()(const Refusal& refusal) {
      if (refusal.protocol_version != kProtocolVersion || !printable(refusal.game_version.text()) ||
          (refusal.reason != Refusal::Reason::two_players &&
           refusal.reason != Refusal::Reason::versions_differ)) {
        return false;
      }
      out.header(Kind::refusal);
      out.byte(static_cast<std::uint8_t>(refusal.reason));
      out.versions(refusal.rules_version, refusal.game_version);
      return true;
    }
    bool operator()(const Commands& commands) {
      // `first` may have moved since the frames were added.
      if (commands.frames() > 0 && commands.first + (commands.frames() - 1) > kLastFrame) {
        return false;
      }
      out.header(Kind::commands);
      out.varint(commands.sender_frame);
      const std::int64_t from = commands.sender_frame;
      out.varint(zigzag(static_cast<std::int64_t>(commands.first) - from));
      out.varint(commands.ack_through ? zigzag(*commands.ack_through - from) + 1 : 0);
      out.byte(static_cast<std::uint8_t>(commands.frames()));
      std::size_t with_inputs = 0;
      for (std::size_t i = 0; i < commands.frames(); ++i) {
        if (!commands.inputs_of(i).empty()) ++with_inputs;
      }
      out.byte(static_cast<std::uint8_t>(with_inputs));
      for (std::size_t i = 0; i < commands.frames(); ++i) {
        const std::span<const PlayInput> inputs = commands.inputs_of(i);
        if (inputs.empty()) continue;
        out.byte(static_cast<std::uint8_t>(i));
        out.byte(static_cast<std::uint8_t>(inputs.size()));
        for (const PlayInput& input : inputs) {
          out.byte(packed(input));
          out.varint(static_cast<std::uint64_t>(input.by));
        }
      }
      return true;
    }
    bool operator()(const Checksum& checksum) {
      out.header(Kind::checksum);
      out.fixed(checksum.frame, 4);
      out.fixed(checksum.checksum, 8);
      return true;
    }
    bool operator()(const Leaving& leaving) {
      out.header(Kind::leaving);
      out.varint(leaving.last_frame ? std::uint64_t{*leaving.last_frame} + 1 : 0);
      return true;
    }
  };
  if (!std::visit(Encoder{out}, message)) {
    into.size = 0;
    return false;
  }
  return out.done();
}

std::optional<Message> decode(const std::uint8_t* data, std::size_t size) {
  if (size < 3 || data[0] != kPacketMagic) return std::nullopt;
  const std::uint8_t protocol_version = data[1];
  const auto kind = static_cast<Kind>(data[2]);
  const bool this_protocol = protocol_version == kProtocolVersion;
  if (!this_protocol && kind != Kind::hello && kind != Kind::refusal) return std::nullopt;
  PacketReader in(data + 3, size - 3);
  std::optional<Message> message;
  switch (kind) {
    case Kind::hello: {
      Hello hello{.protocol_version = protocol_version};
      in.versions(hello.rules_version, hello.game_version);
      message = hello;
      break;
    }
    case Kind::welcome:
      message = Welcome{.seed = static_cast<std::uint32_t>(in.fixed(4))};
      break;
    case Kind::refusal: {
      Refusal refusal{.protocol_version = protocol_version};
      const std::uint8_t reason = in.byte();
      if (reason != static_cast<std::uint8_t>(Refusal::Reason::two_players) &&
          reason != static_cast<std::uint8_t>(Refusal::Reason::versions_differ)) {
        in.fail();
      }
      refusal.reason = static_cast<Refusal::Reason>(reason);
      in.versions(refusal.rules_version, refusal.game_version);
      message = refusal;
      break;
    }
    case Kind::commands:
      in.commands(message.emplace().emplace<Commands>());
      break;
    case Kind::checksum: {
      Checksum checksum;
      checksum.frame = static_cast<std::uint32_t>(in.fixed(4));
      checksum.checksum = in.fixed(8);
      message = checksum;
      break;
    }
    case Kind::leaving: {
      Leaving leaving;
      if (const std::uint64_t last = in.varint(); last > kLastFrame + 1) {
        in.fail();
      } else if (last > 0) {
        leaving.last_frame = static_cast<std::uint32_t>(last - 1);
      }
      message = leaving;
      break;
    }
    default:
      return std::nullopt;
  }
  // Another protocol's Hello or Refusal may say more after what this one reads.
  if (in.failed() || (this_protocol && !in.at_end())) return std::nullopt;
  return message;
}

}  // namespace zerrit
