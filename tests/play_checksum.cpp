// Plays the seeded game every build must play alike and prints its checksum; ends with status 1
// where it is not the one every build reaches. The browser's build runs it under node.
#include <cinttypes>
#include <cstdio>

#include "game_state.h"
#include "play.h"

int main() {
  zerrit::GameState state{zerrit::testing::kEveryBuildsSeed};
  zerrit::testing::FollowingPlayers players;
  zerrit::testing::play_following(state, zerrit::testing::kEveryBuildsFrames, players);
  const std::uint64_t sum = zerrit::checksum(state);
  std::printf("play checksum after %lld frames: %016" PRIx64 "\n",
              zerrit::testing::kEveryBuildsFrames, sum);
  return sum == zerrit::testing::kEveryBuildsChecksum ? 0 : 1;
}
