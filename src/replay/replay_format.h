// A replay: the seed a game started from and the commands each of its frames stepped, with the
// play's checksum every second, as the bytes of a file. A game is its start and its commands,
// so the replay plays it again exactly.
//
// The bytes: the magic word "ZERRITRP", the format (1 byte), the rules' version (1 byte), the
// game's version (1 byte of length, then that many bytes), the seed (4 bytes, little-endian),
// then entries. Most frames are asked nothing; each entry says how many such frames come
// before it (a varint), so that they take no room of their own:
//   0x81 to 0xC0: a frame asked 1 to 64 inputs: the frames before it, then each input, its
//       ask, side and direction in one byte (ask * 4 + side * 2 + direction) and the input
//       it came from (a varint);
//   'S' the checksum after a frame: the frames before it, the play's checksum folded to 4
//       bytes (little-endian); one every 120 frames, and one after the last;
//   'E' the end of the game, after its last checksum.
// No entry reaches past a second's checksum. A file cut anywhere (a killed game) holds its
// game up to the last checksum before the cut.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "frame_commands.h"
#include "game_state.h"

namespace zerrit {

inline constexpr std::string_view kReplayMagic = "ZERRITRP";
inline constexpr std::uint8_t kReplayFormat = 2;
// Goes up whenever the rules play a seed and its commands differently: a replay from rules
// that differ could only play another game.
inline constexpr std::uint8_t kRulesVersion = 1;
inline constexpr long long kChecksumEvery = 120;  // frames: a second of play
inline constexpr std::size_t kMostVersionLength = 32;

// The play's checksum as a replay keeps it, in half the room: a game that differs once goes on
// differing, so each second's check is another chance to catch it.
std::uint32_t recorded_checksum(const GameState& state);

struct ReplayHeader {
  std::string game_version;
  std::uint32_t seed = 0;
};

// Turns a game, frame by frame, into a replay's bytes, which it hands over as they are made.
class ReplayEncoder {
 public:
  // The bytes a call made, valid until the next call.
  struct Bytes {
    const std::uint8_t* data;
    std::size_t size;
  };

  Bytes header(const ReplayHeader& header);
  // After each step: the commands it was given and the state it left.
  Bytes frame(const FrameCommands& commands, const GameState& after);
  // After the last step.
  Bytes end(const GameState& after);

 private:
  void put(std::uint8_t byte) { out_[used_++] = byte; }
  void put_varint(std::uint64_t value);
  void put_checksum(const GameState& after);
  Bytes taken();

  // The most one call writes: a run, a checksum and the end.
  std::array<std::uint8_t, 1024> out_{};
  std::size_t used_ = 0;
  long long unasked_ = 0;  // frames asked nothing since the last entry
  long long frames_ = 0;
  long long checksummed_ = -1;  // the frame of the last checksum
};

// Where a reader gets the replay's bytes from: fills `into` with up to `size` bytes and
// returns how many, 0 at the end.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::size_t read(std::uint8_t* into, std::size_t size) = 0;
};

// A replay's bytes already in memory (a page's, a test's, a fuzzer's).
class MemorySource final : public ByteSource {
 public:
  MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), left_(size) {}
  std::size_t read(std::uint8_t* into, std::size_t size) override;

 private:
  const std::uint8_t* data_;
  std::size_t left_;
};

// What is wrong with a replay, in words for the player after its file's name.
struct ReplayError {
  std::string what;
};

// Reads a replay's header, then its entries, one at a time: a frame's commands, or a
// checksum. Throws ReplayError where the bytes are not a replay this game plays.
class ReplayReader {
 public:
  explicit ReplayReader(ByteSource& source);

  const ReplayHeader& header() const { return header_; }

  struct Entry {
    enum class Kind { frame, checksum, end, cut } kind;
    FrameCommands commands;  // a frame's
    long long frame = 0;     // a checksum's: the frames stepped before it
    std::uint32_t checksum = 0;
  };
  // The next entry; `cut` where the bytes end before the game's end does.
  Entry next();

 private:
  std::optional<std::uint8_t> byte();
  std::uint8_t need_byte();  // throws a cut as CutShort
  std::uint64_t need_varint();
  [[noreturn]] void damaged(const char* what) const;

  ByteSource& source_;
  std::array<std::uint8_t, 4096> buffer_{};
  std::size_t at_ = 0, filled_ = 0;
  long long offset_ = 0;  // bytes read so far
  ReplayHeader header_;
  long long unasked_left_ = 0;       // frames asked nothing before the entry read
  std::optional<Entry> after_them_;  // that entry
  long long frames_ = 0;
  long long last_checksum_ = 0;
  bool ended_ = false;
};

// A replay played through without a window: every recorded checksum checked.
struct ReplayCheck {
  long long frames = 0;  // up to the last whole recorded second, or the end
  int games = 1;
  int best_score = 0;
  std::uint64_t checksum = 0;           // of the state after those frames
  bool whole = false;                   // the replay holds its game's end
  std::optional<long long> differs_by;  // the frame whose checksum first differs
};
ReplayCheck check_replay(ReplayReader& reader);

}  // namespace zerrit
