// The real game with its window surface on SDL's dummy driver, uncapped.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "environment.h"
#include "game.h"
#include "pixels.h"

namespace zerrit::testing {

class RealGame : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL's silent audio driver, so that sound opens the same everywhere.
    set_environment("SDL_AUDIODRIVER", "dummy");
    game = std::make_unique<Game>(
        GameOptions{.seed = 3, .frame_cap = 0, .font_path = ZERRIT_TEST_FONT, .out = &out});
  }

  SDL_Surface* screen() const { return game->screen(); }
  GameState& state() const { return game->state; }

  std::ostringstream out;
  std::unique_ptr<Game> game;
};

}  // namespace zerrit::testing
