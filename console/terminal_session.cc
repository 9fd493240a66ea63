// The session at a POSIX terminal: its signals, the terminal's modes as the
// program found them, and the one wait where signals get through.
//
// Ctrl-C and a change of window size are blocked except while the program
// waits (for a key, or for an entry's work), so neither can slip between a
// check and the wait. The signals that end the program (SIGTERM, SIGHUP,
// SIGQUIT) give the terminal back as found first; Ctrl-Z gives it back while
// the program is stopped and takes it again when it goes on. The busy text
// of an entry's work is taken away before either, and shown again when the
// program goes on.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <iterator>

#include "console/child.h"
#include "console/terminal.h"

namespace numerica {
namespace {

volatile std::sig_atomic_t interrupted = 0;
volatile std::sig_atomic_t resized = 0;
// The terminal and its modes as the program found them, for a signal that
// ends or stops the program.
int terminal_fd = -1;
int shown_fd = -1;  // where the program's output shows
termios found_modes{};
sigset_t waiting{};  // the signal mask while the program waits

constexpr int kSessionSignals[] = {SIGINT, SIGWINCH, SIGTERM,
                                   SIGHUP, SIGQUIT,  SIGTSTP};
struct sigaction found_actions[std::size(kSessionSignals)] = {};

// The busy text and its eraser while it shows, for the handlers.
constexpr std::size_t kMostBusy = 256;
char busy_show[kMostBusy];
char busy_erase[kMostBusy];
volatile std::sig_atomic_t busy_show_size = 0;
volatile std::sig_atomic_t busy_erase_size = 0;

// Pastes are marked (bracketed paste) only while the editor reads a line:
// the shell gets a terminal that marks none.
constexpr std::string_view kMarkPastes = "\033[?2004h";
constexpr std::string_view kUnmarkPastes = "\033[?2004l";
volatile std::sig_atomic_t pastes_marked = 0;

void WriteRaw(const char* bytes, std::sig_atomic_t size) {
  if (shown_fd < 0) return;
  for (std::size_t sent = 0; sent < static_cast<std::size_t>(size);) {
    const ssize_t count = write(shown_fd, bytes + sent, size - sent);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    sent += static_cast<std::size_t>(count);
  }
}

void WritePasteMarking(std::string_view marking) {
  WriteRaw(marking.data(), static_cast<std::sig_atomic_t>(marking.size()));
}

extern "C" void OnInterrupt(int /*signal*/) { interrupted = 1; }
extern "C" void OnResize(int /*signal*/) { resized = 1; }

// SIGTERM, SIGHUP, SIGQUIT: no busy text left behind, pastes unmarked, the
// terminal as found, then the signal's own end.
extern "C" void OnFatal(int signo) {
  WriteRaw(busy_erase, busy_erase_size);
  if (pastes_marked != 0) WritePasteMarking(kUnmarkPastes);
  (void)tcsetattr(terminal_fd, TCSADRAIN, &found_modes);
  (void)std::signal(signo, SIG_DFL);
  (void)raise(signo);  // delivered when the handler returns
}

// Ctrl-Z: the busy text taken away, pastes unmarked and the terminal as
// found while stopped; the session's mode and marks again once continued,
// the busy text shown again if the work is still silent, and the line
// redrawn at the next read.
extern "C" void OnStop(int /*signal*/) {
  const int saved_errno = errno;
  termios session{};
  (void)tcgetattr(terminal_fd, &session);
  WriteRaw(busy_erase, busy_erase_size);
  if (pastes_marked != 0) WritePasteMarking(kUnmarkPastes);
  (void)tcsetattr(terminal_fd, TCSADRAIN, &found_modes);
  struct sigaction stop {};
  struct sigaction self {};
  stop.sa_handler = SIG_DFL;
  (void)sigaction(SIGTSTP, &stop, &self);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  (void)raise(SIGTSTP);
  (void)sigprocmask(SIG_UNBLOCK, &tstp, nullptr);  // stops here
  (void)sigaction(SIGTSTP, &self, nullptr);
  (void)tcsetattr(terminal_fd, TCSADRAIN, &session);
  if (pastes_marked != 0) WritePasteMarking(kMarkPastes);
  WriteRaw(busy_show, busy_show_size);
  resized = 1;  // the screen may have changed meanwhile
  errno = saved_errno;
}

// Blocks the session's signals for as long as it lives.
struct Blocked {
  sigset_t before{};
  Blocked() {
    sigset_t all;
    sigemptyset(&all);
    for (const int signo : kSessionSignals) sigaddset(&all, signo);
    (void)sigprocmask(SIG_BLOCK, &all, &before);
  }
  ~Blocked() { (void)sigprocmask(SIG_SETMASK, &before, nullptr); }
  Blocked(const Blocked&) = delete;
  Blocked& operator=(const Blocked&) = delete;
};

}  // namespace

bool TakeSession(Console& console) {
  if (tcgetattr(fileno(console.in), &found_modes) != 0) return false;
  terminal_fd = fileno(console.in);
  shown_fd = fileno(console.out);
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGINT);
  sigaddset(&blocked, SIGWINCH);
  (void)sigprocmask(SIG_BLOCK, &blocked, &waiting);
  sigdelset(&waiting, SIGINT);
  sigdelset(&waiting, SIGWINCH);
  interrupted = 0;
  resized = 0;
  for (std::size_t i = 0; i < std::size(kSessionSignals); ++i) {
    const int signo = kSessionSignals[i];
    (void)sigaction(signo, nullptr, &found_actions[i]);
    // A signal ignored when the program started stays ignored.
    if (found_actions[i].sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = signo == SIGINT     ? OnInterrupt
                        : signo == SIGWINCH ? OnResize
                        : signo == SIGTSTP  ? OnStop
                                            : OnFatal;
    sigemptyset(&action.sa_mask);  // no SA_RESTART: a wait must stop
    (void)sigaction(signo, &action, nullptr);
  }
  return true;
}

void GiveSessionBack() {
  (void)tcsetattr(terminal_fd, TCSADRAIN, &found_modes);
  for (std::size_t i = 0; i < std::size(kSessionSignals); ++i) {
    (void)sigaction(kSessionSignals[i], &found_actions[i], nullptr);
  }
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGINT);
  sigaddset(&blocked, SIGWINCH);
  (void)sigprocmask(SIG_UNBLOCK, &blocked, nullptr);
}

