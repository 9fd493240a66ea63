// The console of a POSIX terminal: lines are edited with libedit, with one
// history for the base lines and one for the entries, kept across runs.
//
// For the whole session the terminal stays in the editor's mode (no echo, no
// canonical lines, no CR or LF translation) with its signal keys working and
// typed input never flushed: keys typed while an entry is worked out wait in
// the terminal's queue, byte for byte, for the next question. Ctrl-C and a
// change of window size are blocked except while the program waits (for a
// key, or for an entry's work), so neither can slip between a check and the
// wait. An entry's work runs in a child process, which Ctrl-C stops.
//
// libedit works in the wide characters of the C.UTF-8 locale. The Shift_JIS
// build's terminal speaks CP932, for which there is no locale, so there the
// keys are decoded from CP932, what libedit draws is encoded back, and the
// prompt and the line cross over through iconv.
#include <fcntl.h>
#include <histedit.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>

#include "console/console.h"
#include "console/encoding.h"
#include "console/show.h"

#ifdef __linux__
#include <sys/prctl.h>
#endif
#ifdef NUMERICA_SHIFT_JIS
#include <iconv.h>
#endif

namespace numerica {
namespace {

volatile std::sig_atomic_t interrupted = 0;
volatile std::sig_atomic_t resized = 0;
// The terminal and its modes as the program found them, for a signal that
// ends or stops the program.
int terminal_fd = -1;
termios found_modes{};

extern "C" void OnInterrupt(int /*signal*/) { interrupted = 1; }
extern "C" void OnResize(int /*signal*/) { resized = 1; }

// SIGTERM, SIGHUP, SIGQUIT: the terminal as found, then the signal's own end.
extern "C" void OnFatal(int signo) {
  (void)tcsetattr(terminal_fd, TCSADRAIN, &found_modes);
  (void)std::signal(signo, SIG_DFL);
  (void)raise(signo);  // delivered when the handler returns
}

// Ctrl-Z: the terminal as found while stopped, the session's mode again and
// the line redrawn once continued.
extern "C" void OnStop(int /*signal*/) {
  const int saved_errno = errno;
  termios session{};
  (void)tcgetattr(terminal_fd, &session);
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
  resized = 1;  // the screen may have changed meanwhile
  errno = saved_errno;
}

constexpr int kSessionSignals[] = {SIGINT, SIGWINCH, SIGTERM,
                                   SIGHUP, SIGQUIT,  SIGTSTP};

}  // namespace

struct Console {
  std::FILE* in = nullptr;
  std::FILE* out = nullptr;
  EditLine* editor = nullptr;
  History* histories[2] = {};  // by Question
  std::string history_dir;     // where the histories are kept; empty if not
  std::string prompt;          // what the editor shows, until the next read
  int failure = 0;             // errno of the last failed read or write
  // The terminal cannot move the cursor up (TERM unset or dumb), so libedit
  // cannot redraw a line that wraps: the terminal's own line editing takes
  // the lines instead.
  bool plain = false;
  sigset_t waiting{};  // the signal mask while the program waits
  struct sigaction found_actions[std::size(kSessionSignals)] = {};
  // Keys read from the terminal and not yet handed to the editor.
  std::wstring keys;
  std::size_t keys_taken = 0;
  std::mbstate_t decoding{};  // a character cut between two reads
  bool after_cr = false;      // an LF next is the rest of a CR LF
  int sequence = 0;           // where the keys stand in an escape sequence
#ifdef NUMERICA_SHIFT_JIS
  iconv_t to_utf8 = reinterpret_cast<iconv_t>(-1);
  iconv_t to_cp932 = reinterpret_cast<iconv_t>(-1);
  std::FILE* drawn = nullptr;  // libedit's output, encoded on its way out
  std::string undrawn;         // the start of a character cut by the stream
  std::string undecoded;       // the start of a typed character cut likewise
#endif
};

void PrepareStandardStreams() {
  // A reader that has gone away is a write error to report, not a signal.
  (void)std::signal(SIGPIPE, SIG_IGN);
}

bool IsTerminal(std::FILE* file) { return isatty(fileno(file)) != 0; }

bool WriteText(std::FILE* file, std::string_view bytes, std::string& failure) {
  errno = 0;
  // An empty view may hold a null pointer, which fwrite must not see.
  if (bytes.empty() ||
      std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size()) {
    return true;
  }
  if (failure.empty()) failure = std::strerror(errno != 0 ? errno : EIO);
  return false;
}

bool WriteTyped(std::FILE* file, std::string_view bytes, std::string& failure) {
  return WriteText(file, bytes, failure);
}

bool WriteConsole(Console& console, std::string_view bytes) {
  errno = 0;
  if ((bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(),
                                    console.out) == bytes.size()) &&
      std::fflush(console.out) == 0) {
    return true;
  }
  console.failure = errno != 0 ? errno : EIO;
  return false;
}

std::string ConsoleFailure(const Console& console) {
  return std::strerror(console.failure);
}

