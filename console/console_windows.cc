// The Windows console. A console's own code page may be 932, 65001 or 437,
// so the texts go to it as UTF-16 through WriteConsoleW and typed lines come
// back through ReadConsoleW, each converted from and to code page 932 here.
// Anything else (a pipe, a file) gets the build's bytes as they are, in
// binary mode: CR LF and CR are the program's own, never the C runtime's.
// Input and output are decided apart: typing at the console with the
// answers going into a file is reading characters and writing bytes.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// windows.h makes WriteConsole a macro for WriteConsoleA or WriteConsoleW;
// this file defines the program's own.
#undef WriteConsole

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <thread>
#include <vector>

#include "console/console.h"
#include "console/console_windows.h"
#include "console/encoding.h"

namespace numerica {

static_assert(!texts::kUtf8, "the Windows build speaks code page 932");

struct Console {
  HANDLE in = INVALID_HANDLE_VALUE;
  HANDLE out = INVALID_HANDLE_VALUE;  // when the output is a console too
  std::FILE* out_file = nullptr;      // when it is not
  std::string pending;                // the start of a character still to come
  std::wstring wide;                  // reused from write to write
  std::string failure;                // why the last read or write failed
  HANDLE job = nullptr;               // holds the children of RunWork
};

namespace {

constexpr UINT kCodePage = 932;

// A character that code page 932 lacks, in the program's bytes: kMarker and
// its code point in kMarkerDigits upper-case hexadecimal digits.
constexpr unsigned char kMarker = 0xFF;
constexpr std::size_t kMarkerDigits = 6;
constexpr std::size_t kMarkerSize = 1 + kMarkerDigits;
constexpr std::string_view kHexDigits = "0123456789ABCDEF";

// The console's input as the program found it, for the control handler,
// which runs on a thread of its own; set before the handler is installed.
HANDLE found_in = INVALID_HANDLE_VALUE;
DWORD found_in_mode = 0;
std::atomic<bool> reading{false};  // a line is being read
Interrupt interrupt;               // Ctrl-C came during a read or a work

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
    interrupt.came.store(true);  // first, so the line it ends is seen dropped
    if (reading.load()) PressEnter();
    interrupt.handled.store(true);
    return TRUE;
  }
  (void)SetConsoleMode(found_in, found_in_mode);
  return FALSE;
}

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

// Whether bytes[pos] begins a character that the code page lacks; with
// `cut`, also whether it may begin one that the next write completes.
bool MarkerAt(std::string_view bytes, std::size_t pos, bool cut) {
  if (static_cast<unsigned char>(bytes[pos]) != kMarker) return false;
  const std::string_view digits = bytes.substr(pos + 1, kMarkerDigits);
  if (digits.size() < kMarkerDigits && !cut) return false;
  return std::ranges::all_of(digits, [](char c) {
    return kHexDigits.find(c) != std::string_view::npos;
  });
}

char32_t MarkedCodePoint(std::string_view bytes, std::size_t pos) {
  char32_t code = 0;
  for (const char c : bytes.substr(pos + 1, kMarkerDigits)) {
    code = code * 16 + static_cast<char32_t>(kHexDigits.find(c));
  }
  return code;
}

void AppendCodePoint(char32_t code, std::wstring& wide) {
  if (code < 0x10000) {
    wide += static_cast<wchar_t>(code);
    return;
  }
  code -= 0x10000;
  wide += static_cast<wchar_t>(0xD800 + (code >> 10));
  wide += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
}

