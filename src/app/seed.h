// What the environment asks of a run, checked before the game relies on it.
#pragma once

#include <optional>

namespace zerrit {

inline constexpr const char* kSeedVariable = "ZERRIT_SEED";
// For tests that look at the window at known frames of play.
inline constexpr const char* kStopEveryVariable = "ZERRIT_STOP_EVERY";

// The seed a run asks for in ZERRIT_SEED, or none when it is unset or empty. Throws on a value that
// is not a whole number from 0 to 4294967295.
std::optional<unsigned> seed_from_environment();
// How many steps of play apart the game stops itself, as ZERRIT_STOP_EVERY asks; 0 when it is
// unset or empty. Throws on a value that is not a whole number from 1 to 4294967295.
unsigned stop_every_from_environment();

}  // namespace zerrit