std::string_view TypedCharAt(std::string_view line, std::size_t pos) {
  return CharAt(line, pos);
}

namespace {

// A line dropped with Ctrl-C, or input that has ended: either way the cursor
// goes to a fresh line before anything else is shown.
void NewLine(Console& console) { (void)WriteConsole(console, texts::kLineEnd); }

// Keys in the C.UTF-8 locale's wide characters, from `utf8`: a character cut
// at the end waits in `console.decoding` for the rest; bytes that begin no
// character are dropped, as libedit drops them.
void DecodeUtf8(Console& console, std::string_view utf8) {
  for (const char byte : utf8) {
    wchar_t c = 0;
    const std::size_t result = std::mbrtowc(&c, &byte, 1, &console.decoding);
    if (result == static_cast<std::size_t>(-1)) {
      console.decoding = std::mbstate_t{};
    } else if (result != static_cast<std::size_t>(-2)) {
      console.keys.push_back(c);
    }
  }
}

#ifdef NUMERICA_SHIFT_JIS

// Appends `text` converted through `cd` to `out`. Returns how many bytes of
// `text` were taken: all but the start of a character cut at its end. A
// character the other side lacks becomes `missing` when there is one, and
// is dropped otherwise.
std::size_t Convert(iconv_t cd, std::string_view text, std::string& out,
                    std::string_view missing = "?") {
  char* in = const_cast<char*>(text.data());  // iconv's type; not written
  std::size_t in_left = text.size();
  while (in_left > 0) {
    char buffer[256];
    char* converted = buffer;
    std::size_t room = sizeof buffer;
    const std::size_t result = iconv(cd, &in, &in_left, &converted, &room);
    out.append(buffer, static_cast<std::size_t>(converted - buffer));
    if (result != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    if (errno == EINVAL) break;  // cut short: the rest comes later
    out.append(missing);         // EILSEQ
    ++in;
    --in_left;
  }
  return text.size() - in_left;
}

std::string ToUtf8(Console& console, std::string_view cp932) {
  std::string utf8;
  (void)Convert(console.to_utf8, cp932, utf8);
  return utf8;
}

// What libedit draws, in UTF-8, goes to the terminal in CP932.
ssize_t DrawCp932(void* cookie, const char* data, std::size_t size) {
  auto& console = *static_cast<Console*>(cookie);
  console.undrawn.append(data, size);
  std::string cp932;
  console.undrawn.erase(0, Convert(console.to_cp932, console.undrawn, cp932));
  const int fd = fileno(console.out);
  for (std::size_t sent = 0; sent < cp932.size();) {
    const ssize_t count = write(fd, cp932.data() + sent, cp932.size() - sent);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return -1;
    sent += static_cast<std::size_t>(count);
  }
  return static_cast<ssize_t>(size);
}

// Keys from the CP932 terminal. Bytes that begin no character are dropped,
// as libedit drops bytes that are no UTF-8.
void Decode(Console& console, std::string_view cp932) {
  console.undecoded.append(cp932);
  std::string utf8;
  console.undecoded.erase(
      0, Convert(console.to_utf8, console.undecoded, utf8, ""));
  DecodeUtf8(console, utf8);
}

EditLine* OpenEditor(Console& console) {
  console.to_utf8 = iconv_open("UTF-8", "CP932");
  console.to_cp932 = iconv_open("CP932", "UTF-8");
  const auto no_iconv = reinterpret_cast<iconv_t>(-1);
  if (console.to_utf8 == no_iconv || console.to_cp932 == no_iconv) {
    return nullptr;
  }
  console.drawn =
      fopencookie(&console, "w", {nullptr, DrawCp932, nullptr, nullptr});
  if (console.drawn == nullptr) return nullptr;
  return el_init_fd("numerica", console.in, console.drawn, stderr,
                    fileno(console.in), fileno(console.out), fileno(stderr));
}

void CloseEditor(Console& console) {
  if (console.drawn != nullptr) (void)std::fclose(console.drawn);
  const auto no_iconv = reinterpret_cast<iconv_t>(-1);
  if (console.to_utf8 != no_iconv) (void)iconv_close(console.to_utf8);
  if (console.to_cp932 != no_iconv) (void)iconv_close(console.to_cp932);
}

std::string FromEditor(Console& console, std::string_view utf8) {
  std::string cp932;
  (void)Convert(console.to_cp932, utf8, cp932);
  return cp932;
}

std::FILE* Drawn(Console& console) { return console.drawn; }

#else  // UTF-8: the terminal speaks libedit's encoding

void Decode(Console& console, std::string_view utf8) {
  DecodeUtf8(console, utf8);
}

EditLine* OpenEditor(Console& console) {
  return el_init("numerica", console.in, console.out, stderr);
}

void CloseEditor(Console& /*console*/) {}

std::string ToUtf8(Console& /*console*/, std::string_view utf8) {
  return std::string(utf8);
}

std::string FromEditor(Console& /*console*/, std::string_view utf8) {
  return std::string(utf8);
}

std::FILE* Drawn(Console& console) { return console.out; }

#endif  // NUMERICA_SHIFT_JIS

Console& ConsoleOf(EditLine* editor) {
  Console* console = nullptr;
  (void)el_get(editor, EL_CLIENTDATA, &console);
  return *console;
}

char* EditorPrompt(EditLine* editor) { return ConsoleOf(editor).prompt.data(); }

// The window's size as libedit knows it.
int WindowSize(EditLine* editor, const char* capability) {
  int size = 0;
  (void)el_get(editor, EL_GETTC, capability, &size);
  return size;
}

// A place on the screen as libedit draws the line: the row, counted from the
// prompt's, and the column.
struct Place {
  std::size_t row = 0;
  int column = 0;
};

// Moves `place` over `c` as libedit draws it in a window `columns` wide: a
// double-width character that does not fit at the end of a row starts the
// next, a tab goes to the next multiple of 8, a control character shows as
// ^X and another unprintable one as \U+XXXX.
void Advance(Place& place, wchar_t c, int columns) {
  const auto put = [&](int width) {
    if (place.column + width > columns) place = {place.row + 1, 0};
    place.column += width;
    if (place.column >= columns) place = {place.row + 1, 0};
  };
  if (c == L'\t') {
    do put(1);
    while (place.column % 8 != 0);
  } else if (c < 0x100 && std::iswcntrl(static_cast<wint_t>(c))) {
    put(1);
    put(1);
  } else if (std::iswprint(static_cast<wint_t>(c))) {
    put(std::max(wcwidth(c), 0));
  } else {
    for (int i = c > 0xFFFF ? 8 : 7; i > 0; --i) put(1);
  }
}

// Where libedit puts the cursor standing before line->buffer[at], after the
// prompt, in a window `columns` wide; at the end of the line, where what
// follows the line would go.
Place PlaceOf(Console& console, const LineInfoW* line, std::size_t at,
              int columns) {
  const std::string& prompt = console.prompt;  // in the editor's UTF-8
  std::wstring shown(prompt.size(), L'\0');
  const std::size_t size =
      std::mbstowcs(shown.data(), prompt.c_str(), shown.size());
  shown.resize(size == static_cast<std::size_t>(-1) ? 0 : size);
  shown.append(line->buffer, at);
  Place place;
  for (const wchar_t c : shown) Advance(place, c, columns);
  // Before a double-width character that does not fit, on the next row.
  if (line->buffer + at < line->lastchar &&
      place.column + wcwidth(line->buffer[at]) > columns) {
    place = {place.row + 1, 0};
  }
  return place;
}

std::size_t CursorAt(const LineInfoW* line) {
  return static_cast<std::size_t>(line->cursor - line->buffer);
}

std::size_t LineLength(const LineInfoW* line) {
  return static_cast<std::size_t>(line->lastchar - line->buffer);
}

// The line redrawn for a window of a new size: the cursor back to where the
// prompt began, as the old width placed it, and everything below cleared, so
// that no fragment of the old drawing stays.
void Redraw(Console& console) {
  EditLine* editor = console.editor;
  const LineInfoW* line = el_wline(editor);
  const Place cursor =
      PlaceOf(console, line, CursorAt(line), WindowSize(editor, "co"));
  std::string moves = "\r";
  if (cursor.row > 0) moves += "\033[" + std::to_string(cursor.row) + "A";
  moves += "\033[J";
  (void)std::fflush(Drawn(console));
  (void)WriteConsole(console, moves);
  el_resize(editor);
  (void)el_set(editor, EL_REFRESH);
}

// Whether `bytes`, which follow what was read before, leave the terminal
// inside a bracketed paste: between ESC [ 200 ~ and ESC [ 201 ~.
bool InPaste(bool in_paste, std::string_view bytes) {
  const std::size_t start = bytes.rfind("\033[200~");
  const std::size_t end = bytes.rfind("\033[201~");
  if (start == std::string_view::npos && end == std::string_view::npos) {
    return in_paste;
  }
  return start != std::string_view::npos &&
         (end == std::string_view::npos || start > end);
}

// Reads what the terminal has for the program now, and what follows at once:
// a paste comes in many small reads, and is taken whole (up to its closing
// mark, while that comes within a moment) so that it goes into the line as
// one block. Returns false after Ctrl-C (errno EINTR) or a failed read,
// with what was read before in `bytes`; `bytes` is empty at the end of
// input.
bool ReadPending(Console& console, std::string& bytes) {
  const int fd = fileno(console.in);
  bool in_paste = false;
  constexpr std::size_t kMostAtOnce = std::size_t{1} << 26;
  for (;;) {
    char block[1 << 16];
    const ssize_t got = read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    // The marks are looked for where a read may have cut one.
    const std::size_t from = bytes.size() < 5 ? 0 : bytes.size() - 5;
    bytes.append(block, static_cast<std::size_t>(got));
    in_paste = InPaste(in_paste, std::string_view(bytes).substr(from));
    if (got == 0 || bytes.size() >= kMostAtOnce) return true;
    pollfd input{fd, POLLIN, 0};
    const timespec moment{0, in_paste ? 100'000'000 : 0};
    const int ready = ppoll(&input, 1, &moment, &console.waiting);
    if (ready < 0 && interrupted != 0) {
      errno = EINTR;
      return false;
    }
    if (ready <= 0) return true;
  }
}

// Waits for keys typed, or for Ctrl-C, and adds what the terminal gives to
// the keys. Returns 1 once there are keys; 0 at the end of input; -1 after
// Ctrl-C (errno EINTR) or a failed read.
int TakeKeys(Console& console) {
  for (;;) {
    if (interrupted != 0) {
      errno = EINTR;
      return -1;
    }
    if (resized != 0) {
      resized = 0;
      if (!console.plain) Redraw(console);
    }
    pollfd input{fileno(console.in), POLLIN, 0};
    if (ppoll(&input, 1, nullptr, &console.waiting) < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    std::string bytes;
    const bool whole = ReadPending(console, bytes);
    const int error = errno;
    // CR, LF and CR LF each end a line: a pasted CR LF is one line end.
    std::string text;
    for (const char byte : bytes) {
      if (!console.after_cr || byte != '\n') text.push_back(byte);
      console.after_cr = byte == '\r';
    }
    // Keys read as Ctrl-C came were typed with it, maybe after it: they wait
    // for the next question rather than being lost.
    Decode(console, text);
    if (!whole) {
      errno = error;
      return -1;
    }
    if (bytes.empty()) return 0;
    if (console.keys_taken < console.keys.size()) return 1;
  }
}

// libedit binds this to kRedisplayKeys: they follow a run of text that was
// put into the line at once.
constexpr std::wstring_view kRedisplayKeys = L"\033[99~";
unsigned char Redisplay(EditLine* /*editor*/, int /*key*/) {
  return CC_REFRESH;
}
unsigned char Nothing(EditLine* /*editor*/, int /*key*/) { return CC_NORM; }

// Whether the end of the line stands on the window's last row or below it,
// where a row more scrolls the screen.
bool ReachesLastRow(Console& console) {
  EditLine* editor = console.editor;
  const LineInfoW* line = el_wline(editor);
  const Place end =
      PlaceOf(console, line, LineLength(line), WindowSize(editor, "co"));
  return end.row + 1 >= static_cast<std::size_t>(WindowSize(editor, "li"));
}

// Enter, in place of libedit's. libedit keeps only the window's height of a
// line's rows, its last ones, and draws them from the prompt's row, pushing
// that up to the top of the window: the prompt and the first rows never
// reach the terminal, nor its scrollback. Such a line is drawn again whole
// from the top of the window, libedit told that the window is as tall as the
// line, and the terminal scrolls its first rows off into the scrollback.
// Then the cursor goes to the start of the row below the line, where
// libedit's Enter would leave a blank row after a line that fills its last.
unsigned char Enter(EditLine* editor, int /*key*/) {
  Console& console = ConsoleOf(editor);
  const int columns = WindowSize(editor, "co");
  const LineInfoW* line = el_wline(editor);  // follows the editor's changes
  const Place end = PlaceOf(console, line, LineLength(line), columns);
  Place cursor = PlaceOf(console, line, CursorAt(line), columns);
  (void)el_cursor(editor, static_cast<int>(LineLength(line) - CursorAt(line)));
  (void)std::fflush(Drawn(console));
  const int rows = WindowSize(editor, "li");
  if (end.row >= static_cast<std::size_t>(rows)) {
    // Row by row: some terminals (tmux, VTE) keep a window cleared at once
    // in their scrollback, where the line would then stand twice.
    std::string clear;
    for (int row = 0; row < rows; ++row) clear += "\033[2K\033[B";
    (void)WriteConsole(console, "\033[H" + clear + "\033[H");
    const std::string tall = std::to_string(end.row + 1);
    if (el_set(editor, EL_SETTC, "li", tall.c_str(), nullptr) == 0) {
      (void)el_set(editor, EL_REFRESH);
      cursor = end;
    }
    el_resize(editor);  // the window's own height again
  }
  std::string down;
  for (std::size_t row = cursor.row; row < end.row + (end.column > 0 ? 1 : 0);
       ++row) {
    down += texts::kLineEnd;
  }
  (void)WriteConsole(console, down);
  (void)el_winsertstr(editor, L"\n");  // the line's end, as libedit's Enter
  return CC_NEWLINE;
}

bool IsText(wchar_t c) { return c >= 0x20 && c != 0x7F; }

// Follows the keys through escape sequences (ESC [ ... final, ESC O x), so
// that the characters of one are never taken for text.
void Follow(Console& console, wchar_t c) {
  switch (console.sequence) {
    case 1:
      console.sequence = c == L'[' ? 2 : c == L'O' ? 3 : 0;
      return;
    case 2:
      if (c >= 0x40 && c <= 0x7E) console.sequence = 0;
      return;
    default:
      console.sequence = c == 0x1B ? 1 : 0;
  }
}

// The editor's source of keys. A run of text waiting (a paste, or keys typed
// ahead) goes into the line at once, with one redraw after it, rather than a
// redraw per key: that is what makes a pasted long line quick. Only with
// emacs keys, where text is never a command.
int ReadKey(EditLine* editor, wchar_t* c) {
  Console& console = ConsoleOf(editor);
  *c = L'\0';
  if (console.keys_taken == console.keys.size()) {
    console.keys.clear();
    console.keys_taken = 0;
    const int got = TakeKeys(console);
    if (got <= 0) return got;
  }
  std::size_t run = console.keys_taken;
  while (run < console.keys.size() && IsText(console.keys[run])) ++run;
  const char* keymap = nullptr;
  (void)el_get(editor, EL_EDITOR, &keymap);
  const std::size_t text_keys = run - console.keys_taken;
  // A single key too once the line reaches the window's last row: libedit
  // would put it in on its own and, filling that row, scroll the line's top
  // row into the terminal's scrollback, where Enter's drawing of the whole
  // line would show it twice.
  if (console.sequence == 0 && keymap != nullptr &&
      std::strcmp(keymap, "emacs") == 0 &&
      (text_keys > 1 || (text_keys == 1 && ReachesLastRow(console)))) {
    const std::wstring text(console.keys, console.keys_taken, text_keys);
    if (el_winsertstr(editor, text.c_str()) == 0) {
      console.keys.replace(console.keys_taken, text.size(), kRedisplayKeys);
    }
  }
  *c = console.keys[console.keys_taken++];
  Follow(console, *c);
  return 1;
}

// The directory of the histories: NUMERICA_HISTORY if set (set empty, none),
// else numerica/ under XDG_STATE_HOME, else ~/.local/state/numerica/.
std::string HistoryDirectory() {
  if (const char* named = std::getenv("NUMERICA_HISTORY")) return named;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state) {
    return std::string(state) + "/numerica";
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::string(home) + "/.local/state/numerica";
  }
  return {};
}

constexpr const char* kHistoryFiles[] = {"bases_history", "numbers_history"};

std::string HistoryFile(const Console& console, int question) {
  return console.history_dir + "/" + kHistoryFiles[question];
}

History* NewHistory() {
  History* history = history_init();
  if (history == nullptr) return nullptr;
  HistEvent event;
  (void)::history(history, &event, H_SETSIZE, 1000);
  (void)::history(history, &event, H_SETUNIQUE, 1);
  return history;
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

// A file that cannot be read or written is passed over without a word.
void LoadHistories(Console& console) {
  if (console.history_dir.empty()) return;
  for (int question = 0; question < 2; ++question) {
    HistEvent event;
    (void)::history(console.histories[question], &event, H_LOAD,
                    HistoryFile(console, question).c_str());
  }
}

void SaveHistories(Console& console) {
  if (console.history_dir.empty()) return;
  MakeDirectories(console.history_dir);
  for (int question = 0; question < 2; ++question) {
    HistEvent event;
    (void)::history(console.histories[question], &event, H_SAVE,
                    HistoryFile(console, question).c_str());
  }
}

// Ctrl-C and a new window size wait, blocked, for the program to wait; the
// signals that end or stop it first give the terminal back as found. A
// signal ignored when the program started stays ignored.
void TakeSignals(Console& console) {
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGINT);
  sigaddset(&blocked, SIGWINCH);
  (void)sigprocmask(SIG_BLOCK, &blocked, &console.waiting);
  sigdelset(&console.waiting, SIGINT);
  sigdelset(&console.waiting, SIGWINCH);
  interrupted = 0;
  resized = 0;
  for (std::size_t i = 0; i < std::size(kSessionSignals); ++i) {
    const int signo = kSessionSignals[i];
    struct sigaction action {};
    (void)sigaction(signo, nullptr, &console.found_actions[i]);
    if (console.found_actions[i].sa_handler == SIG_IGN) continue;
    action.sa_handler = signo == SIGINT     ? OnInterrupt
                        : signo == SIGWINCH ? OnResize
                        : signo == SIGTSTP  ? OnStop
                                            : OnFatal;
    sigemptyset(&action.sa_mask);  // no SA_RESTART: a wait must stop
    (void)sigaction(signo, &action, nullptr);
  }
}

void GiveSignalsBack(Console& console) {
  for (std::size_t i = 0; i < std::size(kSessionSignals); ++i) {
    (void)sigaction(kSessionSignals[i], &console.found_actions[i], nullptr);
  }
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGINT);
  sigaddset(&blocked, SIGWINCH);
  (void)sigprocmask(SIG_UNBLOCK, &blocked, nullptr);
}

bool CanMoveUp(EditLine* editor) {
  for (const char* capability : {"up", "UP"}) {
    const char* sequence = nullptr;
    if (el_get(editor, EL_GETTC, capability, &sequence) == 0 &&
        sequence != nullptr && *sequence != '\0') {
      return true;
    }
  }
  return false;
}

// A plain terminal's modes for the whole session: keys as typed, unechoed,
// Ctrl-C delivered, typed input never flushed, as in the editor's mode.
void SetPlainModes(Console& console) {
  termios modes = found_modes;
  modes.c_lflag &= ~(ICANON | ECHO | IEXTEN);
  modes.c_lflag |= ISIG | NOFLSH;
  modes.c_iflag &= ~(ICRNL | INLCR | IGNCR);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  (void)tcsetattr(fileno(console.in), TCSADRAIN, &modes);
}

void SetUpEditor(Console& console) {
  EditLine* editor = console.editor;
  (void)el_set(editor, EL_CLIENTDATA, &console);
  (void)el_set(editor, EL_EDITOR, "emacs");
  (void)el_set(editor, EL_SIGNAL, 0);  // the session's handlers do it all
  (void)el_set(editor, EL_GETCFN, ReadKey);
  (void)el_set(editor, EL_PROMPT, EditorPrompt);
  // The editor's mode for the whole session, between lines too (see the top
  // of this file); bytes as typed, Enter as CR.
  (void)el_set(editor, EL_SETTY, "-d", "-icrnl", "-inlcr", "-igncr", "+noflsh",
               nullptr);
  (void)el_set(editor, EL_SETTY, "-x", "-icrnl", "-inlcr", "-igncr", "+noflsh",
               "-icanon", "-echo", "-iexten", "+isig", nullptr);
  // The rest of a row is written again rather than shifted with the
  // terminal's insert and delete: libedit's shifting loses count of the
  // columns when a double-width character moves to another row.
  for (const char* capability :
       {"im", "ic", "IC", "ei", "dc", "DC", "dm", "ed"}) {
    (void)el_set(editor, EL_SETTC, capability, "", nullptr);
  }
  // The wide form keeps the names as given; the narrow one copies them and
  // never frees the copies.
  (void)el_wset(editor, EL_ADDFN, L"numerica-redisplay", L"", Redisplay);
  (void)el_wset(editor, EL_ADDFN, L"numerica-nothing", L"", Nothing);
  (void)el_wset(editor, EL_ADDFN, L"numerica-enter", L"", Enter);
  (void)el_set(editor, EL_BIND, "^M", "numerica-enter", nullptr);
  (void)el_set(editor, EL_BIND, "^J", "numerica-enter", nullptr);
  (void)el_wset(editor, EL_BIND, kRedisplayKeys.data(), L"numerica-redisplay",
                nullptr);
  // A paste's marks: the text between them is keys like any others.
  (void)el_set(editor, EL_BIND, "\033[200~", "numerica-nothing", nullptr);
  (void)el_set(editor, EL_BIND, "\033[201~", "numerica-nothing", nullptr);
  // The keys of most line editors, where libedit's emacs map differs.
  (void)el_set(editor, EL_BIND, "^W", "ed-delete-prev-word", nullptr);
  (void)el_set(editor, EL_BIND, "^U", "vi-kill-line-prev", nullptr);
  (void)el_set(editor, EL_BIND, "\033[3~", "ed-delete-next-char", nullptr);
  (void)el_set(editor, EL_BIND, "\033[1~", "ed-move-to-beg", nullptr);
  (void)el_set(editor, EL_BIND, "\033[4~", "ed-move-to-end", nullptr);
  // The person's own settings last, over the program's.
  (void)el_source(editor, nullptr);
}

}  // namespace

