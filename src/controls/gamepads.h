// Game controllers, connected and removed at any time. The first connected steers the blue
// paddle and the second the red; more wait until one of those leaves. The D-pad and the left
// stick press and release their paddle as its keys do; A, B or Start after a loss starts a
// new game, as Space does.
#pragma once

#include <SDL.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "frame_commands.h"
#include "game_state.h"

namespace zerrit {

// The stick counts as pressed beyond a third of its travel, and as let go only once back
// within a quarter, so a stick resting near the edge of the dead zone does not flicker.
inline constexpr int kStickPressedBeyond = 32767 / 3;
inline constexpr int kStickReleasedWithin = 32767 / 4;

// Where the stick counts as held, from where it counted before and where it is now.
enum class StickZone { up, centre, down };
StickZone stick_zone(StickZone before, int value);

class Gamepads {
 public:
  // Device, button and axis events of controllers, as the frame's presses, releases and new
  // games; every other event is left alone.
  void handle(const SDL_Event& event, FrameCommands& commands);

  // The controller steering each paddle, or -1 for none.
  SDL_JoystickID steering(Side side) const { return seats_[seat_of(side)]; }

 private:
  struct ControllerCloser {
    void operator()(SDL_GameController* controller) const { SDL_GameControllerClose(controller); }
  };
  struct Pad {
    std::unique_ptr<SDL_GameController, ControllerCloser> controller;
    SDL_JoystickID id;
    StickZone stick = StickZone::centre;
  };

  void connect(int device_index);
  void disconnect(FrameCommands& commands, SDL_JoystickID id);
  Pad* find(SDL_JoystickID id);
  std::optional<Side> side_of(SDL_JoystickID id) const;
  static std::size_t seat_of(Side side) { return side == Side::blue ? 0 : 1; }

  std::vector<Pad> pads_;                        // in the order they were connected
  std::array<SDL_JoystickID, 2> seats_{-1, -1};  // blue, red
};

}  // namespace zerrit
