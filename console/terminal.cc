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

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwctype>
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

// The cursor back to where the prompt began, as the old width placed it, and
// everything below cleared, so that no fragment of the old drawing stays.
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
    if (!MarkPastes(console, true)) return ConsoleRead::kOutputFailed;
    int count = 0;
    const char* typed = el_gets(console.editor, &count);
    const int error = errno;
    (void)MarkPastes(console, false);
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
