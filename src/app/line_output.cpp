#include "line_output.h"

#include <cstring>

namespace zerrit {

LineOutput::LineOutput(WriteNow write_now) : write_now_(write_now) {}

void LineOutput::take(char c) {
  if (gone_ || dropping_line_) {
    dropping_line_ = c != '\n' && !gone_;
    return;
  }
  if (used_ == buffer_.size()) {
    // No room for the whole line: what of it was taken goes too.
    used_ = line_start_;
    dropping_line_ = c != '\n';
    return;
  }
  buffer_[used_++] = c;
  if (c == '\n') line_start_ = used_;
}

LineOutput::int_type LineOutput::overflow(int_type c) {
  if (!traits_type::eq_int_type(c, traits_type::eof())) take(traits_type::to_char_type(c));
  return traits_type::not_eof(c);
}

std::streamsize LineOutput::xsputn(const char* bytes, std::streamsize count) {
  for (std::streamsize at = 0; at < count; ++at) take(bytes[at]);
  return count;
}

int LineOutput::sync() {
  write_pending();
  return 0;
}

void LineOutput::write_pending() {
  // Only whole lines go out, so that a line is never cut by one dropped after it.
  if (line_start_ == 0 || gone_) return;
  const long written = write_now_(buffer_.data(), line_start_);
  if (written < 0) {
    gone_ = true;
    used_ = line_start_ = 0;
    return;
  }
  const auto taken = static_cast<std::size_t>(written);
  std::memmove(buffer_.data(), buffer_.data() + taken, used_ - taken);
  used_ -= taken;
  line_start_ -= taken;
}

}  // namespace zerrit
