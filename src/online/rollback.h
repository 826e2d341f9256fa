// One game played on two machines. Each machine knows its own player's commands at once and
// the other's only when they arrive, so it steps on with a guess for the other, the other's
// commands of the frames not yet heard, and where a guess proves wrong it goes back to that
// frame and plays the frames since again with what it now knows. The guess is that the other
// asked nothing new: whatever keys they held, they still hold, which is what the play already
// remembers. Both machines so play every frame with the same commands in the end, and the same
// game.
#pragma once

#include <array>
#include <optional>

#include "frame_commands.h"
#include "frame_events.h"
#include "game_state.h"

namespace zerrit {

// Frames stepped past the last one whose commands from the other are known: about 133 ms.
// Further, the game waits for the other rather than guess on.
inline constexpr long long kPredictionWindow = 16;

class Rollback {
 public:
  // Frames of commands held, each side's: what is still to be sent, heard or stepped.
  static constexpr long long kCommandFrames = 128;
  // States kept to go back to: a wrong guess is never more than the window old.
  static constexpr long long kStates = 32;
  // Frames ahead of the next to step that the other's commands may come for: their input delay
  // past the window they may step beyond this side, and room to spare.
  static constexpr long long kTheirsAhead = 48;

  Rollback(const GameState& start, Side own);

  // The own player's commands, for the frame `input_delay` frames after the next to step, or
  // for the first after those already given where that is later: commands given are final,
  // since they may have been sent. Returns the last frame given. Frames given nothing are
  // frames the player asked nothing in. Once before each step.
  long long add_own(const FrameCommands& commands, int input_delay);
  // The other player's commands for `frame`, as a packet brought them; a frame already known
  // is left as it is. False for a frame this side cannot hold: one stepped and confirmed
  // long ago, or one further ahead than the other can be.
  bool add_theirs(long long frame, const FrameCommands& commands);
  // The last of the own frames the other has, as its packets tell.
  void set_own_heard_through(long long frame);

  // Whether the next frame may be stepped: within the prediction window of the other's
  // commands, and with the own commands the other has not yet heard all still held.
  bool may_step() const;
  // Steps the next frame, first playing again every frame since the first whose guess proved
  // wrong. Returns what is to be heard now: the new frame's events, and those of the frames
  // played again that were not heard when they were first shown. An event a correction
  // undoes has been heard; it is not heard again.
  FrameEvents step_frame();
  // Plays again the frames whose guess proved wrong, without stepping a new one: the game as
  // far as it is known, where no frame is to follow. Returns what is to be heard.
  FrameEvents settle();

  // A frame both sides' commands are known for, stepped with them: it is the same on both
  // machines from now on.
  struct Confirmed {
    long long frame;
    const FrameCommands& commands;  // both players', as the frame stepped them
    const GameState& after;
    const FrameEvents& events;
  };
  // The confirmed frames not yet taken, oldest first, each once. Valid until the next call.
  std::optional<Confirmed> next_confirmed();

  // The game as it is shown: after the last frame stepped.
  const GameState& state() const { return shown_; }
  long long frame() const { return frame_; }  // frames stepped
  long long own_through() const { return own_through_; }
  long long theirs_through() const { return theirs_through_; }
  long long own_heard_through() const { return own_heard_through_; }
  // The own commands given for `frame`, from own_heard_through() + 1 to own_through().
  const FrameCommands& own_commands(long long frame) const;
  // How many frames the last step played again before its new one.
  long long replayed() const { return replayed_; }
  // For the tests of the checksums alone: the state after `steps` steps is made to differ
  // from the other machine's (its random draws one further on) each time that frame is stepped.
  void differ_after(long long steps) { differ_after_ = steps; }

 private:
  struct FrameSlot {
    long long own_frame = -1;  // the frame `own` was given for
    FrameCommands own;
    long long theirs_frame = -1;
    FrameCommands theirs;
    long long stepped_frame = -1;  // the frame `events` and `heard` are of
    FrameEvents events;            // as last stepped
    FrameEvents heard;             // everything of it heard so far
  };
  FrameSlot& slot(long long frame) { return slots_[frame % kCommandFrames]; }
  const FrameSlot& slot(long long frame) const { return slots_[frame % kCommandFrames]; }
  // Both players' commands of a frame, the blue one's first, the other's as known or guessed.
  void both_commands(long long frame, FrameCommands& both) const;
  FrameEvents step_one(GameState& state, long long frame);

  Side own_;
  std::array<FrameSlot, kCommandFrames> slots_{};
  std::array<GameState, kStates> states_;  // the state before each frame, at frame % kStates
  GameState shown_;
  long long frame_ = 0;
  long long own_through_ = -1;
  long long own_heard_through_ = -1;
  long long theirs_through_ = -1;  // the other's commands are known up to here, every frame
  long long confirmed_taken_ = -1;
  std::optional<long long> replay_from_;  // the first frame whose guess proved wrong
  long long replayed_ = 0;
  long long differ_after_ = -1;  // no step: the same game as the other's
  FrameCommands confirmed_commands_;
};

}  // namespace zerrit
