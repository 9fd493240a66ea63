// The console of a POSIX terminal: lines are edited with libedit, with one
// history for the base lines and one for the entries.
//
// libedit works in the wide characters of the C.UTF-8 locale. The Shift_JIS
// build's terminal speaks CP932, for which there is no locale, so there the
// keys are decoded from CP932, what libedit draws is encoded back, and the
// prompt and the line cross over through iconv.
#include <histedit.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/encoding.h"
#include "console/show.h"

#ifdef NUMERICA_SHIFT_JIS
#include <iconv.h>

#include <cwchar>
#endif

namespace numerica {
namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int /*signal*/) { interrupted = 1; }

// Ctrl-C while a line is typed interrupts the read instead of the program;
// at any other time it ends the program as usual.
struct InterruptScope {
  struct sigaction previous {};
  InterruptScope() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;  // no SA_RESTART: the read must stop
    sigemptyset(&action.sa_mask);
    (void)sigaction(SIGINT, &action, &previous);
  }
  ~InterruptScope() { (void)sigaction(SIGINT, &previous, nullptr); }
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;
};

}  // namespace

struct Console {
  std::FILE* in = nullptr;
  std::FILE* out = nullptr;
  EditLine* editor = nullptr;
  History* histories[2] = {};  // by Question
  std::string prompt;          // what the editor shows, until the next read
  int failure = 0;             // errno of the last failed read or write
#ifdef NUMERICA_SHIFT_JIS
  iconv_t to_utf8 = reinterpret_cast<iconv_t>(-1);
  iconv_t to_cp932 = reinterpret_cast<iconv_t>(-1);
  std::FILE* drawn = nullptr;  // libedit's output, encoded on its way out
  std::string undrawn;         // the start of a character cut by the stream
#endif
};

void PrepareStandardStreams() {
  // A reader that has gone away is a write error to report, not a signal.
  (void)std::signal(SIGPIPE, SIG_IGN);
}

bool IsTerminal(std::FILE* file) { return isatty(fileno(file)) != 0; }

