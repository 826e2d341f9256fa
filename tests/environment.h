// Setting and unsetting environment variables where the game reads them (SDL_getenv).
#pragma once

namespace zerrit::testing {

// Sets name to value, or removes it when value is null.
void set_environment(const char* name, const char* value);

}  // namespace zerrit::testing
