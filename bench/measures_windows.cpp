#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include "measures.h"

namespace measures {
namespace {

double seconds(const FILETIME& kernel, const FILETIME& user) {
  const auto ticks = [](const FILETIME& time) {
    return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  };
  return (ticks(kernel) + ticks(user)) * 1e-7;  // in steps of 100 ns
}

}  // namespace

// The C runtime's allocator is a DLL's, which a program cannot stand in front of.
std::optional<long long> allocations() {
  return std::nullopt;
}

double process_cpu_seconds() {
  FILETIME created, ended, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
  return seconds(kernel, user);
}

double thread_cpu_ms() {
  FILETIME created, ended, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user);
  return seconds(kernel, user) * 1e3;
}

// The window system is not a process of its own that this one may read.
std::optional<double> display_server_cpu_seconds() {
  return std::nullopt;
}

double peak_resident_mib() {
  PROCESS_MEMORY_COUNTERS counters{};
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.PeakWorkingSetSize / (1024.0 * 1024.0);
}

}  // namespace measures