bool WriteText(std::FILE* file, std::string_view bytes, std::string& failure) {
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

#ifdef NUMERICA_SHIFT_JIS

// Appends `text` converted through `cd` to `out`. Returns how many bytes of
// `text` were taken: all but the start of a character cut at its end. A
// character the other side lacks becomes "?".
std::size_t Convert(iconv_t cd, std::string_view text, std::string& out) {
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
    out.push_back('?');          // EILSEQ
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

bool IsCp932Lead(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Reads one key's character from the CP932 terminal. Bytes that begin no
// character are dropped, as libedit drops bytes that are no UTF-8.
int ReadCp932Char(EditLine* editor, wchar_t* c) {
  Console* console = nullptr;
  (void)el_get(editor, EL_CLIENTDATA, &console);
  char bytes[2];
  std::size_t count = 0;
  for (;;) {
    const ssize_t got = read(fileno(console->in), bytes + count, 1);
    if (got < 0 && errno == EINTR && interrupted == 0) {
      el_resize(editor);  // the window may have changed size
      (void)el_set(editor, EL_REFRESH);
      continue;
    }
    if (got <= 0) {
      *c = L'\0';
      return static_cast<int>(got);  // the end of input, or an error
    }
    ++count;
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (count == 1 && lead < 0x80) {
      *c = static_cast<wchar_t>(lead);
      return 1;
    }
    if (count == 1 && IsCp932Lead(lead)) continue;
    const std::string utf8 = ToUtf8(*console, std::string_view(bytes, count));
    std::mbstate_t state{};
    count = 0;
    if (utf8 != "?" &&  // no character
        std::mbrtowc(c, utf8.data(), utf8.size(), &state) == utf8.size()) {
      return 1;
    }
  }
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
  EditLine* editor =
      el_init_fd("numerica", console.in, console.drawn, stderr,
                 fileno(console.in), fileno(console.out), fileno(stderr));
  if (editor != nullptr) (void)el_set(editor, EL_GETCFN, ReadCp932Char);
  return editor;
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

#else  // UTF-8: the terminal speaks libedit's encoding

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

#endif  // NUMERICA_SHIFT_JIS

char* EditorPrompt(EditLine* editor) {
  Console* console = nullptr;
  (void)el_get(editor, EL_CLIENTDATA, &console);
  return console->prompt.data();
}

History* NewHistory() {
  History* history = history_init();
  if (history == nullptr) return nullptr;
  HistEvent event;
  (void)::history(history, &event, H_SETSIZE, 1000);
  (void)::history(history, &event, H_SETUNIQUE, 1);
  return history;
}

}  // namespace

Console* OpenConsole(std::FILE* in, std::FILE* out) {
  if (isatty(fileno(in)) == 0 || isatty(fileno(out)) == 0) return nullptr;
  // The editor's characters are UTF-8 whatever LANG and LC_ALL say; only the
  // character type matters to it.
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) return nullptr;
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
  EditLine* editor = console->editor;
  (void)el_set(editor, EL_CLIENTDATA, console);
  (void)el_set(editor, EL_EDITOR, "emacs");
  // Its handlers restore the terminal on a fatal signal and redraw the line
  // when the window changes size.
  (void)el_set(editor, EL_SIGNAL, 1);
  (void)el_set(editor, EL_PROMPT, EditorPrompt);
  // The keys of most line editors, where libedit's emacs map differs.
  (void)el_set(editor, EL_BIND, "^W", "ed-delete-prev-word", nullptr);
  (void)el_set(editor, EL_BIND, "^U", "vi-kill-line-prev", nullptr);
  (void)el_set(editor, EL_BIND, "\033[3~", "ed-delete-next-char", nullptr);
  (void)el_set(editor, EL_BIND, "\033[1~", "ed-move-to-beg", nullptr);
  (void)el_set(editor, EL_BIND, "\033[4~", "ed-move-to-end", nullptr);
  return console;
}

void CloseConsole(Console* console) {
  if (console == nullptr) return;
  if (console->editor != nullptr) el_end(console->editor);
  for (History* history : console->histories) {
    if (history != nullptr) history_end(history);
  }
  CloseEditor(*console);
  delete console;
}

ConsoleRead ReadConsoleLine(Console& console, std::string_view prompt,
                            Question question, std::string& line) {
  console.prompt = ToUtf8(console, prompt);
  History* history = console.histories[static_cast<int>(question)];
  (void)el_set(console.editor, EL_HIST, ::history, history);
  const InterruptScope scope;
  interrupted = 0;
  int count = 0;
  const char* typed = el_gets(console.editor, &count);
  if (typed != nullptr && count > 0) {
    std::string_view text(typed, static_cast<std::size_t>(count));
    if (text.back() == '\n') text.remove_suffix(1);
    if (!text.empty()) {
      HistEvent event;
      (void)::history(history, &event, H_ENTER, std::string(text).c_str());
    }
    line = FromEditor(console, text);
    return ConsoleRead::kLine;
  }
  const int error = errno;
  NewLine(console);
  if (count == 0) return ConsoleRead::kEnd;  // Ctrl-D
  if (error == EINTR && interrupted != 0) return ConsoleRead::kCancelled;
  console.failure = error;
  return ConsoleRead::kInputFailed;
}

WorkEnd RunWork(Console& console, std::string_view request, Work work,
                std::string_view /*busy*/) {
  std::FILE* answer = std::tmpfile();
  if (answer == nullptr) {
    work(request, console.out);
    return std::fflush(console.out) == 0 ? WorkEnd::kDone
                                         : WorkEnd::kOutputFailed;
  }
  work(request, answer);
  std::rewind(answer);
  char block[1 << 16];
  for (std::size_t got = 0;
       (got = std::fread(block, 1, sizeof block, answer)) > 0;) {
    if (!WriteConsole(console, std::string_view(block, got))) {
      (void)std::fclose(answer);
      return WorkEnd::kOutputFailed;
    }
  }
  (void)std::fclose(answer);
  return WorkEnd::kDone;
}

}  // namespace numerica
