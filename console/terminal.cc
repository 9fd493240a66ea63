// The console of a POSIX terminal: open and close, the writes, and the line
// editor (libedit), with one history for the base lines and one for the
// entries. terminal.h lists the files that hold the rest.
//
// For the whole session the terminal stays in the editor's mode (no echo, no
// canonical lines, no CR or LF translation) with its signal keys working and
// typed input never flushed: keys typed while an entry is worked out wait in
// the terminal's queue, byte for byte, for the next question.
#include "console/terminal.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <string>

#include "console/encoding.h"
#include "console/show.h"

namespace numerica {

void PrepareStandardStreams() {
  // A reader that has gone away is a write error to report, not a signal.
  (void)std::signal(SIGPIPE, SIG_IGN);
}

namespace {

// The system's own words for `error`: the one place they are had.
std::string Words(int error) { return std::strerror(error); }

}  // namespace

std::string LastFailure() { return Words(errno != 0 ? errno : EIO); }

bool IsTerminal(std::FILE* file) { return isatty(fileno(file)) != 0; }

bool AwaitTyping(std::FILE* in, std::FILE* out, std::string& failure) {
  pollfd watched[] = {{fileno(in), POLLIN, 0}, {fileno(out), 0, 0}};
  for (;;) {
    if (poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return true;  // the read that follows tells
    }
    if ((watched[1].revents & (POLLERR | POLLHUP)) != 0) {
      failure = Words(EPIPE);
      return false;
    }
    if (watched[0].revents != 0) return true;
  }
}

bool WriteText(std::FILE* file, std::string_view bytes, std::string& failure) {
  errno = 0;
  // An empty view may hold a null pointer, which fwrite must not see.
  if (bytes.empty() ||
      std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size()) {
    return true;
  }
  if (failure.empty()) failure = LastFailure();
  return false;
}

bool WriteQuoted(std::FILE* file, std::string_view bytes,
                 std::string& failure) {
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
  return Words(console.failure);
}

std::string_view LineCharAt(std::string_view line, std::size_t pos) {
  return CharAt(line, pos);
}

CodedChar CodedCharAt(std::string_view /*text*/, std::size_t /*pos*/) {
  return {};
}

void NewLine(Console& console) { (void)WriteConsole(console, texts::kLineEnd); }

namespace {

Console& ConsoleOf(EditLine* editor) {
  Console* console = nullptr;
  (void)el_get(editor, EL_CLIENTDATA, &console);
  return *console;
}

char* EditorPrompt(EditLine* editor) { return ConsoleOf(editor).prompt.data(); }

// libedit binds this to kRedisplayKeys: they follow a run of text that was
// put into the line at once.
constexpr std::wstring_view kRedisplayKeys = L"\033[99~";
unsigned char Redisplay(EditLine* /*editor*/, int /*key*/) {
  return CC_REFRESH;
}
unsigned char Nothing(EditLine* /*editor*/, int /*key*/) { return CC_NORM; }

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
    switch (TakeKeys(console)) {
      case Keys::kTaken:
        break;
      case Keys::kEnd:
        return 0;
      case Keys::kInterrupted:
        errno = EINTR;  // how libedit hears of it
        return -1;
      case Keys::kFailed:
        errno = console.failure;
        return -1;
    }
  }
  std::size_t run = console.keys_taken;
  while (run < console.keys.size() && IsText(console.keys[run])) ++run;
  const char* keymap = nullptr;
  (void)el_get(editor, EL_EDITOR, &keymap);
  if (console.sequence == 0 && run - console.keys_taken > 1 &&
      keymap != nullptr && std::strcmp(keymap, "emacs") == 0) {
    const std::wstring text(console.keys, console.keys_taken,
                            run - console.keys_taken);
    if (el_winsertstr(editor, text.c_str()) == 0) {
      console.keys.replace(console.keys_taken, text.size(), kRedisplayKeys);
    }
  }
  *c = console.keys[console.keys_taken++];
  FollowKey(console, *c);
  return 1;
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

// The cursor back to where the prompt began, as the old width placed it, and
// everything below cleared, so that no fragment of the old drawing stays.
void Redraw(Console& console) {
  EditLine* editor = console.editor;
  int columns = 0;
  (void)el_get(editor, EL_GETTC, "co", &columns);
  const LineInfoW* line = el_wline(editor);
  const std::string prompt = ToEditor(console, console.prompt);
  std::wstring shown(prompt.size(), L'\0');
  shown.resize(std::mbstowcs(shown.data(), prompt.c_str(), shown.size()));
  shown.append(line->buffer, line->cursor);
  const int width = wcswidth(shown.c_str(), shown.size());
  std::string moves = "\r";
  if (columns > 0 && width >= columns) {
    moves += "\033[" + std::to_string(width / columns) + "A";
  }
  moves += "\033[J";
  (void)std::fflush(Drawn(console));
  (void)WriteConsole(console, moves);
  el_resize(editor);
  (void)el_set(editor, EL_REFRESH);
}

Console* OpenConsole(std::FILE* in, std::FILE* out) {
  if (isatty(fileno(in)) == 0 || isatty(fileno(out)) == 0) return nullptr;
  // The editor's characters are UTF-8 whatever LANG and LC_ALL say; only the
  // character type matters to it.
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) return nullptr;
  auto* console = new Console;
  console->in = in;
  console->out = out;
  console->editor = OpenEditor(*console);
  const std::string history_dir = HistoryDirectory();
  const bool histories =
      NewHistory(console->histories[0], history_dir, Question::kBases) &&
      NewHistory(console->histories[1], history_dir, Question::kEntry);
  if (console->editor == nullptr || !histories || !TakeSession(*console)) {
    if (console->editor != nullptr) el_end(console->editor);
    console->editor = nullptr;
    CloseConsole(console);
    return nullptr;
  }
  SetUpEditor(*console);
  console->plain = !CanMoveUp(console->editor);
  if (console->plain) SetPlainModes();
  for (LineHistory& history : console->histories) LoadHistory(history);
  return console;
}

