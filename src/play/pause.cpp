#include "pause.h"

#include "input.h"

namespace zerrit {
namespace {

// A lost game has nothing in play to hold still, and a pause could never end there: Space
// is a press, and presses wait while paused.
void pause(GameState& state) {
  if (!state.lost) state.paused = true;
}

}  // namespace

void handle_play_input(GameState& state, const PlayInput& input, const RandomDraw& draw) {
  using enum PlayInput::Ask;
  switch (input.ask) {
    case pause_key:
      if (state.paused) {
        resume(state);
      } else {
        pause(state);
      }
      return;
    case keyboard_lost:
      state.keyboard_gone = true;
      return;
    case keyboard_back:
      state.keyboard_gone = false;
      return;
    case out_of_sight:
      pause(state);
      return;
    case quit:
      state.running = false;
      return;
    case press:
      zerrit::press(state, input.side, input.direction, input.by);
      return;
    case release:
      zerrit::release(state, input.side, input.by);
      return;
    case new_game:
      ask_for_new_game(state, draw);
      return;
  }
}

// Without the keyboard that both players share, nobody can play on.
void end_play_inputs(GameState& state) {
  if (state.keyboard_gone) pause(state);
  state.keyboard_gone = false;
}

}  // namespace zerrit
