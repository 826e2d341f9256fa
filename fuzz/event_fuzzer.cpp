// Turns arbitrary bytes into batches of SDL events and runs real frames on them.
// Each 4-byte chunk is one event; a chunk whose first byte is 0 ends the frame's batch.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>

#include "game.h"

namespace {

zerrit::Game& game() {
  static std::ostringstream out;
  static std::unique_ptr<zerrit::Game> instance = [] {
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    return std::make_unique<zerrit::Game>(zerrit::GameOptions{
        .seed = 1, .frame_cap = 0, .font_path = ZERRIT_FUZZ_FONT, .out = &out, .sound = false});
  }();
  out.str("");
  return *instance;
}

SDL_Event event_from(const std::uint8_t* chunk) {
  static constexpr SDL_Scancode kKeys[] = {
      SDL_SCANCODE_W,     SDL_SCANCODE_S,      SDL_SCANCODE_UP, SDL_SCANCODE_DOWN,
      SDL_SCANCODE_SPACE, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_P,  SDL_SCANCODE_RETURN};
  SDL_Event event{};
  const std::uint8_t kind = chunk[0] % 10;
  const SDL_Scancode key = chunk[1] < 200 ? kKeys[chunk[1] % 8]
                                          : static_cast<SDL_Scancode>(chunk[1] % SDL_NUM_SCANCODES);
  switch (kind) {
    case 1:
    case 2:
      event.type = kind == 1 ? SDL_KEYDOWN : SDL_KEYUP;
      event.key.keysym.scancode = key;
      event.key.keysym.sym = SDL_GetKeyFromScancode(key);
      event.key.keysym.mod = chunk[2] & 1 ? KMOD_LALT : KMOD_NONE;
      event.key.repeat = chunk[3] & 1;
      event.key.state = kind == 1 ? SDL_PRESSED : SDL_RELEASED;
      break;
    case 3:
      event.type = SDL_QUIT;
      break;
    case 4:
      event.type = SDL_WINDOWEVENT;
      event.window.event = chunk[1];
      event.window.data1 = chunk[2];
      event.window.data2 = chunk[3];
      break;
    case 5:
      event.type = SDL_TEXTINPUT;
      event.text.text[0] = static_cast<char>(chunk[1]);
      break;
    case 6:
      event.type = SDL_MOUSEMOTION;
      event.motion.x = chunk[1] * 5;
      event.motion.y = chunk[2] * 3;
      break;
    case 8:
      // Controllers that are not there, and devices that come and go.
      event.type = SDL_CONTROLLERDEVICEADDED + chunk[1] % 3;
      event.cdevice.which = chunk[2] % 4;
      break;
    case 9:
      event.type =
          chunk[1] % 3 == 0 ? SDL_CONTROLLERAXISMOTION : SDL_CONTROLLERBUTTONDOWN + chunk[1] % 2;
      event.cbutton.which = chunk[2] % 4;
      event.cbutton.button = chunk[3] % SDL_CONTROLLER_BUTTON_MAX;
      event.caxis.value = static_cast<Sint16>(chunk[3] << 8);
      break;
    default:
      event.type = SDL_MOUSEBUTTONDOWN;
      event.button.button = chunk[1];
      break;
  }
  return event;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zerrit::Game& running = game();
  for (std::size_t at = 0; at + 4 <= size; at += 4) {
    if (data[at] == 0) {
      running.run_frame();
      running.state.running = true;
      continue;
    }
    SDL_Event event = event_from(data + at);
    SDL_PushEvent(&event);
  }
  running.run_frame();
  running.state.running = true;
  return 0;
}
