#include "line_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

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

}  // namespace
}  // namespace zerrit
