// The console of a POSIX terminal. The UTF-8 build edits lines with libedit,
// keeping one history for the base lines and one for the entries; the
// Shift_JIS build takes the lines as the terminal's own line discipline
// edits them, since libedit measures columns by the locale's encoding and
// no CP932 locale is to be had.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "dialogue/console.h"
#include "dialogue/texts.h"

#ifndef NUMERICA_SHIFT_JIS
#include <histedit.h>

#include <clocale>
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
#ifndef NUMERICA_SHIFT_JIS
  EditLine* editor = nullptr;
  History* histories[2] = {};  // by Question
  std::string prompt;          // what the editor shows, until the next read
#endif
};

bool WriteConsole(Console& console, std::string_view bytes) {
  if (!bytes.empty()) {
    (void)std::fwrite(bytes.data(), 1, bytes.size(), console.out);
  }
  return std::fflush(console.out) == 0;
}

namespace {

// A line dropped with Ctrl-C, or input that has ended: either way the cursor
// goes to a fresh line before anything else is shown.
void NewLine(Console& console) { (void)WriteConsole(console, texts::kLineEnd); }

}  // namespace

#ifndef NUMERICA_SHIFT_JIS

namespace {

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
  // The program's texts and the typed entries are UTF-8 whatever LANG and
  // LC_ALL say; only the character type matters to the editor.
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) return nullptr;
  auto* console = new Console;
  console->in = in;
  console->out = out;
  console->editor = el_init("numerica", in, out, stderr);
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
  delete console;
}

bool ReadConsoleLine(Console& console, std::string_view prompt,
                     Question question, std::string& line) {
  console.prompt.assign(prompt);
  History* history = console.histories[static_cast<int>(question)];
  (void)el_set(console.editor, EL_HIST, ::history, history);
  const InterruptScope scope;
  for (;;) {
    interrupted = 0;
    int count = 0;
    const char* typed = el_gets(console.editor, &count);
    if (typed != nullptr && count > 0) {
      line.assign(typed, static_cast<std::size_t>(count));
      if (line.back() == '\n') line.pop_back();
      if (!line.empty()) {
        HistEvent event;
        (void)::history(history, &event, H_ENTER, line.c_str());
      }
      return true;
    }
    const bool dropped = count < 0 && errno == EINTR && interrupted != 0;
    NewLine(console);
    if (!dropped) return false;  // Ctrl-D, or a terminal that has gone
  }
}

#else  // NUMERICA_SHIFT_JIS

Console* OpenConsole(std::FILE* in, std::FILE* out) {
  if (isatty(fileno(in)) == 0 || isatty(fileno(out)) == 0) return nullptr;
  auto* console = new Console;
  console->in = in;
  console->out = out;
  return console;
}

void CloseConsole(Console* console) { delete console; }

// The terminal hands over a whole line once Enter is typed, its CR turned
// into LF; Ctrl-D hands over what is typed so far, or nothing on an empty
// line.
bool ReadConsoleLine(Console& console, std::string_view prompt,
                     Question /*question*/, std::string& line) {
  const InterruptScope scope;
  line.clear();
  if (!WriteConsole(console, prompt)) return false;
  interrupted = 0;
  for (;;) {
    char buffer[4096];
    const ssize_t count = read(fileno(console.in), buffer, sizeof buffer);
    if (count > 0) {
      line.append(buffer, static_cast<std::size_t>(count));
      if (line.back() == '\n') {
        line.pop_back();
        return true;
      }
    } else if (count < 0 && errno == EINTR && interrupted != 0) {
      interrupted = 0;
      line.clear();
      NewLine(console);
      if (!WriteConsole(console, prompt)) return false;
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else if (count == 0 && !line.empty()) {
      return true;  // Ctrl-D after some typing: the line as it stands
    } else {
      NewLine(console);
      return false;
    }
  }
}

#endif  // NUMERICA_SHIFT_JIS

}  // namespace numerica