void CloseConsole(Console* console) {
  if (console == nullptr) return;
  if (console->editor != nullptr) {
    // libedit would flush what is typed ahead as it gives the terminal back;
    // the shell reads it instead.
    (void)el_set(console->editor, EL_EDITMODE, 0);
    el_end(console->editor);
    GiveSessionBack();
  }
  for (LineHistory& history : console->histories) CloseHistory(history);
  CloseEditor(*console);
  delete console;
}

ConsoleRead ReadConsoleLine(Console& console, std::string_view prompt,
                            Question question, std::string& line) {
  std::string utf8;
  if (console.plain) {
    const ConsoleRead read = ReadPlainLine(console, prompt, utf8);
    if (read != ConsoleRead::kLine) return read;
  } else {
    console.prompt = ToEditor(console, prompt);
    (void)el_set(console.editor, EL_HIST, ::history,
                 console.histories[static_cast<int>(question)].lines);
    (void)TakeResize();  // the editor measures the window as it starts
    // A paste comes marked. A terminal that cannot be written is reported
    // before a key is waited for.
    if (!WriteConsole(console, "\033[?2004h")) {
      return ConsoleRead::kOutputFailed;
    }
    int count = 0;
    const char* typed = el_gets(console.editor, &count);
    const int error = errno;
    (void)WriteConsole(console, "\033[?2004l");
    if (typed == nullptr || count <= 0) {
      NewLine(console);
      if (count == 0) return ConsoleRead::kEnd;  // Ctrl-D
      if (TakeInterrupt()) return ConsoleRead::kCancelled;
      console.failure = error;
      return ConsoleRead::kInputFailed;
    }
    utf8.assign(typed, static_cast<std::size_t>(count));
    if (utf8.back() == '\n') utf8.pop_back();
  }
  Remember(console.histories[static_cast<int>(question)], utf8);
  line = FromEditor(console, utf8);
  return ConsoleRead::kLine;
}

}  // namespace numerica
