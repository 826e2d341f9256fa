#include "gamepads.h"

#include <algorithm>

namespace zerrit {
namespace {

// Each controller's inputs are told apart from the keys' and from each other's.
enum Control { kDpadUp, kDpadDown, kStick, kControls };
InputSource source(SDL_JoystickID id, Control control) {
  return 1000 + id * kControls + control;
}

PlayInput pressed(Side side, Direction direction, InputSource by) {
  return {.ask = PlayInput::Ask::press, .side = side, .direction = direction, .by = by};
}
PlayInput released(Side side, InputSource by) {
  return {.ask = PlayInput::Ask::release, .side = side, .by = by};
}

bool asks_for_new_game(Uint8 button) {
  return button == SDL_CONTROLLER_BUTTON_A || button == SDL_CONTROLLER_BUTTON_B ||
         button == SDL_CONTROLLER_BUTTON_START;
}

}  // namespace

StickZone stick_zone(StickZone before, int value) {
  if (value <= -kStickPressedBeyond) return StickZone::up;
  if (value >= kStickPressedBeyond) return StickZone::down;
  if (before == StickZone::up && value < -kStickReleasedWithin) return StickZone::up;
  if (before == StickZone::down && value > kStickReleasedWithin) return StickZone::down;
  return StickZone::centre;
}

Gamepads::Pad* Gamepads::find(SDL_JoystickID id) {
  for (Pad& pad : pads_) {
    if (pad.id == id) return &pad;
  }
  return nullptr;
}

std::optional<Side> Gamepads::side_of(SDL_JoystickID id) const {
  for (Side side : {Side::blue, Side::red}) {
    if (seats_[seat_of(side)] == id) return side;
  }
  return std::nullopt;
}

void Gamepads::connect(int device_index) {
  SDL_GameController* opened = SDL_GameControllerOpen(device_index);
  if (!opened) return;  // gone again, or not a controller SDL can map: nothing to steer with
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(opened));
  if (find(id)) {
    SDL_GameControllerClose(opened);  // already connected: an added event again changes nothing
    return;
  }
  pads_.push_back({std::unique_ptr<SDL_GameController, ControllerCloser>(opened), id});
  for (SDL_JoystickID& seat : seats_) {
    if (seat == -1) {
      seat = id;
      return;
    }
  }
}

void Gamepads::disconnect(FrameCommands& commands, SDL_JoystickID id) {
  if (const std::optional<Side> side = side_of(id)) {
    // As if each of its inputs were let go.
    for (Control control : {kDpadUp, kDpadDown, kStick}) {
      commands.add(released(*side, source(id, control)));
    }
    SDL_JoystickID& seat = seats_[seat_of(*side)];
    seat = -1;
    // The place goes to the controller waiting longest.
    for (const Pad& pad : pads_) {
      if (pad.id != id && !side_of(pad.id)) {
        seat = pad.id;
        break;
      }
    }
  }
  std::erase_if(pads_, [id](const Pad& pad) { return pad.id == id; });
}

void Gamepads::handle(const SDL_Event& event, FrameCommands& commands) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      connect(event.cdevice.which);
      return;
    case SDL_CONTROLLERDEVICEREMOVED:
      disconnect(commands, event.cdevice.which);
      return;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const std::optional<Side> side = side_of(event.cbutton.which);
      if (!side) return;
      const SDL_JoystickID id = event.cbutton.which;
      const Uint8 button = event.cbutton.button;
      if (event.type == SDL_CONTROLLERBUTTONUP) {
        if (button == SDL_CONTROLLER_BUTTON_DPAD_UP)
          commands.add(released(*side, source(id, kDpadUp)));
        if (button == SDL_CONTROLLER_BUTTON_DPAD_DOWN) {
          commands.add(released(*side, source(id, kDpadDown)));
        }
        return;
      }
      if (button == SDL_CONTROLLER_BUTTON_DPAD_UP) {
        commands.add(pressed(*side, Direction::up, source(id, kDpadUp)));
      } else if (button == SDL_CONTROLLER_BUTTON_DPAD_DOWN) {
        commands.add(pressed(*side, Direction::down, source(id, kDpadDown)));
      } else if (asks_for_new_game(button)) {
        commands.add({.ask = PlayInput::Ask::new_game});
      }
      return;
    }
    case SDL_CONTROLLERAXISMOTION: {
      const std::optional<Side> side = side_of(event.caxis.which);
      Pad* pad = find(event.caxis.which);
      if (!side || !pad || event.caxis.axis != SDL_CONTROLLER_AXIS_LEFTY) return;
      const StickZone now = stick_zone(pad->stick, event.caxis.value);
      if (now == pad->stick) return;
      const InputSource stick = source(pad->id, kStick);
      if (pad->stick != StickZone::centre) commands.add(released(*side, stick));
      pad->stick = now;
      if (now != StickZone::centre) {
        commands.add(pressed(*side, now == StickZone::up ? Direction::up : Direction::down, stick));
      }
      return;
    }
    default:
      return;
  }
}

}  // namespace zerrit
