#include "sound_libraries.h"

namespace zerrit {

// Where SDL's audio drivers load nothing that writes on standard error of its own (Windows).
void quiet_sound_libraries() {}

}  // namespace zerrit
