#include "command_line.h"
#include "desktop.h"
#include "game.h"
#include "platform.h"

int main(int argc, char** argv) {
  zerrit::platform::reserve_standard_descriptors();
  zerrit::platform::ignore_broken_pipes();
  if (const auto status = zerrit::handle_command_line(argc, argv)) return *status;
  return zerrit::run_game();
}
