#include "game.h"

int main() {
  return zerrit::run_game();
}
