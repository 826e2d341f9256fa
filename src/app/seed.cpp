#include "seed.h"

#include <SDL.h>

#include <charconv>
#include <cstring>
#include <string>

#include "sdl_handles.h"

namespace zerrit {

namespace {

std::optional<unsigned> whole_number_from_environment(const char* variable, unsigned lowest) {
  // SDL's reading of the environment, which sees what SDL_setenv set on every system.
  const char* value = SDL_getenv(variable);
  if (!value || *value == '\0') return std::nullopt;  // set empty, as unset
  unsigned number = 0;
  const char* end = value + std::strlen(value);
  const auto [stop, error] = std::from_chars(value, end, number);
  if (error != std::errc{} || stop != end || number < lowest) {
    fail(std::string(variable) + " must be a whole number from " + std::to_string(lowest) +
             " to 4294967295",
         (std::string("not \"") + value + "\"").c_str());
  }
  return number;
}

}  // namespace

std::optional<unsigned> seed_from_environment() {
  return whole_number_from_environment(kSeedVariable, 0);
}

unsigned stop_every_from_environment() {
  return whole_number_from_environment(kStopEveryVariable, 1).value_or(0);
}

}  // namespace zerrit
