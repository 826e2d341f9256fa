// What the benchmark reads of the process and the system, which each system tells its own way.
#pragma once

#include <optional>

namespace measures {

// Allocations made in the process so far, SDL's and the C library's included; none where
// they cannot be counted.
std::optional<long long> allocations();
// CPU time of every thread of the process.
double process_cpu_seconds();
// CPU time of the calling thread.
double thread_cpu_ms();
// CPU time of the display server the window lives on; none where it cannot be read.
std::optional<double> display_server_cpu_seconds();
double peak_resident_mib();

}  // namespace measures
