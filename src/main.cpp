#include "command_line.h"
#include "desktop.h"
#include "game.h"

int main(int argc, char** argv) {
  zerrit::reserve_standard_descriptors();
  if (const auto status = zerrit::handle_command_line(argc, argv)) return *status;
  return zerrit::run_game();
}
