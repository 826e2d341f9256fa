// Writes the Linux build's first frame for a seed as a binary PPM on standard output, for the
// browser build's to be compared with: first_frame <seed> <font> [frames]. Given a number of
// frames, the picture of the last of them, each ending 1/120 s after the one before, as at
// the cap. Runs on SDL's dummy driver.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <vector>

#include "game.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::cerr << "usage: first_frame <seed> <font> [frames]\n";
    return 2;
  }
  const long frames = argc == 4 ? std::strtol(argv[3], nullptr, 10) : 1;
  std::ostringstream out;
  zerrit::FrameClock::Clock::time_point now{};
  const auto next_end = [&now] { return now += std::chrono::nanoseconds(1'000'000'000) / 120; };
  zerrit::Game game({.seed = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)),
                     .frame_cap = 0,
                     .font_path = argv[2],
                     .out = &out,
                     .now = next_end,
                     .sound = false});
  for (long frame = 0; frame < frames; ++frame) game.run_frame();
  SDL_Surface* screen = game.screen();
  std::vector<unsigned char> rgb;
  rgb.reserve(static_cast<std::size_t>(screen->w) * screen->h * 3);
  for (int y = 0; y < screen->h; ++y) {
    const auto* row = static_cast<const Uint8*>(screen->pixels) + y * screen->pitch;
    for (int x = 0; x < screen->w; ++x) {
      Uint32 pixel = 0;
      std::memcpy(&pixel, row + x * screen->format->BytesPerPixel, screen->format->BytesPerPixel);
      Uint8 r = 0, g = 0, b = 0;
      SDL_GetRGB(pixel, screen->format, &r, &g, &b);
      rgb.insert(rgb.end(), {r, g, b});
    }
  }
  std::printf("P6\n%d %d\n255\n", screen->w, screen->h);
  std::fwrite(rgb.data(), 1, rgb.size(), stdout);
  return 0;
}
