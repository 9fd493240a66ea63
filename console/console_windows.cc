// The Windows console. A console's own code page may be 932, 65001 or 437,
// so the texts go to it as UTF-16 through WriteConsoleW and typed lines come
// back through ReadConsoleW, each converted from and to code page 932
// (cp932_windows.cc). Anything else (a pipe, a file) gets the build's bytes
// as they are, in binary mode: CR LF and CR are the program's own, never the
// C runtime's. Input and output are decided apart: typing at the console
// with the answers going into a file is reading characters and writing
// bytes. An entry's work runs in child_windows.cc.
#include "console/console_windows.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <mutex>
#include <vector>

#include "console/console_win32.h"
#include "console/encoding.h"

namespace numerica {

static_assert(!texts::kUtf8, "the Windows build speaks code page 932");

namespace {

// The console's input as the program found it, for the control handler,
// which runs on a thread of its own; set before the handler is installed.
HANDLE found_in = INVALID_HANDLE_VALUE;
DWORD found_in_mode = 0;
std::atomic<bool> reading{false};  // a line is being read
Interrupt interrupt;               // Ctrl-C came during a read or a work
HANDLE interrupt_event = nullptr;  // set with interrupt.came
// Held by the handler while it acts on a Ctrl-C, and by a read as it begins
// and ends. Windows runs the handler a moment after the key, and it may run
// on after the program has seen the key: the handler of a Ctrl-C that
// stopped a work would otherwise find the next read begun and end it with
// its Enter, an empty line that no one typed.
std::mutex control;

// The Enter that the handler presses carries this scan code, which no
// keyboard sends, so that it can be told from the keys the person typed.
constexpr WORD kPressedScanCode = 0xFFFF;

HANDLE HandleOf(std::FILE* file) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

// Ends a read that the key did not cut short itself (Wine's console goes
// on reading): Enter, taken out again if no read took it.
void PressEnter() {
  INPUT_RECORD keys[2] = {};
  for (INPUT_RECORD& key : keys) {
    key.EventType = KEY_EVENT;
    key.Event.KeyEvent.wRepeatCount = 1;
    key.Event.KeyEvent.wVirtualKeyCode = VK_RETURN;
    key.Event.KeyEvent.wVirtualScanCode = kPressedScanCode;
    key.Event.KeyEvent.uChar.UnicodeChar = L'\r';
  }
  keys[0].Event.KeyEvent.bKeyDown = TRUE;
  DWORD written = 0;
  (void)WriteConsoleInputW(found_in, keys, 2, &written);
}

bool IsPressedEnter(const INPUT_RECORD& record) {
  return record.EventType == KEY_EVENT &&
         record.Event.KeyEvent.wVirtualScanCode == kPressedScanCode;
}

// Takes the handler's Enter out of the input if no read took it (the line
// had ended already), leaving every key the person typed ahead in order.
void TakeBackEnter(HANDLE in) {
  DWORD count = 0;
  if (GetNumberOfConsoleInputEvents(in, &count) == 0 || count == 0) return;
  std::vector<INPUT_RECORD> records(count);
  if (PeekConsoleInputW(in, records.data(), count, &count) == 0 ||
      std::ranges::none_of(records.begin(), records.begin() + count,
                           IsPressedEnter)) {
    return;
  }
  if (ReadConsoleInputW(in, records.data(), count, &count) == 0) return;
  records.resize(count);
  std::erase_if(records, IsPressedEnter);
  if (records.empty()) return;
  DWORD written = 0;
  (void)WriteConsoleInputW(in, records.data(),
                           static_cast<DWORD>(records.size()), &written);
}

// Ctrl-C or Ctrl-Break while the console is open drops the line being read
// or stops the work being done. Any other event (the console closing) gives
// the console its modes back and leaves the event to Windows, which ends the
// program, and its work with it.
BOOL WINAPI OnControl(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    const std::lock_guard<std::mutex> hold(control);
    interrupt.came.store(true);  // first, so the line it ends is seen dropped
    (void)SetEvent(interrupt_event);
    if (reading.load()) PressEnter();
    interrupt.handled.store(true);
    return TRUE;
  }
  (void)SetConsoleMode(found_in, found_in_mode);
  return FALSE;
}

// Older consoles refuse one large write; a few thousand characters a call.
constexpr std::size_t kMaxWrite = 1 << 14;

bool WriteWide(HANDLE out, std::wstring_view wide, std::string& failure) {
  while (!wide.empty()) {
    const auto count = static_cast<DWORD>(std::min(wide.size(), kMaxWrite));
    DWORD written = 0;
    if (WriteConsoleW(out, wide.data(), count, &written, nullptr) == 0) {
      failure = SystemMessage(GetLastError());
      return false;
    }
    if (written == 0) {
      failure = std::strerror(EIO);
      return false;
    }
    wide.remove_prefix(written);
  }
  return true;
}

// Writes `bytes` to `file`, or as characters when it is a console. Past
// stdio, so that a failure is Windows' own and told in its words.
bool WriteTo(std::FILE* file, std::string_view bytes, bool typed,
             std::string& failure) {
  if (std::fflush(file) != 0) {  // what stdio holds goes first
    failure = SystemMessage(GetLastError());
    return false;
  }
  const HANDLE handle = HandleOf(file);
  if (IsConsole(handle)) {
    std::wstring wide;
    (void)AppendWide(bytes, false, typed, wide);
    return WriteWide(handle, wide, failure);
  }
  if (!typed) return WriteBytes(handle, bytes, failure);
  return WriteBytes(handle, ToVisibleBytes(bytes), failure);
}

// Waits a little for `flag`, set by the control handler.
bool Await(const std::atomic<bool>& flag) {
  constexpr int kWaits = 25;
  for (int i = 0; i < kWaits && !flag.load(); ++i) Sleep(10);
  return flag.load();
}

// Whether a Ctrl-C has come. The handler runs on a thread of its own and may
// come a moment after a read has returned with nothing, so a read with
// nothing waits for it a little. Once it has come, the handler is let
// finish, so that the Enter it presses is in the input when looked for.
bool CameDuring(Interrupt& interrupt, bool got_nothing) {
  if (!(got_nothing ? Await(interrupt.came) : interrupt.came.load())) {
    return false;
  }
  (void)Await(interrupt.handled);
  return true;
}

bool ReadConsoleChars(void* source, wchar_t* buffer, std::size_t size,
                      std::size_t& count, std::uint32_t& error) {
  DWORD got = 0;
  if (ReadConsoleW(*static_cast<HANDLE*>(source), buffer,
                   static_cast<DWORD>(size), &got, nullptr) == 0) {
    error = GetLastError();
    return false;
  }
  count = got;
  return true;
}

// Reads one line as typed at the console, with its line end, into `typed`.
Typed ReadAtConsole(Console& console, std::wstring& typed) {
  {
    const std::lock_guard<std::mutex> hold(control);
    interrupt.came.store(false);
    interrupt.handled.store(false);
    (void)ResetEvent(interrupt_event);
    reading.store(true);
  }
  std::uint32_t error = 0;
  Typed result =
      ReadTypedLine(ReadConsoleChars, &console.in, interrupt, typed, error);
  {
    // A handler that found the read going has pressed its Enter by now.
    const std::lock_guard<std::mutex> hold(control);
    reading.store(false);
  }
  if (interrupt.came.load()) {
    // Came as the line ended: the line is dropped all the same.
    (void)Await(interrupt.handled);
    TakeBackEnter(console.in);
    if (result == Typed::kLine) result = Typed::kDroppedLine;
    typed.clear();
  }
  if (result == Typed::kFailed) console.failure = SystemMessage(error);
  return result;
}

}  // namespace

