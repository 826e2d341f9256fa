#include "line_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform.h"
#endif

namespace zerrit {
namespace {

// A pipe whose reader takes `room` bytes at a time, or is gone.
struct FakePipe {
  std::string received;
  long room = 0;
  bool gone = false;
  int writes = 0;
};
FakePipe pipe;

long write_to_pipe(const char* bytes, std::size_t count) {
  ++pipe.writes;
  if (pipe.gone) return -1;
  const auto taken = std::min<std::size_t>(count, static_cast<std::size_t>(pipe.room));
  pipe.received.append(bytes, taken);
  return static_cast<long>(taken);
}

class StandardOutput : public ::testing::Test {
 protected:
  void SetUp() override { pipe = FakePipe{}; }
  LineOutput output{write_to_pipe};
  std::ostream stream{&output};
};

TEST_F(StandardOutput, ALineGoesOutInItsFrameWhenThePipeTakesIt) {
  pipe.room = 1000;
  stream << "level 2" << std::endl;
  EXPECT_EQ(pipe.received, "level 2\n");
  EXPECT_EQ(output.pending(), 0u);
}

TEST_F(StandardOutput, AFullPipeHoldsLinesBackUntilItTakesThemAPartAtATime) {
  stream << "level 2" << std::endl;
  stream << "level 2" << std::endl;
  EXPECT_EQ(pipe.received, "");
  pipe.room = 3;
  for (int frame = 0; frame < 6; ++frame) output.write_pending();  // 16 bytes, 3 a frame
  EXPECT_EQ(pipe.received, "level 2\nlevel 2\n") << "each frame hands on what the pipe takes";
}

TEST_F(StandardOutput, OnceTheBufferIsFullFurtherLinesAreDroppedWhole) {
  const std::string line = "level 2\n";
  const std::size_t fitting = LineOutput::kCapacity / line.size();
  for (std::size_t at = 0; at < fitting + 3; ++at) stream << "level 2" << std::endl;
  stream << "level 3" << std::endl;  // a line that would not fit either
  pipe.room = 1'000'000;
  output.write_pending();
  std::string expected;
  for (std::size_t at = 0; at < fitting; ++at) expected += line;
  EXPECT_EQ(pipe.received, expected) << "only whole lines, in order, and none cut";
  stream << "level 2" << std::endl;
  EXPECT_EQ(pipe.received, expected + line) << "room again once the pipe took the rest";
}

TEST_F(StandardOutput, ALineThatOverflowsPartWayIsTakenBackWhole) {
  const std::string line = "level 2\n";
  const std::size_t fitting = LineOutput::kCapacity / line.size() - 1;  // 8 bytes of room left
  for (std::size_t at = 0; at < fitting; ++at) stream << "level 2" << std::endl;
  stream << std::string(40, 'x') << std::endl;  // its first 8 bytes fit, the rest does not
  pipe.room = 1'000'000;
  output.write_pending();
  stream << "level 3" << std::endl;
  std::string expected;
  for (std::size_t at = 0; at < fitting; ++at) expected += line;
  EXPECT_EQ(pipe.received, expected + "level 3\n")
      << "the cut line is dropped whole, and the next line does not come out behind its head";
}

TEST_F(StandardOutput, AnOutputGoneForGoodIsNotWrittenAgain) {
  pipe.gone = true;
  stream << "level 2" << std::endl;
  const int writes = pipe.writes;
  stream << "level 2" << std::endl;
  output.write_pending();
  EXPECT_EQ(pipe.writes, writes);
  EXPECT_EQ(output.pending(), 0u);
}

#ifndef _WIN32
// Standard output pointed at a pipe's write end while it lives, as in zerrit | reader.
class StandardOutputIntoAPipe {
 public:
  StandardOutputIntoAPipe() {
    EXPECT_EQ(::pipe(ends_), 0);
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    dup2(ends_[1], STDOUT_FILENO);
    fcntl(ends_[0], F_SETFL, O_NONBLOCK);
  }
  ~StandardOutputIntoAPipe() {
    dup2(saved_, STDOUT_FILENO);
    for (const int fd : {saved_, ends_[0], ends_[1]}) close(fd);
  }

  // Fills the pipe as a reader that does not read leaves it; the writer's end stays blocking.
  void fill() {
    fcntl(ends_[1], F_SETFL, O_NONBLOCK);
    const std::string block(4096, '\0');
    while (write(ends_[1], block.data(), block.size()) > 0) {
    }
    fcntl(ends_[1], F_SETFL, 0);
  }
  // Everything the reader finds in the pipe now.
  std::string read_all() {
    std::string read_so_far;
    char block[4096];
    for (ssize_t got; (got = read(ends_[0], block, sizeof block)) > 0;) {
      read_so_far.append(block, static_cast<std::size_t>(got));
    }
    return read_so_far;
  }

 private:
  int ends_[2] = {-1, -1};
  int saved_ = -1;
};

TEST(StandardOutputPipe, AFullPipeDrainedLaterReceivesTheLinesThatWaitedAndTheLaterOnes) {
  StandardOutputIntoAPipe into;
  into.fill();
  LineOutput output{platform::write_standard_output_now};
  std::ostream stream{&output};
  stream << "level 2" << std::endl;
  const std::size_t waiting = output.pending();
  into.read_all();  // the reader catches up
  output.write_pending();
  stream << "level 3" << std::endl;
  const std::string received = into.read_all();
  EXPECT_EQ(waiting, 8u) << "the full pipe took nothing, and the line waits";
  EXPECT_EQ(received, "level 2\nlevel 3\n") << "the full pipe was not taken for one gone for good";
}
#endif

}  // namespace
}  // namespace zerrit
