// The few things that differ from one operating system to another, each behind one call.
#pragma once

#include <chrono>

namespace zerrit::platform {

// Sleeps until the steady clock reaches deadline, however often the sleep is interrupted.
void sleep_until(std::chrono::steady_clock::time_point deadline);

// Asks the system to wake this thread as close to its deadlines as it can.
void use_precise_timers();

}  // namespace zerrit::platform
