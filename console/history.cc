// The histories of a POSIX terminal and their files: reading both forms,
// appending a line, and the cut, each under the file's lock.
#include "console/history.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <memory>

namespace numerica {
namespace {

constexpr const char* kHistoryFiles[] = {"bases_history", "numbers_history"};
// The first line of a file in libedit's form.
constexpr std::string_view kLibeditMark = "_HiStOrY_V2_";

History* NewLibeditHistory(int size) {
  History* lines = history_init();
  if (lines == nullptr) return nullptr;
  HistEvent event;
  (void)history(lines, &event, H_SETSIZE, size);
  return lines;
}

// Creates `dir` and the directories above it that are missing, for the
// owner alone.
void MakeDirectories(const std::string& dir) {
  for (std::size_t slash = dir.find('/', 1); slash != std::string::npos;
       slash = dir.find('/', slash + 1)) {
    (void)mkdir(dir.substr(0, slash).c_str(), 0700);
  }
  (void)mkdir(dir.c_str(), 0700);
}

// The file at `path`, opened with `flags` and locked for this session
// alone; -1 if it cannot be opened, or is no regular file (a FIFO would
// hold the session up). A cut replaces the file while others wait for its
// lock, and a lock won on the file replaced is a lock of nothing: the file
// now at `path` is opened instead.
int OpenLocked(const std::string& path, int flags) {
  for (;;) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) return -1;
    struct stat opened {};
    int locked = -1;
    if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
      while ((locked = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
      }
    }
    if (locked != 0) {
      (void)close(fd);
      return -1;
    }
    struct stat named {};
    if (stat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino) {
      return fd;
    }
    (void)close(fd);
  }
}

// A history file locked for this session alone, with the stop signal held
// back meanwhile: a session stopped with the lock would hold up the others.
struct HeldFile {
  int fd = -1;
  sigset_t found{};
  HeldFile() {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    (void)pthread_sigmask(SIG_BLOCK, &stop, &found);
  }
  ~HeldFile() {
    if (fd >= 0) (void)close(fd);
    (void)pthread_sigmask(SIG_SETMASK, &found, nullptr);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  // Opens and locks the file at `path` in place of any held before.
  bool Open(const std::string& path, int flags) {
    if (fd >= 0) (void)close(fd);
    fd = OpenLocked(path, flags);
    return fd >= 0;
  }
};

bool ReadAll(int fd, std::string& text) {
  for (;;) {
    char block[1 << 16];
    const ssize_t got = read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got == 0;
    text.append(block, static_cast<std::size_t>(got));
  }
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

// Sets `lines` to those of the file in libedit's form at `path`, oldest
// first, as libedit reads them: it alone knows every form of its encoding.
// Returns whether it could read them.
bool ReadLibeditFile(const std::string& path, std::vector<std::string>& lines) {
  History* saved = NewLibeditHistory(INT_MAX);
  if (saved == nullptr) return false;
  HistEvent event;
  const bool read = history(saved, &event, H_LOAD, path.c_str()) >= 0;
  for (int got = history(saved, &event, H_LAST); read && got == 0;
       got = history(saved, &event, H_PREV)) {
    lines.emplace_back(event.str);
  }
  history_end(saved);
  return read;
}

// The lines of `text`, in this program's form, that are not empty; the last
// one may lack its LF.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    if (end > 0) lines.emplace_back(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

// The file that `path` names, through any symbolic links: a cut replaces
// the file, never a link to it.
std::string RealPath(const std::string& path) {
  const std::unique_ptr<char, decltype(&std::free)> real(
      realpath(path.c_str(), nullptr), &std::free);
  return real != nullptr ? std::string(real.get()) : path;
}

// Replaces the file at `path`, whose mode is `mode`, with `lines`: a new
// file renamed over it, so that a session ended meanwhile leaves the old
// one whole.
void Replace(const std::string& path, mode_t mode,
             const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  const std::string real = RealPath(path);
  const std::string cut = real + ".new";
  const int fd =
      open(cut.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode & 07777);
  if (fd < 0) return;
  const bool written = WriteAll(fd, text);
  if (close(fd) != 0 || !written || rename(cut.c_str(), real.c_str()) != 0) {
    (void)unlink(cut.c_str());
  }
}

}  // namespace

std::string HistoryDirectory() {
  if (const char* named = std::getenv("NUMERICA_HISTORY")) return named;
  // An empty or relative XDG_STATE_HOME is no place (XDG's rule).
  if (const char* state = std::getenv("XDG_STATE_HOME");
      state && *state == '/') {
    return std::string(state) + "/numerica";
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::string(home) + "/.local/state/numerica";
  }
  return {};
}

bool NewHistory(LineHistory& history, const std::string& dir,
                Question question) {
  history.lines = NewLibeditHistory(static_cast<int>(kHistoryLines));
  if (history.lines == nullptr) return false;
  HistEvent event;
  (void)::history(history.lines, &event, H_SETUNIQUE, 1);
  if (!dir.empty()) {
    history.file = dir + "/" + kHistoryFiles[static_cast<int>(question)];
  }
  return true;
}

void LoadHistory(LineHistory& history) {
  if (history.file.empty()) return;
  for (const std::string& line : LoadHistoryFile(history.file)) {
    HistEvent event;
    (void)::history(history.lines, &event, H_ENTER, line.c_str());
  }
}

void Remember(LineHistory& history, std::string_view line) {
  if (line.empty()) return;
  const std::string text(line);
  HistEvent event;
  // A repeat is one line of the history, and of its file.
  if (::history(history.lines, &event, H_FIRST) == 0 && text == event.str) {
    return;
  }
  (void)::history(history.lines, &event, H_ENTER, text.c_str());
  if (!history.file.empty()) (void)AppendHistoryFile(history.file, text);
}

void CloseHistory(LineHistory& history) {
  if (history.lines != nullptr) history_end(history.lines);
  history.lines = nullptr;
}

std::vector<std::string> LoadHistoryFile(const std::string& path) {
  // Read and write, to cut; a file that cannot be written is only read.
  HeldFile file;
  const bool writable = file.Open(path, O_RDWR);
  std::string text;
  struct stat found {};
  if ((!writable && !file.Open(path, O_RDONLY)) || !ReadAll(file.fd, text) ||
      fstat(file.fd, &found) != 0) {
    return {};
  }
  const bool libedit = text.starts_with(std::string(kLibeditMark) + '\n');
  std::vector<std::string> lines;
  if (!libedit) {
    lines = Lines(text);
  } else if (!ReadLibeditFile(path, lines)) {
    return {};
  }
  const bool cut = lines.size() > kHistoryLines;
  if (cut) {
    lines.erase(lines.begin(),
                lines.end() - static_cast<std::ptrdiff_t>(kHistoryLines));
  }
  // A last line without its LF is ended, so that none is appended to it.
  if (writable && (cut || libedit || (!text.empty() && text.back() != '\n'))) {
    Replace(path, found.st_mode, lines);
  }
  return lines;
}

bool AppendHistoryFile(const std::string& path, std::string_view line) {
  if (line.empty() || line.find('\n') != std::string_view::npos ||
      line == kLibeditMark) {
    return false;
  }
  constexpr int kAppend = O_WRONLY | O_APPEND | O_CREAT;
  HeldFile file;
  if (!file.Open(path, kAppend)) {
    // The directories may be missing: the first line of the first session.
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return false;
    MakeDirectories(path.substr(0, slash));
    if (!file.Open(path, kAppend)) return false;
  }
  return WriteAll(file.fd, std::string(line) + '\n');
}

}  // namespace numerica