Console* OpenConsole(std::FILE* in, std::FILE* out) {
  if (isatty(fileno(in)) == 0 || isatty(fileno(out)) == 0) return nullptr;
  // The editor's characters are UTF-8 whatever LANG and LC_ALL say; only the
  // character type matters to it.
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) return nullptr;
  if (tcgetattr(fileno(in), &found_modes) != 0) return nullptr;
  terminal_fd = fileno(in);
  auto* console = new Console;
  console->in = in;
  console->out = out;
  console->editor = OpenEditor(*console);
  console->histories[0] = NewHistory();
  console->histories[1] = NewHistory();
  if (console->editor == nullptr || console->histories[0] == nullptr ||
      console->histories[1] == nullptr) {
    CloseConsole(console);
    return nullptr;
  }
  TakeSignals(*console);
  SetUpEditor(*console);
  console->plain = !CanMoveUp(console->editor);
  if (console->plain) SetPlainModes(*console);
  console->history_dir = HistoryDirectory();
  LoadHistories(*console);
  return console;
}

void CloseConsole(Console* console) {
  if (console == nullptr) return;
  if (console->editor != nullptr) {
    SaveHistories(*console);
    // libedit would flush what is typed ahead as it gives the terminal back;
    // the shell reads it instead.
    (void)el_set(console->editor, EL_EDITMODE, 0);
    el_end(console->editor);
    (void)tcsetattr(terminal_fd, TCSADRAIN, &found_modes);
    GiveSignalsBack(*console);
  }
  for (History* history : console->histories) {
    if (history != nullptr) history_end(history);
  }
  CloseEditor(*console);
  delete console;
}

