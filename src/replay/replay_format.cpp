#include "replay_format.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "frame_step.h"

namespace zerrit {
namespace {

constexpr std::uint8_t kChecksumTag = 'S', kEndTag = 'E';
// A frame's entry: this plus how many inputs it was asked.
constexpr std::uint8_t kFrameTag = 0x80;
constexpr std::size_t kMostVarintBytes = 10;

// The bytes ended inside an entry: what came before still counts.
struct CutShort {};

}  // namespace

void ReplayEncoder::put_varint(std::uint64_t value) {
  do {
    const auto low = static_cast<std::uint8_t>(value & 0x7f);
    value >>= 7;
    put(value ? low | 0x80 : low);
  } while (value);
}

ReplayEncoder::Bytes ReplayEncoder::taken() {
  const Bytes bytes{out_.data(), used_};
  used_ = 0;
  return bytes;
}

std::uint32_t recorded_checksum(const GameState& state) {
  const std::uint64_t sum = checksum(state);
  return static_cast<std::uint32_t>(sum ^ (sum >> 32));
}

ReplayEncoder::Bytes ReplayEncoder::header(const ReplayHeader& header) {
  for (const char c : kReplayMagic) put(static_cast<std::uint8_t>(c));
  put(kReplayFormat);
  put(kRulesVersion);
  const std::size_t length = std::min(header.game_version.size(), kMostVersionLength);
  put(static_cast<std::uint8_t>(length));
  for (std::size_t i = 0; i < length; ++i) put(static_cast<std::uint8_t>(header.game_version[i]));
  for (int byte = 0; byte < 4; ++byte) put(static_cast<std::uint8_t>(header.seed >> (8 * byte)));
  return taken();
}

void ReplayEncoder::put_checksum(const GameState& after) {
  put(kChecksumTag);
  put_varint(static_cast<std::uint64_t>(unasked_));
  unasked_ = 0;
  const std::uint32_t sum = recorded_checksum(after);
  for (int byte = 0; byte < 4; ++byte) put(static_cast<std::uint8_t>(sum >> (8 * byte)));
  checksummed_ = frames_;
}

ReplayEncoder::Bytes ReplayEncoder::frame(const FrameCommands& commands, const GameState& after) {
  ++frames_;
  if (commands.count == 0) {
    ++unasked_;
  } else {
    put(static_cast<std::uint8_t>(kFrameTag + commands.count));
    put_varint(static_cast<std::uint64_t>(unasked_));
    unasked_ = 0;
    for (const PlayInput& input : commands) {
      put(static_cast<std::uint8_t>(static_cast<int>(input.ask) * 4 +
                                    static_cast<int>(input.side) * 2 +
                                    static_cast<int>(input.direction)));
      put_varint(static_cast<std::uint32_t>(input.by));
    }
  }
  if (frames_ % kChecksumEvery == 0) put_checksum(after);
  return taken();
}

ReplayEncoder::Bytes ReplayEncoder::end(const GameState& after) {
  if (checksummed_ != frames_) put_checksum(after);
  put(kEndTag);
  return taken();
}

std::size_t MemorySource::read(std::uint8_t* into, std::size_t size) {
  const std::size_t count = std::min(size, left_);
  if (count > 0) std::memcpy(into, data_, count);
  data_ += count;
  left_ -= count;
  return count;
}

ReplayReader::ReplayReader(ByteSource& source) : source_(source) {
  try {
    for (const char c : kReplayMagic) {
      if (need_byte() != static_cast<std::uint8_t>(c)) {
        throw ReplayError{"not a Zerrit replay"};
      }
    }
    const std::uint8_t format = need_byte();
    if (format != kReplayFormat) {
      throw ReplayError{"a replay of format " + std::to_string(format) +
                        (format > kReplayFormat ? ", newer" : ", older") +
                        " than this game reads (" + std::to_string(kReplayFormat) + ")"};
    }
    const std::uint8_t rules = need_byte();
    const std::uint8_t length = need_byte();
    if (length > kMostVersionLength) {
      throw ReplayError{"its header claims a version of " + std::to_string(length) +
                        " bytes, more than any game's"};
    }
    for (std::uint8_t i = 0; i < length; ++i) {
      header_.game_version += static_cast<char>(need_byte());
    }
    if (rules != kRulesVersion) {
      throw ReplayError{"recorded by zerrit " + header_.game_version +
                        ", whose rules differ from this version's"};
    }
    for (int byte = 0; byte < 4; ++byte) {
      header_.seed |= static_cast<std::uint32_t>(need_byte()) << (8 * byte);
    }
  } catch (const CutShort&) {
    if (offset_ == 0) throw ReplayError{"empty, not a replay"};
    ended_ = true;  // cut inside the header: nothing of the game was kept
  }
}

std::optional<std::uint8_t> ReplayReader::byte() {
  if (at_ == filled_) {
    filled_ = source_.read(buffer_.data(), buffer_.size());
    at_ = 0;
    if (filled_ == 0) return std::nullopt;
  }
  ++offset_;
  return buffer_[at_++];
}

std::uint8_t ReplayReader::need_byte() {
  const std::optional<std::uint8_t> got = byte();
  if (!got) throw CutShort{};
  return *got;
}

std::uint64_t ReplayReader::need_varint() {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < kMostVarintBytes; ++i) {
    const std::uint8_t got = need_byte();
    value |= static_cast<std::uint64_t>(got & 0x7f) << (7 * i);
    if (!(got & 0x80)) return value;
  }
  damaged("a number longer than any");
}