// The system's own words for `error`, without the line end it comes with.
std::string SystemMessage(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message(text != nullptr ? text : L"", length);
  (void)LocalFree(text);
  while (!message.empty() && message.back() <= L' ') message.pop_back();
  if (message.empty()) return "Windows error " + std::to_string(error);
  return ToConsoleBytes(message);
}

// Writes `bytes` to `handle`, a file or pipe, whole.
bool WriteBytes(HANDLE handle, std::string_view bytes, std::string& failure) {
  while (!bytes.empty()) {
    const auto count = static_cast<DWORD>(
        std::min<std::size_t>(bytes.size(), std::numeric_limits<int>::max()));
    DWORD written = 0;
    if (WriteFile(handle, bytes.data(), count, &written, nullptr) == 0) {
      failure = SystemMessage(GetLastError());
      return false;
    }
    if (written == 0) {
      failure = std::strerror(EIO);
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

// Windows tells a closed pipe at the write.
bool AwaitTyping(std::FILE* /*in*/, std::FILE* /*out*/,
                 std::string& /*failure*/) {
  return true;
}

bool InterruptCame() { return interrupt.came.load(); }

HANDLE InterruptEvent() { return interrupt_event; }

std::string LastFailure() {
  const DWORD error = GetLastError();
  if (error != 0) return SystemMessage(error);
  return std::strerror(errno != 0 ? errno : EIO);
}

Typed ReadTypedLine(ReadChars read, void* source, Interrupt& interrupt,
                    std::wstring& typed, std::uint32_t& error) {
  bool dropped = false;
  for (;;) {
    wchar_t buffer[1024];
    std::size_t count = 0;
    const bool read_ok = read(source, buffer, std::size(buffer), count, error);
    const bool nothing = !read_ok || count == 0;
    dropped = dropped || CameDuring(interrupt, nothing);
    if (dropped) typed.clear();
    if (!read_ok && error != ERROR_OPERATION_ABORTED && !dropped) {
      return Typed::kFailed;
    }
    if (nothing) {
      if (dropped) return Typed::kDropped;
      return typed.empty() ? Typed::kEnd : Typed::kLine;
    }
    if (!dropped) typed.append(buffer, count);
    if (buffer[count - 1] == L'\n') {
      return dropped ? Typed::kDroppedLine : Typed::kLine;
    }
  }
}

bool NeedsLineEnd(Typed result, bool at_console) {
  const bool echoed = result == Typed::kLine || result == Typed::kDroppedLine;
  return result != Typed::kLine && !(echoed && at_console);
}

bool IsTerminal(std::FILE* file) { return IsConsole(HandleOf(file)); }

bool WriteText(std::FILE* file, std::string_view bytes, std::string& failure) {
  std::string reason;
  if (WriteTo(file, bytes, false, reason)) return true;
  if (failure.empty()) failure = reason;
  return false;
}

bool WriteQuoted(std::FILE* file, std::string_view bytes,
                 std::string& failure) {
  std::string reason;
  if (WriteTo(file, bytes, true, reason)) return true;
  if (failure.empty()) failure = reason;
  return false;
}

void PrepareStandardStreams() {
  for (std::FILE* file : {stdin, stdout, stderr}) {
    (void)_setmode(_fileno(file), _O_BINARY);  // fails only on a closed one
  }
}

Console* OpenConsole(std::FILE* in, std::FILE* out) {
  const HANDLE in_handle = HandleOf(in);
  DWORD mode = 0;
  if (GetConsoleMode(in_handle, &mode) == 0) return nullptr;
  const HANDLE out_handle = HandleOf(out);
  auto* console = new Console;
  console->in = in_handle;
  console->out = IsConsole(out_handle) ? out_handle : INVALID_HANDLE_VALUE;
  console->out_file = out;
  found_in = in_handle;
  found_in_mode = mode;
  if (interrupt_event == nullptr) {
    interrupt_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  (void)SetConsoleCtrlHandler(OnControl, TRUE);
  // A parent may have left line input off, with which Enter would end no
  // line; echo needs line input, and processed input makes Ctrl-C a key.
  (void)SetConsoleMode(in_handle, mode | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                      ENABLE_PROCESSED_INPUT);
  return console;
}

void CloseConsole(Console* console) {
  if (console == nullptr) return;
  if (console->out != INVALID_HANDLE_VALUE) {
    console->wide.clear();
    (void)AppendWide(console->pending, false, true, console->wide);
    (void)WriteWide(console->out, console->wide, console->failure);
  }
  (void)SetConsoleMode(found_in, found_in_mode);
  (void)SetConsoleCtrlHandler(OnControl, FALSE);
  if (console->job != nullptr) (void)CloseHandle(console->job);
  delete console;
}

bool WriteConsole(Console& console, std::string_view bytes) {
  if (console.out == INVALID_HANDLE_VALUE) {
    return WriteTo(console.out_file, bytes, true, console.failure);
  }
  console.pending.append(bytes);
  console.wide.clear();
  const std::size_t taken =
      AppendWide(console.pending, true, true, console.wide);
  console.pending.erase(0, taken);
  return WriteWide(console.out, console.wide, console.failure);
}

std::string ConsoleFailure(const Console& console) { return console.failure; }

ConsoleRead ReadConsoleLine(Console& console, std::string_view prompt,
                            Question /*question*/, std::string& line) {
  // The console keeps one history of typed lines for the program (F7, the
  // arrow keys), whichever question they answered.
  if (!WriteConsole(console, prompt)) return ConsoleRead::kOutputFailed;
  std::wstring typed;
  const Typed result = ReadAtConsole(console, typed);
  if (NeedsLineEnd(result, console.out != INVALID_HANDLE_VALUE)) {
    if (!WriteConsole(console, texts::kLineEnd) && result != Typed::kFailed) {
      return ConsoleRead::kOutputFailed;
    }
  }
  // A pasted CR LF is one line end, as at a POSIX terminal: the console ends
  // the line at the CR and hands the LF over as the next line's first
  // character.
  if (console.after_line_end && typed.starts_with(L'\n')) typed.erase(0, 1);
  console.after_line_end = result == Typed::kLine;
  switch (result) {
    case Typed::kLine:
      break;
    case Typed::kEnd:
      return ConsoleRead::kEnd;
    case Typed::kFailed:
      return ConsoleRead::kInputFailed;
    case Typed::kDropped:
    case Typed::kDroppedLine:
      return ConsoleRead::kCancelled;
  }
  // Ctrl-Z at the start of a line ends the input, as it ends piped input;
  // anywhere else it is a character like any other.
  if (typed.starts_with(L'\x1a')) return ConsoleRead::kEnd;
  constexpr std::wstring_view kTypedLineEnd = L"\r\n";
  if (typed.ends_with(kTypedLineEnd)) {
    typed.resize(typed.size() - kTypedLineEnd.size());
  }
  line = ToConsoleBytes(typed);
  return ConsoleRead::kLine;
}

}  // namespace numerica