namespace {

void Remember(History* history, std::string_view utf8) {
  if (utf8.empty()) return;
  HistEvent event;
  (void)::history(history, &event, H_ENTER, std::string(utf8).c_str());
}

// `c` in UTF-8, the editor's encoding.
std::string Utf8(wchar_t c) {
  char utf8[MB_LEN_MAX];
  std::mbstate_t state{};
  const std::size_t size = std::wcrtomb(utf8, c, &state);
  if (size == static_cast<std::size_t>(-1)) return {};
  return {utf8, size};
}

// Takes the last character of `line` off the screen: back over its columns,
// blanks, and back again. A plain terminal goes back within a row only, as
// its own line editing does.
void Erase(Console& console, std::wstring& line) {
  const int width = std::max(wcwidth(line.back()), 1);
  line.pop_back();
  const std::string back(static_cast<std::size_t>(width), '\b');
  (void)WriteConsole(console, back + std::string(back.size(), ' ') + back);
}

// A line typed at a plain terminal, echoed as it is typed: Backspace, Ctrl-W
// and Ctrl-U take back characters from its end; Ctrl-C drops it; Ctrl-D on
// an empty line ends the input. Other keys that are no text, and escape
// sequences, are passed over.
ConsoleRead ReadPlainLine(Console& console, std::string_view prompt,
                          History* history, std::string& line) {
  (void)WriteConsole(console, prompt);
  std::wstring typed;
  for (;;) {
    if (console.keys_taken == console.keys.size()) {
      console.keys.clear();
      console.keys_taken = 0;
      const int got = TakeKeys(console);
      if (got == 0 || (got < 0 && errno != EINTR)) {
        const int error = errno;
        NewLine(console);
        if (got == 0) return ConsoleRead::kEnd;
        console.failure = error;
        return ConsoleRead::kInputFailed;
      }
      if (got < 0) {
        interrupted = 0;
        NewLine(console);
        return ConsoleRead::kCancelled;
      }
    }
    const wchar_t c = console.keys[console.keys_taken++];
    const bool in_sequence = console.sequence != 0;
    Follow(console, c);
    if (in_sequence || console.sequence != 0) continue;
    if (c == L'\r' || c == L'\n') break;
    if (c == 0x04 && typed.empty()) {
      NewLine(console);
      return ConsoleRead::kEnd;
    }
    if ((c == 0x7F || c == 0x08) && !typed.empty()) Erase(console, typed);
    if (c == 0x17) {  // Ctrl-W: the blanks before the word, then the word
      while (!typed.empty() && typed.back() == L' ') Erase(console, typed);
      while (!typed.empty() && typed.back() != L' ') Erase(console, typed);
    }
    if (c == 0x15) {  // Ctrl-U
      while (!typed.empty()) Erase(console, typed);
    }
    if (IsText(c)) {
      typed.push_back(c);
      (void)WriteConsole(console, FromEditor(console, Utf8(c)));
    }
  }
  NewLine(console);
  std::string utf8;
  for (const wchar_t c : typed) utf8 += Utf8(c);
  Remember(history, utf8);
  line = FromEditor(console, utf8);
  return ConsoleRead::kLine;
}

}  // namespace

