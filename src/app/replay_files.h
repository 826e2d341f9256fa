// Replays as files: the recorder that --record writes the game with, off the frame, and the
// check --verify makes of one.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "frame_commands.h"
#include "game_state.h"
#include "replay_format.h"

namespace zerrit {

// Plays the replay in `path` through without a window and tells what it holds on `out`, or
// what is wrong on `errors`, in one line each; the exit status.
int verify_replay(const char* path, std::ostream& out, std::ostream& errors);

// Plays a replay file's frames, a second at a time: each second is read whole, with its
// checksum, before its first frame is played, so that a cut replay plays only whole seconds.
class ReplayPlayer {
 public:
  // Opens the replay and reads its header; throws PlatformError naming what is wrong, the
  // file told as `shown_as`.
  ReplayPlayer(const char* path, std::string shown_as);
  explicit ReplayPlayer(const char* path) : ReplayPlayer(path, path) {}

  std::uint32_t seed() const { return reader_->header().seed; }
  // The next frame's commands; false once the replay holds no more.
  bool next(FrameCommands& commands);
  // After the step of the frame `next` gave: throws PlatformError where the game played
  // differs from the recorded one at a checksum.
  void check(const GameState& after);
  // Where the replay ends before its game did, the line that says so; empty otherwise.
  std::string ending();

 private:
  void read_second();

  std::string path_;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_{nullptr, std::fclose};
  std::unique_ptr<ByteSource> source_;
  std::unique_ptr<ReplayReader> reader_;
  std::vector<FrameCommands> second_;      // the frames of the second being played
  std::size_t played_ = 0;                 // of them
  std::optional<std::uint32_t> checksum_;  // after the second's last frame
  long long frames_ = 0;
  bool ended_ = false, whole_ = false;
};

// Writes a game to a file as it is played: the frame only hands over the bytes its step
// made, and a thread of the recorder's writes them out, every second. A file that cannot be
// written is told in one line, and the game plays on without it.
class ReplayRecorder {
 public:
  ReplayRecorder(const char* path, std::uint32_t seed);
  ~ReplayRecorder();
  ReplayRecorder(const ReplayRecorder&) = delete;
  ReplayRecorder& operator=(const ReplayRecorder&) = delete;

  void frame(const FrameCommands& commands, const GameState& after);
  // The game's end: its last checksum and the end entry, written before this returns.
  void finish(const GameState& after);

 private:
  void stage(ReplayEncoder::Bytes bytes);
  void hand_over(bool wait);
  void write_forever();
  void tell_once(const std::string& line);

  static constexpr std::size_t kMostWaiting = 1 << 20;  // hours of play

  std::string path_;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_{nullptr, std::fclose};
  ReplayEncoder encoder_;
  std::vector<std::uint8_t> staged_;  // made by the frames, not handed over yet
  long long frames_ = 0;
  bool finished_ = false;
  bool told_ = false;

  std::mutex mutex_;
  std::condition_variable woken_;
  std::vector<std::uint8_t> waiting_;  // handed over, for the writer
  bool stopping_ = false;
  std::atomic<bool> failed_{false};  // nothing more reaches the file
  std::thread writer_;
};

}  // namespace zerrit