void AppendHex(unsigned char byte, std::wstring& wide) {
  wide += L'<';
  wide += static_cast<wchar_t>(kHexDigits[byte >> 4]);
  wide += static_cast<wchar_t>(kHexDigits[byte & 0xF]);
  wide += L'>';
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
Typed ReadTyped(Console& console, std::wstring& typed) {
  interrupt.came.store(false);
  interrupt.handled.store(false);
  reading.store(true);
  std::uint32_t error = 0;
  Typed result =
      ReadTypedLine(ReadConsoleChars, &console.in, interrupt, typed, error);
  reading.store(false);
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

// The child process that does an entry's work, and the parent's ends of its
// standard input and output.
struct Child {
  HANDLE process = nullptr;
  HANDLE in = nullptr;
  HANDLE out = nullptr;
};

// This program's own .exe.
std::wstring OwnPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(),
                                            static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// The job that ends the children with the program, however it ends.
HANDLE WorkJob(Console& console) {
  if (console.job != nullptr) return console.job;
  console.job = CreateJobObjectW(nullptr, nullptr);
  if (console.job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  (void)SetInformationJobObject(console.job, JobObjectExtendedLimitInformation,
                                &limits, sizeof limits);
  return console.job;
}

// Starts this program again as the child of RunWork, with pipes for its
// standard streams and no console: Ctrl-C reaches this process alone. The
// child inherits the pipes' two ends and nothing else.
bool StartChild(Console& console, Child& child) {
  const std::wstring path = OwnPath();
  if (path.empty()) return false;
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE in_read = nullptr;
  HANDLE out_write = nullptr;
  constexpr DWORD kPipeSize = 1 << 16;
  if (CreatePipe(&in_read, &child.in, &inheritable, kPipeSize) == 0) {
    return false;
  }
  if (CreatePipe(&child.out, &out_write, &inheritable, kPipeSize) == 0) {
    (void)CloseHandle(in_read);
    (void)CloseHandle(child.in);
    return false;
  }
  (void)SetHandleInformation(child.in, HANDLE_FLAG_INHERIT, 0);
  (void)SetHandleInformation(child.out, HANDLE_FLAG_INHERIT, 0);
  HANDLE inherited[] = {in_read, out_write};
  SIZE_T size = 0;
  (void)InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> list_memory(size);
  auto* list =
      reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_memory.data());
  const bool listed =
      InitializeProcThreadAttributeList(list, 1, 0, &size) != 0 &&
      UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                inherited, sizeof inherited, nullptr,
                                nullptr) != 0;
  STARTUPINFOEXW startup = {};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = in_read;
  startup.StartupInfo.hStdOutput = out_write;
  startup.StartupInfo.hStdError = out_write;
  startup.lpAttributeList = listed ? list : nullptr;
  std::wstring command = L"\"" + path + L"\" ";
  command.append(kWorkArgument.begin(), kWorkArgument.end());
  PROCESS_INFORMATION started = {};
  const DWORD flags = DETACHED_PROCESS | CREATE_SUSPENDED |
                      (listed ? EXTENDED_STARTUPINFO_PRESENT : 0);
  const bool ok = CreateProcessW(path.c_str(), command.data(), nullptr, nullptr,
                                 TRUE, flags, nullptr, nullptr,
                                 &startup.StartupInfo, &started) != 0;
  if (listed) DeleteProcThreadAttributeList(list);
  (void)CloseHandle(in_read);
  (void)CloseHandle(out_write);
  if (!ok) {
    (void)CloseHandle(child.in);
    (void)CloseHandle(child.out);
    return false;
  }
  const HANDLE job = WorkJob(console);
  if (job != nullptr) (void)AssignProcessToJobObject(job, started.hProcess);
  (void)ResumeThread(started.hThread);
  (void)CloseHandle(started.hThread);
  child.process = started.hProcess;
  return true;
}

// Writes the request to the child's input and closes it.
void Feed(HANDLE in, std::string_view request) {
  std::string ignored;
  (void)WriteBytes(in, request, ignored);
  (void)CloseHandle(in);
}

// The busy text at a console, on a line of its own.
struct Busy {
  bool shown = false;
  COORD at = {};  // where the cursor was before it
};

// Shows `busy` on a line of its own. In the middle of a line (the work's
// output may stop there) it goes on the next one, and the line end that
// takes it there is taken away with it.
bool ShowBusy(Console& console, std::string_view busy, bool line_start,
              Busy& shown) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(console.out, &info) == 0) return true;
  shown.at = info.dwCursorPosition;
  shown.shown = true;
  if (line_start) return WriteConsole(console, busy);
  if (!WriteConsole(console, texts::kLineEnd)) return false;
  // At the last row the line end scrolls the screen: the row left is the
  // one above the cursor, wherever that now is.
  if (GetConsoleScreenBufferInfo(console.out, &info) != 0 &&
      info.dwCursorPosition.Y > 0) {
    shown.at.Y = static_cast<SHORT>(info.dwCursorPosition.Y - 1);
  }
  return WriteConsole(console, busy);
}

