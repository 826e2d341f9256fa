#include "command_line.h"
#include "game.h"
#include "platform.h"

int main(int argc, char** argv) {
  zerrit::platform::prepare_process();
  zerrit::PlayRequest request;
  if (const auto status = zerrit::handle_command_line(argc, argv, request)) return *status;
  return zerrit::run_game(request);
}