ConsoleRead ReadConsoleLine(Console& console, std::string_view prompt,
                            Question question, std::string& line) {
  History* history = console.histories[static_cast<int>(question)];
  if (console.plain) return ReadPlainLine(console, prompt, history, line);
  console.prompt = ToUtf8(console, prompt);
  (void)el_set(console.editor, EL_HIST, ::history, history);
  resized = 0;  // the editor measures the window as it starts
  constexpr std::string_view kPasteMarks = "\033[?2004h";
  (void)WriteConsole(console, kPasteMarks);
  int count = 0;
  const char* typed = el_gets(console.editor, &count);
  const int error = errno;
  (void)WriteConsole(console, "\033[?2004l");
  if (typed != nullptr && count > 0) {
    std::string_view text(typed, static_cast<std::size_t>(count));
    if (text.back() == '\n') text.remove_suffix(1);
    Remember(history, text);
    line = FromEditor(console, text);
    return ConsoleRead::kLine;
  }
  NewLine(console);
  if (count == 0) return ConsoleRead::kEnd;  // Ctrl-D
  if (error == EINTR && interrupted != 0) {
    interrupted = 0;
    return ConsoleRead::kCancelled;
  }
  console.failure = error;
  return ConsoleRead::kInputFailed;
}

namespace {

// Writes `bytes` to the terminal while Ctrl-C may stop the write: a
// terminal that is not read can hold a write up for ever. Returns false if
// the write failed (errno says why) or Ctrl-C came.
bool WriteStoppable(Console& console, std::string_view bytes) {
  const int fd = fileno(console.out);
  sigset_t during;
  (void)sigprocmask(SIG_SETMASK, &console.waiting, &during);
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

// The child's side of RunWork: the work, its answer into the pipe, and an
// end that runs nothing of the parent's (no atexit, no libedit teardown).
[[noreturn]] void DoWork(std::string_view request, Work work, int answer) {
#ifdef __linux__
  (void)prctl(PR_SET_PDEATHSIG, SIGKILL);  // no work outlives the program
#endif
  // Ctrl-C reaches the child too; the parent decides what it means.
  (void)std::signal(SIGINT, SIG_IGN);
  for (const int signo : kSessionSignals) {
    if (signo != SIGINT) (void)std::signal(signo, SIG_DFL);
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

// How RunWork stands while it relays the child's answer.
struct Relay {
  bool at_line_start = true;  // the cursor, as the answer has left it
  bool busy_shown = false;
};

// After a second without output, `busy` on a line of its own: only where the
// cursor is at a line start and the window is wide enough for it (its bytes
// are at least its columns), so that it can be taken away without a trace.
bool ShowBusy(Console& console, Relay& relay, std::string_view busy) {
  winsize window{};
  if (!relay.at_line_start ||
      ioctl(fileno(console.out), TIOCGWINSZ, &window) != 0 ||
      window.ws_col <= busy.size()) {
    return true;
  }
  relay.busy_shown = true;
  return WriteStoppable(console, busy);
}

// Overwritten with blanks and the cursor back at the line start: that works
// on any terminal, even one that knows no escape sequences.
bool HideBusy(Console& console, Relay& relay, std::string_view busy) {
  if (!relay.busy_shown) return true;
  relay.busy_shown = false;
  std::string blanks = "\r";
  blanks.append(busy.size(), ' ');
  blanks += '\r';
  return WriteStoppable(console, blanks);
}

// Ends the child at once and for good, whatever it is doing.
void StopChild(pid_t child) {
  (void)kill(child, SIGKILL);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

WorkEnd Cancelled(Console& console, Relay& relay, std::string_view busy) {
  interrupted = 0;
  const bool hidden = HideBusy(console, relay, busy);
  interrupted = 0;
  if (hidden && !relay.at_line_start) NewLine(console);
  return WorkEnd::kCancelled;
}

// Shows the child's output as it comes, until it ends or Ctrl-C.
WorkEnd RelayAnswer(Console& console, int answer, pid_t child,
                    std::string_view busy) {
  Relay relay;
  constexpr int kQuietMilliseconds = 1000;
  for (;;) {
    pollfd from{answer, POLLIN, 0};
    const timespec quiet{kQuietMilliseconds / 1000, 0};
    const int ready = interrupted != 0
                          ? -1
                          : ppoll(&from, 1, relay.busy_shown ? nullptr : &quiet,
                                  &console.waiting);
    if (ready < 0 && (errno == EINTR || interrupted != 0)) {
      if (interrupted == 0) continue;
      StopChild(child);
      return Cancelled(console, relay, busy);
    }
    bool shown = true;
    if (ready == 0) {
      shown = ShowBusy(console, relay, busy);
    } else {
      char block[1 << 16];
      const ssize_t got = read(answer, block, sizeof block);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;  // the child has finished, or died
      const std::string_view bytes(block, static_cast<std::size_t>(got));
      shown = HideBusy(console, relay, busy) && WriteStoppable(console, bytes);
      relay.at_line_start = bytes.back() == '\n';
    }
    if (!shown) {
      const int error = errno;
      StopChild(child);
      if (interrupted != 0) return Cancelled(console, relay, busy);
      console.failure = error != 0 ? error : EIO;
      return WorkEnd::kOutputFailed;
    }
  }
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (!HideBusy(console, relay, busy)) {
    console.failure = errno;
    return WorkEnd::kOutputFailed;
  }
  // An answer cut short by the child's death still ends its line.
  if (!relay.at_line_start) NewLine(console);
  return WorkEnd::kDone;
}

}  // namespace

WorkEnd RunWork(Console& console, std::string_view request, Work work,
                std::string_view busy) {
  (void)std::fflush(console.out);
  int pipe_ends[2];
  pid_t child = -1;
  if (pipe2(pipe_ends, O_CLOEXEC) == 0) {
    child = fork();
    if (child == 0) {
      (void)close(pipe_ends[0]);
      DoWork(request, work, pipe_ends[1]);
    }
    (void)close(pipe_ends[1]);
    if (child < 0) (void)close(pipe_ends[0]);
  }
  if (child < 0) {  // no child: the work is done here, beyond Ctrl-C's reach
    work(request, console.out);
    return WriteConsole(console, {}) ? WorkEnd::kDone : WorkEnd::kOutputFailed;
  }
  const WorkEnd end = RelayAnswer(console, pipe_ends[0], child, busy);
  (void)close(pipe_ends[0]);
  return end;
}

}  // namespace numerica