void ReplayReader::damaged(const char* what) const {
  throw ReplayError{"damaged at byte " + std::to_string(offset_) + ": " + what};
}

ReplayReader::Entry ReplayReader::next() {
  Entry entry{};
  if (unasked_left_ > 0) {
    --unasked_left_;
    ++frames_;
    entry.kind = Entry::Kind::frame;
    return entry;
  }
  if (after_them_) {
    entry = *after_them_;
    after_them_.reset();
    if (entry.kind == Entry::Kind::frame) ++frames_;
    if (entry.kind == Entry::Kind::checksum) {
      entry.frame = frames_;
      last_checksum_ = frames_;
    }
    return entry;
  }
  if (ended_) {
    entry.kind = Entry::Kind::cut;
    return entry;
  }
  try {
    const std::optional<std::uint8_t> tag = byte();
    if (!tag) throw CutShort{};
    // The frames asked nothing before the entry, which may not reach past the next checksum.
    const long long to_next_checksum = (frames_ / kChecksumEvery + 1) * kChecksumEvery - frames_;
    const auto unasked_before = [&](long long room) {
      const std::uint64_t unasked = need_varint();
      if (unasked > static_cast<std::uint64_t>(room)) damaged("frames past a second's checksum");
      return static_cast<long long>(unasked);
    };
    if (frames_ > 0 && frames_ % kChecksumEvery == 0 && last_checksum_ != frames_ &&
        *tag != kChecksumTag) {
      damaged("no checksum after a whole second");
    }
    Entry read{};
    long long unasked = 0;
    if (*tag > kFrameTag && *tag <= kFrameTag + FrameCommands::kMostInputs) {
      unasked = unasked_before(to_next_checksum - 1);
      for (int i = 0; i < *tag - kFrameTag; ++i) {
        const std::uint8_t packed = need_byte();
        const std::uint64_t by = need_varint();
        if (packed / 4 > static_cast<std::uint8_t>(PlayInput::Ask::quit) ||
            by > static_cast<std::uint64_t>(INT_MAX)) {
          damaged("an input no game makes");
        }
        read.commands.add({.ask = static_cast<PlayInput::Ask>(packed / 4),
                           .side = static_cast<Side>(packed / 2 % 2),
                           .direction = static_cast<Direction>(packed % 2),
                           .by = static_cast<InputSource>(by)});
      }
      read.kind = Entry::Kind::frame;
    } else if (*tag == kChecksumTag) {
      unasked = unasked_before(to_next_checksum);
      read.kind = Entry::Kind::checksum;
      for (int byte = 0; byte < 4; ++byte) {
        read.checksum |= static_cast<std::uint32_t>(need_byte()) << (8 * byte);
      }
    } else if (*tag == kEndTag) {
      if (last_checksum_ != frames_) damaged("an end without the last frame's checksum");
      ended_ = true;
      if (byte()) damaged("bytes past the game's end");
      entry.kind = Entry::Kind::end;
      return entry;
    } else {
      damaged("not an entry of a replay");
    }
    unasked_left_ = unasked;
    after_them_ = read;
    return next();
  } catch (const CutShort&) {
    ended_ = true;
    entry.kind = Entry::Kind::cut;
    return entry;
  }
}

ReplayCheck check_replay(ReplayReader& reader) {
  ReplayCheck check;
  GameState state{reader.header().seed};
  GameState verified = state;
  long long frames = 0;
  int games_since = 0;
  check.checksum = checksum(verified);
  for (;;) {
    const ReplayReader::Entry entry = reader.next();
    switch (entry.kind) {
      case ReplayReader::Entry::Kind::frame: {
        const bool was_lost = state.lost;
        step(state, entry.commands);
        ++frames;
        games_since += was_lost && !state.lost;
        break;
      }
      case ReplayReader::Entry::Kind::checksum:
        if (recorded_checksum(state) != entry.checksum) {
          check.differs_by = entry.frame;
          return check;
        }
        verified = state;
        check.frames = frames;
        check.games += games_since;
        games_since = 0;
        check.checksum = checksum(verified);
        check.best_score = std::max(verified.highscore, verified.score);
        break;
      case ReplayReader::Entry::Kind::end:
        check.whole = true;
        return check;
      case ReplayReader::Entry::Kind::cut:
        return check;
    }
  }
}

}  // namespace zerrit
