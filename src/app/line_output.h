// Standard output that never holds up the frame nor ends the program: what it cannot take at
// once waits in a small buffer and goes out in later frames; once that is full, further lines
// are dropped, and once the output is gone for good (a closed pipe, a full disk), all are.
#pragma once

#include <array>
#include <cstddef>
#include <streambuf>

namespace zerrit {

class LineOutput : public std::streambuf {
 public:
  // Writes what the output takes now: the bytes taken, 0 for none now, -1 for never.
  using WriteNow = long (*)(const char* bytes, std::size_t count);
  explicit LineOutput(WriteNow write_now);

  // Hands on as much of what waits as the output takes now.
  void write_pending();
  std::size_t pending() const { return used_; }

  static constexpr std::size_t kCapacity = 1024;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* bytes, std::streamsize count) override;
  int sync() override;

 private:
  void take(char c);

  WriteNow write_now_;
  std::array<char, kCapacity> buffer_{};
  std::size_t used_ = 0;
  std::size_t line_start_ = 0;  // where the line being written began
  bool dropping_line_ = false;
  bool gone_ = false;
};

}  // namespace zerrit
