#include "replay_files.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <utility>

#include "platform.h"
#include "sdl_handles.h"

namespace zerrit {
namespace {

class FileSource final : public ByteSource {
 public:
  explicit FileSource(std::FILE* file) : file_(file) {}
  std::size_t read(std::uint8_t* into, std::size_t size) override {
    return std::fread(into, 1, size, file_);
  }

 private:
  std::FILE* file_;
};

std::string hex(std::uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, value);
  return text;
}

}  // namespace

int verify_replay(const char* path, std::ostream& out, std::ostream& errors) {
  std::string why;
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{platform::open_regular_file(path, why),
                                                             std::fclose};
  if (!file) {
    errors << "zerrit: " << path << ": " << why << '\n';
    return 1;
  }
  try {
    FileSource source(file.get());
    ReplayReader reader(source);
    const ReplayCheck check = check_replay(reader);
    if (check.differs_by) {
      errors << "zerrit: " << path << ": the game played differs from the recorded one by frame "
             << *check.differs_by << '\n';
      return 1;
    }
    out << path << ": " << check.frames << " frames, " << check.games
        << (check.games == 1 ? " game" : " games") << ", best score " << check.best_score
        << ", checksum " << hex(check.checksum) << '\n';
    if (!check.whole) {
      out << path << " ends early: its game is kept up to frame " << check.frames
          << ", its last whole second\n";
    }
    return 0;
  } catch (const ReplayError& error) {
    errors << "zerrit: " << path << ": " << error.what << '\n';
    return 1;
  }
}

ReplayPlayer::ReplayPlayer(const char* path, std::string shown_as) : path_(std::move(shown_as)) {
  std::string why;
  file_.reset(platform::open_regular_file(path, why));
  if (!file_) throw PlatformError(path_ + ": " + why);
  source_ = std::make_unique<FileSource>(file_.get());
  try {
    reader_ = std::make_unique<ReplayReader>(*source_);
  } catch (const ReplayError& error) {
    throw PlatformError(path_ + ": " + error.what);
  }
  second_.reserve(kChecksumEvery);
  read_second();
}

void ReplayPlayer::read_second() {
  second_.clear();
  played_ = 0;
  checksum_.reset();
  try {
    for (;;) {
      const ReplayReader::Entry entry = reader_->next();
      using Kind = ReplayReader::Entry::Kind;
      if (entry.kind == Kind::frame) {
        second_.push_back(entry.commands);
      } else if (entry.kind == Kind::checksum) {
        checksum_ = entry.checksum;
        return;
      } else {
        // The end, or a cut: what follows the last checksum is no whole second.
        whole_ = entry.kind == Kind::end;
        ended_ = true;
        second_.clear();
        return;
      }
    }
  } catch (const ReplayError& error) {
    throw PlatformError(path_ + ": " + error.what);
  }
}

bool ReplayPlayer::next(FrameCommands& commands) {
  if (played_ == second_.size()) {
    if (ended_) return false;
    read_second();
    if (second_.empty()) return false;
  }
  commands = second_[played_++];
  ++frames_;
  return true;
}

void ReplayPlayer::check(const GameState& after) {
  if (played_ != second_.size() || !checksum_) return;
  if (recorded_checksum(after) != *checksum_) {
    throw PlatformError(path_ + ": the game played differs from the recorded one by frame " +
                        std::to_string(frames_));
  }
  checksum_.reset();
}

std::string ReplayPlayer::ending() {
  // A game closed at its last frame has only its end left to read.
  if (!ended_ && played_ == second_.size()) read_second();
  if (whole_) return {};
  return path_ + " ends early: its game is kept up to frame " + std::to_string(frames_) +
         ", its last whole second";
}

ReplayRecorder::ReplayRecorder(const char* path, std::uint32_t seed) : path_(path) {
  std::string why;
  file_.reset(platform::create_file(path, why));
  if (!file_) {
    tell_once("zerrit: recording the replay " + path_ + ": " + why +
              "; the game plays on without it");
    return;
  }
  // Made room for once: a frame never allocates.
  staged_.reserve(kMostWaiting);
  waiting_.reserve(kMostWaiting);
  stage(encoder_.header({.game_version = ZERRIT_VERSION, .seed = seed}));
  hand_over(false);
  writer_ = std::thread([this] { write_forever(); });
}

ReplayRecorder::~ReplayRecorder() {
  if (!writer_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  woken_.notify_one();
  writer_.join();
}

void ReplayRecorder::tell_once(const std::string& line) {
  if (told_) return;
  told_ = true;
  platform::tell_player(line);
}

void ReplayRecorder::stage(ReplayEncoder::Bytes bytes) {
  if (staged_.size() + bytes.size > kMostWaiting) {
    // The disk has not taken anything for hours: the replay ends where it was.
    if (!failed_.exchange(true)) {
      const std::lock_guard lock(mutex_);
      tell_once("zerrit: writing the replay " + path_ +
                ": the disk fell hours behind; the replay holds the game up to where it was");
    }
    return;
  }
  staged_.insert(staged_.end(), bytes.data, bytes.data + bytes.size);
}

void ReplayRecorder::hand_over(bool wait) {
  std::unique_lock lock(mutex_, std::defer_lock);
  if (wait) {
    lock.lock();
  } else if (!lock.try_lock()) {
    return;  // the writer is taking the last ones: these go with the next
  }
  if (waiting_.size() + staged_.size() <= kMostWaiting) {
    waiting_.insert(waiting_.end(), staged_.begin(), staged_.end());
    staged_.clear();
  }
  lock.unlock();
  woken_.notify_one();
}

void ReplayRecorder::frame(const FrameCommands& commands, const GameState& after) {
  if (!file_ || finished_ || failed_) return;
  stage(encoder_.frame(commands, after));
  if (++frames_ % kChecksumEvery == 0) hand_over(false);
}

void ReplayRecorder::finish(const GameState& after) {
  if (!file_ || finished_) return;
  finished_ = true;
  stage(encoder_.end(after));
  hand_over(true);
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  woken_.notify_one();
  writer_.join();
}

void ReplayRecorder::write_forever() {
  std::vector<std::uint8_t> writing;
  writing.reserve(kMostWaiting);
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      woken_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
      if (waiting_.empty()) return;  // stopping, and everything written
      writing.swap(waiting_);
    }
    const bool written =
        std::fwrite(writing.data(), 1, writing.size(), file_.get()) == writing.size() &&
        std::fflush(file_.get()) == 0;
    writing.clear();
    if (!written) {
      const std::string why = std::strerror(errno);
      const std::lock_guard lock(mutex_);
      failed_ = true;
      stopping_ = true;
      waiting_.clear();
      tell_once("zerrit: writing the replay " + path_ + ": " + why +
                "; the game plays on, and the replay holds it up to its last whole second");
      return;
    }
  }
}

}  // namespace zerrit
