// The keys at a POSIX terminal as they are read: in bulk, so that a paste
// goes into the line at once; CR, LF and CR LF each one line end; and the
// plain reader that takes the lines of a terminal that cannot move the
// cursor up.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cwchar>
#include <string>

#include "console/terminal.h"

namespace numerica {
namespace {

enum class Pending { kRead, kInterrupted, kFailed };

// Reads what the terminal has for the program now, and what follows at once:
// a paste comes in many small reads, and is taken whole (up to its closing
// mark, while that comes within a moment) so that it goes into the line as
// one block. `bytes` holds what was read, even when Ctrl-C came or a read
// failed; it is empty at the end of input.
Pending ReadPending(int fd, std::string& bytes) {
  bool in_paste = false;
  constexpr std::size_t kMostAtOnce = std::size_t{1} << 26;
  for (;;) {
    char block[1 << 16];
    const ssize_t got = read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Pending::kFailed;
    bytes.append(block, static_cast<std::size_t>(got));
    in_paste = InPaste(in_paste, bytes, static_cast<std::size_t>(got));
    if (got == 0 || bytes.size() >= kMostAtOnce) return Pending::kRead;
    switch (WaitFor(fd, in_paste ? 100 : 0)) {
      case Waited::kReady:
        break;
      case Waited::kInterrupted:
        return Pending::kInterrupted;
      case Waited::kQuiet:
      case Waited::kSignal:
      case Waited::kFailed:
        return Pending::kRead;
    }
  }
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

}  // namespace

bool InPaste(bool in_paste, std::string_view bytes, std::size_t got) {
  constexpr std::string_view kStart = "\033[200~";
  constexpr std::string_view kEnd = "\033[201~";
  // A mark that the latest read cut began among the last bytes before it.
  const std::size_t before = bytes.size() - got;
  const std::size_t cut = kStart.size() - 1;
  bytes.remove_prefix(before < cut ? 0 : before - cut);
  const std::size_t start = bytes.rfind(kStart);
  const std::size_t end = bytes.rfind(kEnd);
  if (start == std::string_view::npos && end == std::string_view::npos) {
    return in_paste;
  }
  return start != std::string_view::npos &&
         (end == std::string_view::npos || start > end);
}

Keys TakeKeys(Console& console) {
  const int fd = fileno(console.in);
  for (;;) {
    if (TakeResize() && !console.plain) Redraw(console);
    switch (WaitFor(fd, -1)) {
      case Waited::kReady:
        break;
      case Waited::kInterrupted:
        return Keys::kInterrupted;
      case Waited::kQuiet:
      case Waited::kSignal:
        continue;
      case Waited::kFailed:
        console.failure = errno;
        return Keys::kFailed;
    }
    std::string bytes;
    const Pending pending = ReadPending(fd, bytes);
    const int error = errno;
    std::string text;
    for (const char byte : bytes) {
      if (!console.after_cr || byte != '\n') text.push_back(byte);
      console.after_cr = byte == '\r';
    }
    // Keys read as Ctrl-C came were typed with it, maybe after it: they wait
    // for the next question rather than being lost.
    DecodeKeys(console, text);
    if (pending == Pending::kInterrupted) return Keys::kInterrupted;
    if (pending == Pending::kFailed) {
      console.failure = error;
      return Keys::kFailed;
    }
    if (bytes.empty()) return Keys::kEnd;
    if (console.keys_taken < console.keys.size()) return Keys::kTaken;
  }
}

void DecodeUtf8Keys(Console& console, std::string_view utf8) {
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

bool IsText(wchar_t c) { return c >= 0x20 && c != 0x7F; }

void FollowKey(Console& console, wchar_t c) {
  switch (console.sequence) {
    case 1:  // after ESC
      console.sequence = c == L'[' ? 2 : c == L'O' ? 3 : 0;
      return;
    case 2:  // ESC [ up to its final character
      if (c >= 0x40 && c <= 0x7E) console.sequence = 0;
      return;
    default:  // outside a sequence, or the one character after ESC O
      console.sequence = c == 0x1B ? 1 : 0;
  }
}

ConsoleRead ReadPlainLine(Console& console, std::string_view prompt,
                          std::string& utf8) {
  if (!WriteConsole(console, prompt)) return ConsoleRead::kOutputFailed;
  std::wstring typed;
  for (;;) {
    if (console.keys_taken == console.keys.size()) {
      console.keys.clear();
      console.keys_taken = 0;
      const Keys got = TakeKeys(console);
      if (got != Keys::kTaken) NewLine(console);
      switch (got) {
        case Keys::kTaken:
          break;
        case Keys::kEnd:
          return ConsoleRead::kEnd;
        case Keys::kFailed:
          return ConsoleRead::kInputFailed;
        case Keys::kInterrupted:
          (void)TakeInterrupt();
          return ConsoleRead::kCancelled;
      }
    }
    const wchar_t c = console.keys[console.keys_taken++];
    const bool in_sequence = console.sequence != 0;
    FollowKey(console, c);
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
  utf8.clear();
  for (const wchar_t c : typed) utf8 += Utf8(c);
  return ConsoleRead::kLine;
}

}  // namespace numerica
