// Preloaded into numerica by the tests (LD_PRELOAD), so that a test holds an
// entry's work still for as long as it likes, whatever the speed of the
// machine. The test makes the file that HOLD_WORK names, holding the name of
// the program; the next process to start an entry's work whose command line
// holds that name takes the file away and stops itself (SIGSTOP) before the
// work begins. The test lets it go on with SIGCONT, or leaves it stopped for
// Ctrl-C to end. See tests/held_work.py.
//
// At a POSIX terminal the work runs in a child that the program forks; the
// child stops as it opens the stream for its answer, its setup done (killed
// with its parent, its own signals). When the file's second line is "after
// output", it stops instead just after it first flushes that stream: what
// the work shows before going on has then been sent out.
//
// Under Wine numerica.exe starts itself again, a Linux process that Wine
// forks and executes; it stops as the Windows loader maps kernel32.dll, which
// comes only once its parent has let it run, after CreateProcess. Wine starts
// processes of its own too (explorer.exe when a program first needs it),
// hence the name.
//
// The same library puts a Ctrl-C before what the program does next. Under
// Wine a Ctrl-C at the console reaches the program as SIGINT, on which Wine
// starts a thread to run the program's control handler, while the thread
// that took the signal goes on. The test makes the file that HOLD_HANDLER
// names, holding a process id; the next thread that process starts runs to
// its end before the thread that started it goes on.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

// In the child of a fork: HOLD_WORK as the parent read it.
const char* forked_flag = nullptr;
// The stream after whose first flush the work stops, if any.
std::FILE* held_stream = nullptr;
constexpr std::string_view kAfterOutput = "after output";

template <typename Function>
Function* Next(const char* name) {
  return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

// Reads at most `size` bytes of the file `path` into `buffer`; returns how
// many, or 0 if it cannot be read. Safe in the child of a fork.
std::size_t ReadFile(const char* path, char* buffer, std::size_t size) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const ssize_t got = read(fd, buffer, size);
  (void)close(fd);
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

enum class Hold { kNone, kNow, kAfterOutput };

// Whether the test holds the next work of the program that the file `flag`
// names, and this process's command line holds the name, and when: the
// first such process to take the file away is the one held.
Hold HeldHere(const char* flag) {
  if (flag == nullptr) return Hold::kNone;
  char asked[256];
  const std::string_view lines(asked, ReadFile(flag, asked, sizeof asked));
  const std::size_t name_end = lines.find('\n');
  const std::string_view name = lines.substr(0, name_end);
  char command[4096];
  const std::size_t command_size =
      ReadFile("/proc/self/cmdline", command, sizeof command);
  const std::string_view line(command, command_size);
  if (line.find(name) == std::string_view::npos || unlink(flag) != 0) {
    return Hold::kNone;
  }
  return name_end != std::string_view::npos &&
                 lines.substr(name_end + 1) == kAfterOutput
             ? Hold::kAfterOutput
             : Hold::kNow;
}

// Whether the file `flag` names this process; the first look that finds it
// so takes the file away.
bool NamesThisProcess(const char* flag) {
  if (flag == nullptr) return false;
  char named[32];
  const std::size_t named_size = ReadFile(flag, named, sizeof named);
  char pid[32];
  const int pid_size =
      std::snprintf(pid, sizeof pid, "%ld", static_cast<long>(getpid()));
  return std::string_view(named, named_size) ==
             std::string_view(pid, static_cast<std::size_t>(pid_size)) &&
         unlink(flag) == 0;
}

// The thread awaited: what it runs, and the key whose destructor tells its
// end, which comes through pthread_exit under Wine. Only one at a time: the
// test names the process once for each thread.
struct Awaited {
  void* (*routine)(void*) = nullptr;
  void* arg = nullptr;
  sem_t ended;
  pthread_key_t key;
};
Awaited awaited;

void TellEnded(void* /*value*/) { (void)sem_post(&awaited.ended); }

void* RunAwaited(void* /*unused*/) {
  (void)pthread_setspecific(awaited.key, &awaited);  // not null: told at end
  return awaited.routine(awaited.arg);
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
  switch (HeldHere(forked_flag)) {
    case Hold::kNone:
      break;
    case Hold::kNow:
      (void)raise(SIGSTOP);
      break;
    case Hold::kAfterOutput:
      held_stream = stream;
      break;
  }
  forked_flag = nullptr;
  return stream;
}

// Wine calls it from its SIGINT handler holding none of its locks, so the
// thread that took the signal may wait here while the handler runs.
extern "C" int pthread_create(pthread_t* thread,
                              const pthread_attr_t* attributes,
                              void* (*routine)(void*), void* arg) noexcept {
  using Create =
      int(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static auto* const real_create = Next<Create>("pthread_create");
  if (!NamesThisProcess(std::getenv("HOLD_HANDLER"))) {
    return real_create(thread, attributes, routine, arg);
  }
  static const bool ready = sem_init(&awaited.ended, 0, 0) == 0 &&
                            pthread_key_create(&awaited.key, TellEnded) == 0;
  if (!ready) return EAGAIN;
  awaited.routine = routine;
  awaited.arg = arg;
  const int result = real_create(thread, attributes, RunAwaited, nullptr);
  if (result == 0) {
    while (sem_wait(&awaited.ended) != 0 && errno == EINTR) {
    }
  }
  return result;
}

extern "C" int fflush(std::FILE* stream) {
  static auto* const real_fflush = Next<int(std::FILE*)>("fflush");
  const int flushed = real_fflush(stream);
  if (stream != nullptr && stream == held_stream) {
    held_stream = nullptr;
    (void)raise(SIGSTOP);
  }
  return flushed;
}

extern "C" void* mmap(void* address, std::size_t length, int protection,
                      int flags, int fd, off_t offset) noexcept {
  static auto* const real_mmap =
      Next<void*(void*, std::size_t, int, int, int, off_t)>("mmap");
  const char* flag = std::getenv("HOLD_WORK");
  if (fd >= 0 && flag != nullptr && IsKernel32(fd) &&
      HeldHere(flag) == Hold::kNow) {
    (void)raise(SIGSTOP);
  }
  return real_mmap(address, length, protection, flags, fd, offset);
}
