// Preloaded into numerica by the tests (LD_PRELOAD), so that a test holds an
// entry's work still for as long as it likes, whatever the speed of the
// machine. Once the test has made the file that HOLD_WORK names, the next
// process to start an entry's work takes the file away and stops itself
// (SIGSTOP) before the work begins. The test lets it go on with SIGCONT, or
// leaves it stopped for Ctrl-C to end. See tests/held_work.py.
//
// At a POSIX terminal the work runs in a child that the program forks; the
// child stops as it opens the stream for its answer, its setup done (killed
// with its parent, its own signals). Under Wine numerica.exe starts itself
// again, a Linux process that Wine forks and executes; it stops as the
// Windows loader maps kernel32.dll, which comes only once its parent has
// let it run, after CreateProcess.
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

// In the child of a fork: HOLD_WORK as the parent read it.
const char* forked_flag = nullptr;

template <typename Function>
Function* Next(const char* name) {
  return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

// Stops this process if the test holds the next work: the first process to
// take the file away is the one held.
void HoldIf(const char* flag) {
  if (flag != nullptr && unlink(flag) == 0) (void)raise(SIGSTOP);
}

bool IsKernel32(int fd) {
  char link[32];
  (void)std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[4096];
  const ssize_t size = readlink(link, path, sizeof path);
  return size > 0 && std::string_view(path, static_cast<std::size_t>(size))
                         .ends_with("/kernel32.dll");
}

}  // namespace

extern "C" pid_t fork() noexcept {
  static auto* const real_fork = Next<pid_t()>("fork");
  // Read before the fork: the child of a program with threads may call only
  // what is safe in a signal handler.
  const char* flag = std::getenv("HOLD_WORK");
  const pid_t pid = real_fork();
  if (pid == 0) forked_flag = flag;
  return pid;
}

extern "C" std::FILE* fdopen(int fd, const char* mode) noexcept {
  static auto* const real_fdopen = Next<std::FILE*(int, const char*)>("fdopen");
  std::FILE* stream = real_fdopen(fd, mode);
  HoldIf(forked_flag);
  forked_flag = nullptr;
  return stream;
}

extern "C" void* mmap(void* address, std::size_t length, int protection,
                      int flags, int fd, off_t offset) noexcept {
  static auto* const real_mmap =
      Next<void*(void*, std::size_t, int, int, int, off_t)>("mmap");
  const char* flag = std::getenv("HOLD_WORK");
  if (fd >= 0 && flag != nullptr && IsKernel32(fd)) HoldIf(flag);
  return real_mmap(address, length, protection, flags, fd, offset);
}
