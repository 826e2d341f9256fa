#include "frame_events.h"

namespace zerrit {

void write_lines(const FrameEvents& events, std::ostream& out) {
  if (events.level_up) out << "level 2\n";
}

}  // namespace zerrit
