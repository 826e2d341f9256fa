// What the environment asks of a run, checked before the game relies on it.
#pragma once

#include <optional>

namespace zerrit {

inline constexpr const char* kSeedVariable = "ZERRIT_SEED";

// The seed a run asks for in ZERRIT_SEED, or none when it is unset or empty. Throws on a value that
// is not a whole number from 0 to 4294967295.
std::optional<unsigned> seed_from_environment();

}  // namespace zerrit