// Blanks the cells from where the cursor was before the busy text to where
// it is, and puts the cursor back.
bool HideBusy(Console& console, Busy& shown) {
  if (!shown.shown) return true;
  shown.shown = false;
  CONSOLE_SCREEN_BUFFER_INFO info;
  DWORD blanked = 0;
  if (GetConsoleScreenBufferInfo(console.out, &info) == 0 ||
      FillConsoleOutputCharacterW(
          console.out, L' ',
          static_cast<DWORD>((info.dwCursorPosition.Y - shown.at.Y) *
                                 info.dwSize.X +
                             info.dwCursorPosition.X - shown.at.X),
          shown.at, &blanked) == 0 ||
      SetConsoleCursorPosition(console.out, shown.at) == 0) {
    console.failure = SystemMessage(GetLastError());
    return false;
  }
  return true;
}

// How long the work may go without output before the busy text shows.
constexpr ULONGLONG kBusyAfter = 1000;
// How often the relay looks for output and for Ctrl-C, in milliseconds.
constexpr DWORD kLook = 10;

// Shows the child's output as it comes, until it ends or Ctrl-C comes.
WorkEnd Relay(Console& console, const Child& child, std::string_view busy) {
  bool line_start = true;  // ReadConsoleLine left the cursor at one
  Busy shown;
  ULONGLONG quiet_since = GetTickCount64();
  std::vector<char> block(1 << 16);
  for (;;) {
    if (interrupt.came.load()) {
      // Nothing more of it is shown; the question comes on a fresh line.
      if (!HideBusy(console, shown)) return WorkEnd::kOutputFailed;
      if (!line_start && !WriteConsole(console, texts::kLineEnd)) {
        return WorkEnd::kOutputFailed;
      }
      return WorkEnd::kCancelled;
    }
    DWORD available = 0;
    if (PeekNamedPipe(child.out, nullptr, 0, nullptr, &available, nullptr) ==
        0) {
      break;  // the child has ended
    }
    if (available == 0) {
      if (!shown.shown && console.out != INVALID_HANDLE_VALUE &&
          GetTickCount64() - quiet_since >= kBusyAfter &&
          !ShowBusy(console, busy, line_start, shown)) {
        return WorkEnd::kOutputFailed;
      }
      Sleep(kLook);
      continue;
    }
    DWORD got = 0;
    if (ReadFile(child.out, block.data(),
                 std::min(available, static_cast<DWORD>(block.size())), &got,
                 nullptr) == 0 ||
        got == 0) {
      break;
    }
    if (!HideBusy(console, shown) ||
        !WriteConsole(console, std::string_view(block.data(), got))) {
      return WorkEnd::kOutputFailed;
    }
    line_start = block[got - 1] == '\n';
    quiet_since = GetTickCount64();
  }
  return HideBusy(console, shown) ? WorkEnd::kDone : WorkEnd::kOutputFailed;
}

// Where no child can be started: the work done here, its output shown after.
WorkEnd WorkHere(Console& console, std::string_view request, Work work) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return WorkEnd::kOutputFailed;
  work(request, file);
  std::string answer(static_cast<std::size_t>(std::max(0L, std::ftell(file))),
                     '\0');
  std::rewind(file);
  const bool read =
      std::fread(answer.data(), 1, answer.size(), file) == answer.size();
  (void)std::fclose(file);
  return read && WriteConsole(console, answer) ? WorkEnd::kDone
                                               : WorkEnd::kOutputFailed;
}

}  // namespace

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

std::size_t AppendWide(std::string_view bytes, bool more_follow, bool typed,
                       std::wstring& wide) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    if (typed && MarkerAt(bytes, pos, more_follow)) {
      if (pos + kMarkerSize > bytes.size()) break;  // the rest comes later
      AppendCodePoint(MarkedCodePoint(bytes, pos), wide);
      pos += kMarkerSize;
      continue;
    }
    const auto byte = static_cast<unsigned char>(bytes[pos]);
    const bool lead = IsDBCSLeadByteEx(kCodePage, byte) != 0;
    if (lead && pos + 1 == bytes.size() && more_follow) break;
    wchar_t c = 0;
    const int length = lead && pos + 1 < bytes.size() ? 2 : 1;
    if (MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, &bytes[pos],
                            length, &c, 1) == 1) {
      wide += c;
      pos += static_cast<std::size_t>(length);
    } else {
      AppendHex(byte, wide);
      ++pos;
    }
  }
  return pos;
}

