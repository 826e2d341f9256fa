// Keeping two machines to one time. Each steps 120 frames a second by its own clock; the one
// that has run ahead of the other lengthens its frames a little until the other catches up,
// never so much that a player could see it. And each gives its own commands for a frame a few
// frames ahead, as many as the round trip needs for the other to hear them in time.
#pragma once

namespace zerrit {

inline constexpr double kFrameMs = 1000.0 / 120;
// A frame lengthened to catch up is never longer than this.
inline constexpr double kLongestFrameMs = 9.5;
inline constexpr int kLeastInputDelay = 2;
inline constexpr int kMostInputDelay = 8;

// The input delay for a round trip: the least, unless the other's commands would come later
// than the prediction window allows, with room for jitter and a lost packet or two.
int input_delay_for(double round_trip_ms);

class FrameSync {
 public:
  // What the other's last packet said: the frame it was at when it sent it.
  void heard(long long their_frame, double round_trip_ms);
  // How much longer than kFrameMs the next frame is to be, in milliseconds, with this side at
  // `own_frame`: 0 unless this side is ahead.
  double lengthen_by(long long own_frame);

 private:
  long long their_frame_ = -1;
  double their_frame_now_ = 0;  // where the other is now, by its last word and the one-way time
  double ahead_ = 0;  // frames this side is ahead, averaged over the last half second or so
};

}  // namespace zerrit
