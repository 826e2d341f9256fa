#include "seed.h"

#include <SDL.h>

#include <charconv>
#include <cstring>
#include <string>

#include "sdl_handles.h"

namespace zerrit {

std::optional<unsigned> seed_from_environment() {
  // SDL's reading of the environment, which sees what SDL_setenv set on every system.
  const char* value = SDL_getenv(kSeedVariable);
  if (!value || *value == '\0') return std::nullopt;  // set empty, as unset
  unsigned seed = 0;
  const char* end = value + std::strlen(value);
  const auto [stop, error] = std::from_chars(value, end, seed);
  if (error != std::errc{} || stop != end) {
    fail(std::string(kSeedVariable) + " must be a whole number from 0 to 4294967295",
         (std::string("not \"") + value + "\"").c_str());
  }
  return seed;
}

}  // namespace zerrit
