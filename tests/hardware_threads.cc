// Prints HardwareThreads(), the count of CPUs that this process may run on,
// for a test that starts it under affinity masks of its own choosing.
#include <cstdio>

#include "radix/workers.h"

int main() {
  return std::printf("%u\n", numerica::HardwareThreads()) > 0 ? 0 : 1;
}
