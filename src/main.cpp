#include "desktop.h"
#include "game.h"

int main() {
  zerrit::reserve_standard_descriptors();
  return zerrit::run_game();
}
