#include "command_line.h"
#include "game.h"
#include "platform.h"

int main(int argc, char** argv) {
  zerrit::platform::prepare_process();
  if (const auto status = zerrit::handle_command_line(argc, argv)) return *status;
  return zerrit::run_game();
}
