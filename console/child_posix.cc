// The child of an entry's work at a POSIX terminal: a fork that does the
// work and writes its answer into a pipe, awaited in the session's one wait
// and ended with SIGKILL.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <optional>

#include "console/child.h"
#include "console/terminal.h"

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace numerica {

struct Child {
  pid_t pid = -1;
  int answer = -1;  // the pipe's end that the parent reads
};

namespace {

// The child's side: the work, its answer into the pipe, and an end that
// runs nothing of the parent's (no atexit, no libedit teardown).
[[noreturn]] void DoWork(std::string_view request, Work work, int answer) {
#ifdef __linux__
  (void)prctl(PR_SET_PDEATHSIG, SIGKILL);  // no work outlives the program
#endif
  // Ctrl-C reaches the child too; the parent decides what it means. The
  // other signals do to the child what they do by default.
  (void)std::signal(SIGINT, SIG_IGN);
  for (const int signo : {SIGWINCH, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) {
    (void)std::signal(signo, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  (void)sigprocmask(SIG_SETMASK, &none, nullptr);
  std::FILE* out = fdopen(answer, "w");
  int status = 1;
  try {
    if (out != nullptr) {
      work(request, out);
      if (std::fflush(out) == 0) status = 0;
    }
  } catch (...) {  // out of memory: the parent goes on without the answer
  }
  _exit(status);
}

// Whether a Ctrl-C has come since the line was read, still blocked; takes it.
bool InterruptWaiting() {
  sigset_t pending;
  if (TakeInterrupt()) return true;
  if (sigpending(&pending) != 0 || sigismember(&pending, SIGINT) != 1) {
    return false;
  }
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  const timespec now{0, 0};
  return sigtimedwait(&interrupt, nullptr, &now) == SIGINT;
}

}  // namespace

ChildStart StartChild(Console& console, std::string_view request, Work work,
                      Child*& child) {
  if (InterruptWaiting()) return ChildStart::kInterrupted;
  (void)std::fflush(console.out);
  int pipe_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) return ChildStart::kNone;
  const pid_t pid = fork();
  if (pid == 0) {
    (void)close(pipe_ends[0]);
    DoWork(request, work, pipe_ends[1]);
  }
  (void)close(pipe_ends[1]);
  if (pid < 0) {
    (void)close(pipe_ends[0]);
    return ChildStart::kNone;
  }
  child = new Child{pid, pipe_ends[0]};
  return ChildStart::kStarted;
}

ChildEvent AwaitChild(Console& /*console*/, Child& child, int quiet,
                      std::string& bytes) {
  for (;;) {
    switch (WaitFor(child.answer, quiet)) {
      case Waited::kReady:
        break;
      case Waited::kQuiet:
        return ChildEvent::kQuiet;
      case Waited::kInterrupted:
        (void)TakeInterrupt();
        return ChildEvent::kInterrupted;
      case Waited::kSignal:  // a new window size: the wait goes on
        continue;
      case Waited::kFailed:
        return ChildEvent::kEnded;
    }
    char block[1 << 16];
    const ssize_t got = read(child.answer, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return ChildEvent::kEnded;  // finished, or died
    bytes.assign(block, static_cast<std::size_t>(got));
    return ChildEvent::kOutput;
  }
}

void EndChild(Child* child) {
  (void)kill(child->pid, SIGKILL);  // nothing if it has ended already
  while (waitpid(child->pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  (void)close(child->answer);
  delete child;
}

Shown ShowWhileWorking(Console& console, std::string_view bytes) {
  if (WriteStoppable(fileno(console.out), bytes)) return Shown::kShown;
  if (TakeInterrupt()) return Shown::kInterrupted;
  console.failure = errno != 0 ? errno : EIO;
  return Shown::kFailed;
}

int WindowColumns(Console& console) {
  winsize window{};
  if (ioctl(fileno(console.out), TIOCGWINSZ, &window) != 0) return 0;
  return window.ws_col;
}

std::optional<int> ServeWork(int /*argc*/, const char* const* /*argv*/,
                             Work /*work*/) {
  return std::nullopt;  // the child is a fork, handed its work directly
}

}  // namespace numerica