void SetPlainModes() {
  termios modes = found_modes;
  modes.c_lflag &= ~(ICANON | ECHO | IEXTEN);
  modes.c_lflag |= ISIG | NOFLSH;
  modes.c_iflag &= ~(ICRNL | INLCR | IGNCR);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  (void)tcsetattr(terminal_fd, TCSADRAIN, &modes);
}

bool TakeInterrupt() {
  if (interrupted == 0) return false;
  interrupted = 0;
  return true;
}

bool TakeResize() {
  if (resized == 0) return false;
  resized = 0;
  return true;
}

Waited WaitFor(int fd, int most) {
  if (interrupted != 0) return Waited::kInterrupted;
  pollfd input{fd, POLLIN, 0};
  const timespec moment{most / 1000, (most % 1000) * 1'000'000L};
  const int ready = ppoll(&input, 1, most < 0 ? nullptr : &moment, &waiting);
  if (interrupted != 0) return Waited::kInterrupted;
  if (ready > 0) return Waited::kReady;
  if (ready == 0) return Waited::kQuiet;
  return errno == EINTR ? Waited::kSignal : Waited::kFailed;
}

bool WriteStoppable(int fd, std::string_view bytes) {
  sigset_t during;
  (void)sigprocmask(SIG_SETMASK, &waiting, &during);
  bool written = true;
  while (!bytes.empty() && interrupted == 0) {
    const ssize_t count = write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      written = false;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  const int error = errno;
  (void)sigprocmask(SIG_SETMASK, &during, nullptr);
  errno = error;
  return written && interrupted == 0;
}

bool MarkPastes(Console& console, bool marked) {
  // Noted before they are marked and after they are not: a signal between
  // the two unmarks them once more, which does no harm.
  if (marked) pastes_marked = 1;
  const bool written =
      WriteConsole(console, marked ? kMarkPastes : kUnmarkPastes);
  if (!marked) pastes_marked = 0;
  return written;
}

void NoteBusy(std::string_view show, std::string_view erase) {
  const Blocked blocked;
  if (show.size() > kMostBusy || erase.size() > kMostBusy) return;
  std::copy(show.begin(), show.end(), busy_show);
  std::copy(erase.begin(), erase.end(), busy_erase);
  busy_show_size = static_cast<std::sig_atomic_t>(show.size());
  busy_erase_size = static_cast<std::sig_atomic_t>(erase.size());
}

}  // namespace numerica
