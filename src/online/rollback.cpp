#include "rollback.h"

#include <algorithm>

#include "frame_step.h"

namespace zerrit {
namespace {

// Own frames given and not yet heard by the other that this side holds at most: past it, the
// other has long stopped hearing and waits too.
constexpr long long kMostUnheard = Rollback::kCommandFrames - Rollback::kTheirsAhead - 16;

// What of `now` was not yet in `heard`, which then holds both. Each ball returns and bounces at
// most once a frame, so counting them is telling them apart.
FrameEvents not_heard(const FrameEvents& now, FrameEvents& heard) {
  FrameEvents fresh;
  for (const Side side : {Side::blue, Side::red}) {
    auto of_side = [side](const FrameEvents& events) {
      return std::count_if(events.returns.begin(), events.returns.begin() + events.return_count,
                           [side](const FrameEvents::Return& r) { return r.side == side; });
    };
    long long more = of_side(now) - of_side(heard);
    for (std::size_t i = 0; i < now.return_count && more > 0; ++i) {
      if (now.returns[i].side != side) continue;
      fresh.add_return(side, now.returns[i].sped_up);
      heard.add_return(side, now.returns[i].sped_up);
      --more;
    }
  }
  for (std::size_t i = heard.bounce_count; i < now.bounce_count; ++i) {
    fresh.add_bounce(now.bounces[i].across);
    heard.add_bounce(now.bounces[i].across);
  }
  fresh.loss = now.loss && !heard.loss;
  fresh.level_up = now.level_up && !heard.level_up;
  fresh.paused = now.paused && !heard.paused;
  fresh.resumed = now.resumed && !heard.resumed;
  heard.loss |= now.loss;
  heard.level_up |= now.level_up;
  heard.paused |= now.paused;
  heard.resumed |= now.resumed;
  return fresh;
}

// Several frames' events heard at once, as far as a frame's events hold them: two blips of a
// kind in one frame already sound as one.
void join(FrameEvents& into, const FrameEvents& more) {
  for (std::size_t i = 0; i < more.return_count && into.return_count < into.returns.size(); ++i) {
    into.add_return(more.returns[i].side, more.returns[i].sped_up);
  }
  for (std::size_t i = 0; i < more.bounce_count && into.bounce_count < into.bounces.size(); ++i) {
    into.add_bounce(more.bounces[i].across);
  }
  into.loss |= more.loss;
  into.level_up |= more.level_up;
  into.paused |= more.paused;
  into.resumed |= more.resumed;
}

}  // namespace

Rollback::Rollback(const GameState& start, Side own) : own_(own), shown_(start) {
  states_[0] = start;
}

long long Rollback::add_own(const FrameCommands& commands, int input_delay) {
  const long long wanted = frame_ + input_delay;
  const long long target = commands.count ? std::max(own_through_ + 1, wanted) : wanted;
  for (long long frame = own_through_ + 1; frame <= target; ++frame) {
    FrameSlot& s = slot(frame);
    s.own_frame = frame;
    s.own = {};
  }
  if (commands.count) slot(target).own = commands;
  own_through_ = std::max(own_through_, target);
  return own_through_;
}

bool Rollback::add_theirs(long long frame, const FrameCommands& commands) {
  if (frame < 0 || frame > frame_ + kTheirsAhead) return false;
  if (frame <= theirs_through_) return true;
  FrameSlot& s = slot(frame);
  if (s.theirs_frame == frame) return true;
  s.theirs_frame = frame;
  s.theirs = commands;
  while (slot(theirs_through_ + 1).theirs_frame == theirs_through_ + 1) ++theirs_through_;
  // Stepped with the guess that they asked nothing: right unless they asked something.
  if (frame < frame_ && commands.count)
    replay_from_ = std::min(replay_from_.value_or(frame), frame);
  return true;
}

void Rollback::set_own_heard_through(long long frame) {
  own_heard_through_ = std::clamp(frame, own_heard_through_, own_through_);
}

bool Rollback::may_step() const {
  return frame_ - theirs_through_ <= kPredictionWindow &&
         own_through_ - own_heard_through_ < kMostUnheard;
}

const FrameCommands& Rollback::own_commands(long long frame) const {
  return slot(frame).own;
}

void Rollback::both_commands(long long frame, FrameCommands& both) const {
  const FrameSlot& s = slot(frame);
  static const FrameCommands kNothing;
  const FrameCommands& theirs = s.theirs_frame == frame ? s.theirs : kNothing;
  const FrameCommands& blue = own_ == Side::blue ? s.own : theirs;
  const FrameCommands& red = own_ == Side::blue ? theirs : s.own;
  both = blue;
  bool paused_by_blue = std::any_of(blue.begin(), blue.end(), [](const PlayInput& input) {
    return input.ask == PlayInput::Ask::pause_key;
  });
  for (const PlayInput& input : red) {
    // Both pressing P in the same frame mean one pause, not a pause and its end.
    if (input.ask == PlayInput::Ask::pause_key && paused_by_blue) continue;
    both.add(input);
  }
}

FrameEvents Rollback::step_one(GameState& state, long long frame) {
  FrameCommands both;
  both_commands(frame, both);
  const FrameEvents events = step(state, both);
  if (frame + 1 == differ_after_) state.random.discard(1);
  FrameSlot& s = slot(frame);
  if (s.stepped_frame != frame) {
    s.stepped_frame = frame;
    s.heard = {};
  }
  s.events = events;
  states_[(frame + 1) % kStates] = state;
  return not_heard(events, s.heard);
}

FrameEvents Rollback::step_frame() {
  FrameEvents heard_now = settle();
  join(heard_now, step_one(shown_, frame_));
  ++frame_;
  return heard_now;
}

FrameEvents Rollback::settle() {
  replayed_ = 0;
  FrameEvents heard_now;
  if (!replay_from_) return heard_now;
  const long long from = *replay_from_;
  replay_from_.reset();
  replayed_ = frame_ - from;
  GameState state = states_[from % kStates];
  for (long long frame = from; frame < frame_; ++frame) join(heard_now, step_one(state, frame));
  shown_ = state;
  return heard_now;
}

std::optional<Rollback::Confirmed> Rollback::next_confirmed() {
  long long confirmed = std::min({own_through_, theirs_through_, frame_ - 1});
  if (replay_from_) confirmed = std::min(confirmed, *replay_from_ - 1);
  if (confirmed_taken_ >= confirmed) return std::nullopt;
  const long long frame = ++confirmed_taken_;
  both_commands(frame, confirmed_commands_);
  return Confirmed{frame, confirmed_commands_, states_[(frame + 1) % kStates], slot(frame).events};
}

}  // namespace zerrit
