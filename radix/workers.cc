#include "radix/workers.h"

#ifdef _WIN32
#include <windows.h>

#include <bit>
#else
#include <sched.h>
#endif

#include <algorithm>

namespace numerica {
namespace {

// The whole machine's count says nothing of the CPUs a process is held to:
// more workers than those only take turns.
unsigned AllowedCpus() {
#ifdef _WIN32
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0 &&
      process != 0) {
    return static_cast<unsigned>(std::popcount(process));
  }
  // A process spread over processor groups has no one mask to show.
  return static_cast<unsigned>(GetActiveProcessorCount(ALL_PROCESSOR_GROUPS));
#else
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    return static_cast<unsigned>(CPU_COUNT(&set));
  }
  return std::thread::hardware_concurrency();
#endif
}

}  // namespace

unsigned HardwareThreads() {
  static const unsigned threads = std::max(1U, AllowedCpus());
  return threads;
}

}  // namespace numerica
