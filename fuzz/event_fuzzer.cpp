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
    return std::make_unique<zerrit::Game>(
        zerrit::GameOptions{.seed = 1, .frame_cap = 0, .font_path = ZERRIT_FUZZ_FONT, .out = &out});
  }();
  out.str("");
  return *instance;
}

SDL_Event event_from(const std::uint8_t* chunk) {
  static constexpr SDL_Keycode kKeys[] = {SDLK_w,     SDLK_s,      SDLK_UP, SDLK_DOWN,
                                          SDLK_SPACE, SDLK_ESCAPE, SDLK_a,  SDLK_RETURN};
  SDL_Event event{};
  const std::uint8_t kind = chunk[0] % 8;
  const SDL_Keycode key =
      chunk[1] < 200 ? kKeys[chunk[1] % 8] : static_cast<SDL_Keycode>(chunk[1] | chunk[2] << 8);
  switch (kind) {
    case 1:
    case 2:
      event.type = kind == 1 ? SDL_KEYDOWN : SDL_KEYUP;
      event.key.keysym.sym = key;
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
