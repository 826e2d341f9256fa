#include "pacing.h"

#include <algorithm>
#include <cmath>

#include "rollback.h"

namespace zerrit {
namespace {

// Frames of the window kept free for jitter and a lost packet: the next packet, a frame later,
// carries again what a lost one did.
constexpr double kWindowKeptFree = 6;
// Each frame ahead lengthens the next this much, up to the longest: a side five frames ahead
// catches up within about a second.
constexpr double kLengthenPerFrameAhead = 0.05;  // ms
// The share each new frame's reading has in the average.
constexpr double kAveraging = 1.0 / 60;

}  // namespace

int input_delay_for(double round_trip_ms) {
  const double one_way_frames = round_trip_ms / 2 / kFrameMs;
  const double needed = std::ceil(one_way_frames - (kPredictionWindow - kWindowKeptFree));
  return static_cast<int>(std::clamp(needed, double{kLeastInputDelay}, double{kMostInputDelay}));
}

void FrameSync::heard(long long their_frame, double round_trip_ms) {
  if (their_frame <= their_frame_) return;  // an older word than one already heard
  their_frame_ = their_frame;
  their_frame_now_ = static_cast<double>(their_frame) + round_trip_ms / 2 / kFrameMs;
}

double FrameSync::lengthen_by(long long own_frame) {
  if (their_frame_ < 0) return 0;
  ahead_ += (static_cast<double>(own_frame) - their_frame_now_ - ahead_) * kAveraging;
  // The other steps on as this side does, a frame a frame.
  their_frame_now_ += 1;
  if (ahead_ <= 0.5) return 0;
  return std::min(ahead_ * kLengthenPerFrameAhead, kLongestFrameMs - kFrameMs);
}

}  // namespace zerrit