std::string ToConsoleBytes(std::wstring_view wide) {
  std::string bytes;
  for (std::size_t pos = 0; pos < wide.size();) {
    // One character: a surrogate pair, or one UTF-16 unit.
    const bool pair = wide[pos] >= 0xD800 && wide[pos] <= 0xDBFF &&
                      pos + 1 < wide.size() && wide[pos + 1] >= 0xDC00 &&
                      wide[pos + 1] <= 0xDFFF;
    const std::size_t length = pair ? 2 : 1;
    char converted[2];
    BOOL lacked = FALSE;
    const int count = WideCharToMultiByte(
        kCodePage, WC_NO_BEST_FIT_CHARS, &wide[pos], static_cast<int>(length),
        converted, sizeof converted, nullptr, &lacked);
    if (count > 0 && lacked == FALSE) {
      bytes.append(converted, static_cast<std::size_t>(count));
    } else {
      const char32_t code =
          pair ? 0x10000 + ((static_cast<char32_t>(wide[pos]) - 0xD800) << 10) +
                     (static_cast<char32_t>(wide[pos + 1]) - 0xDC00)
               : static_cast<char32_t>(wide[pos]);
      bytes += static_cast<char>(kMarker);
      for (int shift = 4 * (kMarkerDigits - 1); shift >= 0; shift -= 4) {
        bytes += kHexDigits[(code >> shift) & 0xF];
      }
    }
    pos += length;
  }
  return bytes;
}

std::string ToVisibleBytes(std::string_view bytes) {
  std::string visible;
  for (std::size_t pos = 0; pos < bytes.size();) {
    if (!MarkerAt(bytes, pos, false)) {
      visible += bytes[pos++];
      continue;
    }
    std::string_view digits = bytes.substr(pos + 1, kMarkerDigits);
    while (digits.size() > 4 && digits.front() == '0') digits.remove_prefix(1);
    visible += "<U+";
    visible += digits;
    visible += '>';
    pos += kMarkerSize;
  }
  return visible;
}

bool IsTerminal(std::FILE* file) { return IsConsole(HandleOf(file)); }

bool WriteText(std::FILE* file, std::string_view bytes, std::string& failure) {
  std::string reason;
  if (WriteTo(file, bytes, false, reason)) return true;
  if (failure.empty()) failure = reason;
  return false;
}

bool WriteTyped(std::FILE* file, std::string_view bytes, std::string& failure) {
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

std::string_view TypedCharAt(std::string_view line, std::size_t pos) {
  if (MarkerAt(line, pos, false)) return line.substr(pos, kMarkerSize);
  const auto byte = static_cast<unsigned char>(line[pos]);
  const bool pair =
      IsDBCSLeadByteEx(kCodePage, byte) != 0 && pos + 1 < line.size();
  return line.substr(pos, pair ? 2 : 1);
}

ConsoleRead ReadConsoleLine(Console& console, std::string_view prompt,
                            Question /*question*/, std::string& line) {
  // The console keeps one history of typed lines for the program (F7, the
  // arrow keys), whichever question they answered.
  if (!WriteConsole(console, prompt)) return ConsoleRead::kOutputFailed;
  std::wstring typed;
  const Typed result = ReadTyped(console, typed);
  if (NeedsLineEnd(result, console.out != INVALID_HANDLE_VALUE)) {
    if (!WriteConsole(console, texts::kLineEnd) && result != Typed::kFailed) {
      return ConsoleRead::kOutputFailed;
    }
  }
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

WorkEnd RunWork(Console& console, std::string_view request, Work work,
                std::string_view busy) {
  // A Ctrl-C since the line was read is meant for this work.
  if (interrupt.came.load()) return WorkEnd::kCancelled;
  Child child;
  if (!StartChild(console, child)) return WorkHere(console, request, work);
  // The request goes in while the answer comes out: a long one fills the
  // pipe before the child has read it all.
  std::thread feeder(Feed, child.in, request);
  const WorkEnd end = Relay(console, child, busy);
  if (end != WorkEnd::kDone) (void)TerminateProcess(child.process, 1);
  (void)WaitForSingleObject(child.process, INFINITE);
  feeder.join();  // its write fails once the child has gone
  (void)CloseHandle(child.out);
  (void)CloseHandle(child.process);
  return end;
}

}  // namespace numerica
