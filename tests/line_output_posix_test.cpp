// The level-up line through a real pipe on standard output, as in zerrit | reader.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "line_output.h"
#include "platform.h"

namespace zerrit {
namespace {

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

}  // namespace
}  // namespace zerrit
