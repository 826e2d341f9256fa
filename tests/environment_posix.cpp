#include <cstdlib>

#include "environment.h"

namespace zerrit::testing {

void set_environment(const char* name, const char* value) {
  if (value) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

}  // namespace zerrit::testing
