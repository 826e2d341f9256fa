#include <windows.h>

#include <cstdlib>

#include "environment.h"

namespace zerrit::testing {

// Both the C library's copy of the environment and the process's own block, so that SDL_getenv
// sees the change whichever it reads; an empty value removes a name from both.
void set_environment(const char* name, const char* value) {
  _putenv_s(name, value ? value : "");
  SetEnvironmentVariableA(name, value);
}

}  // namespace zerrit::testing
