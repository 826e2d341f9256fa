#include <gtest/gtest.h>

#include <optional>

#include "environment.h"
#include "sdl_handles.h"
#include "seed.h"

namespace zerrit {
namespace {

struct SeedCase {
  const char* value;  // null: unset
  std::optional<unsigned> seed;
  bool refused;
};

TEST(Seed, AWholeNumberFixesItUnsetOrEmptyLeavesItFreeAnythingElseIsRefused) {
  const SeedCase cases[] = {
      {nullptr, std::nullopt, false},
      {"", std::nullopt, false},
      {"0", 0u, false},
      {"4294967295", 4294967295u, false},
      {"12abc", std::nullopt, true},
      {"4294967296", std::nullopt, true},
      {" 1", std::nullopt, true},
      {"-1", std::nullopt, true},
  };
  for (const SeedCase& c : cases) {
    testing::set_environment(kSeedVariable, c.value);
    const char* shown = c.value ? c.value : "(unset)";
    if (c.refused) {
      EXPECT_THROW(seed_from_environment(), PlatformError) << shown;
    } else {
      EXPECT_EQ(seed_from_environment(), c.seed) << shown;
    }
  }
  testing::set_environment(kSeedVariable, nullptr);
}

struct StopCase {
  const char* value;  // null: unset
  unsigned every;     // 0: never stops
  bool refused;
};

TEST(StopEvery, AWholeNumberFromOneStopsThereUnsetOrEmptyNeverAnythingElseIsRefused) {
  const StopCase cases[] = {
      {nullptr, 0, false},     {"", 0, false},
      {"1", 1, false},         {"4294967295", 4294967295u, false},
      {"0", 0, true},          {"120 ", 0, true},
      {"4294967296", 0, true}, {"-120", 0, true},
  };
  for (const StopCase& c : cases) {
    testing::set_environment(kStopEveryVariable, c.value);
    const char* shown = c.value ? c.value : "(unset)";
    if (c.refused) {
      EXPECT_THROW(stop_every_from_environment(), PlatformError) << shown;
    } else {
      EXPECT_EQ(stop_every_from_environment(), c.every) << shown;
    }
  }
  testing::set_environment(kStopEveryVariable, nullptr);
}

}  // namespace
}  // namespace zerrit
