#include <dirent.h>
#include <sys/resource.h>
#include <time.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "measures.h"

// Every allocation in the process, SDL's and the C library's included.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void __libc_free(void*);
static std::atomic<long long> allocated{0};
extern "C" void* malloc(size_t size) {
  allocated.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size) {
  allocated.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
extern "C" void* realloc(void* pointer, size_t size) {
  allocated.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(pointer, size);
}
extern "C" void free(void* pointer) {
  __libc_free(pointer);
}

namespace measures {
namespace {

// CPU time of every thread of a process, from the scheduler's own count in nanoseconds.
double cpu_seconds_of(const std::string& pid) {
  const std::string tasks = "/proc/" + pid + "/task";
  double total = 0;
  if (DIR* folder = opendir(tasks.c_str())) {
    while (const dirent* entry = readdir(folder)) {
      if (entry->d_name[0] == '.') continue;
      std::ifstream schedstat(tasks + "/" + entry->d_name + "/schedstat");
      unsigned long long on_cpu_ns = 0;
      if (schedstat >> on_cpu_ns) total += on_cpu_ns * 1e-9;
    }
    closedir(folder);
  }
  return total;
}

// The display server the game's window lives on: the processes ZERRIT_BENCH_SERVER_PID names,
// by their ids with commas between (a Wayland compositor, and the Xwayland it runs), or the X
// server by its lock file; none without one.
std::vector<std::string> display_server_pids() {
  std::vector<std::string> pids;
  if (const char* named = std::getenv("ZERRIT_BENCH_SERVER_PID")) {
    std::istringstream list(named);
    for (std::string pid; std::getline(list, pid, ',');) {
      if (!pid.empty()) pids.push_back(pid);
    }
    return pids;
  }
  const char* display = std::getenv("DISPLAY");
  if (!display || display[0] != ':') return pids;
  std::ifstream lock(std::string("/tmp/.X") + std::to_string(std::atoi(display + 1)) + "-lock");
  std::string pid;
  if (lock >> pid) pids.push_back(pid);
  return pids;
}

double seconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

}  // namespace

std::optional<long long> allocations() {
  return allocated.load(std::memory_order_relaxed);
}

double process_cpu_seconds() {
  return seconds(CLOCK_PROCESS_CPUTIME_ID);
}

double thread_cpu_ms() {
  return seconds(CLOCK_THREAD_CPUTIME_ID) * 1e3;
}

std::optional<double> display_server_cpu_seconds() {
  static const std::vector<std::string> pids = display_server_pids();
  double total = 0;
  for (const std::string& pid : pids) total += cpu_seconds_of(pid);
  return total;
}

double peak_resident_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

}  // namespace measures
