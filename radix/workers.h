// Worker threads that live and end inside one computation: the largest radix
// conversions and order searches share their work out among the cores.
#ifndef NUMERICA_RADIX_WORKERS_H_
#define NUMERICA_RADIX_WORKERS_H_

#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace numerica {

// The CPUs this process may run on (its affinity: taskset, a container's
// share), at least 1; asked of the system once.
unsigned HardwareThreads();

// Runs task(0) .. task(count - 1) at once: task(0) on this thread, each other
// on a worker thread that ends before the call returns. A worker's exception
// comes back here; a thread that cannot be had leaves its task to this one.
template <typename Task>
void RunTogether(unsigned count, const Task& task) {
  std::vector<std::exception_ptr> failures(count);
  {
    std::vector<std::jthread> workers;
    workers.reserve(count);
    for (unsigned i = 1; i < count; ++i) {
      try {
        workers.emplace_back([&task, &failures, i] {
          try {
            task(i);
          } catch (...) {
            failures[i] = std::current_exception();
          }
        });
      } catch (const std::system_error&) {
        task(i);
      }
    }
    task(0);
  }  // the workers join here
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace numerica

#endif  // NUMERICA_RADIX_WORKERS_H_
