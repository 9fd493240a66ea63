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
std::atomic<bool> reading{false};
std::atomic<bool> interrupted{false};  // Ctrl-C came while reading
std::atomic<bool> handled{false};      // and the handler is done with it

HANDLE HandleOf(std::FILE* file) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

// Ends a read that the key did not cut short itself (Wine's console goes
// on reading): Enter, taken out again with the rest of the input.
void PressEnter() {
  INPUT_RECORD keys[2] = {};
  for (INPUT_RECORD& key : keys) {
    key.EventType = KEY_EVENT;
    key.Event.KeyEvent.wRepeatCount = 1;
    key.Event.KeyEvent.wVirtualKeyCode = VK_RETURN;
    key.Event.KeyEvent.uChar.UnicodeChar = L'\r';
  }
  keys[0].Event.KeyEvent.bKeyDown = TRUE;
  DWORD written = 0;
  (void)WriteConsoleInputW(found_in, keys, 2, &written);
}

// Ctrl-C or Ctrl-Break while a line is read drops the line. Any other
// event, or either key at any other time, gives the console its modes back
// and leaves the event to Windows, which ends the program.
BOOL WINAPI OnControl(DWORD event) {
  const bool key = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
  if (key && reading.load()) {
    interrupted.store(true);  // first, so the line it ends is seen dropped
    PressEnter();
    handled.store(true);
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

// Writes `bytes` to `file`, or as characters when it is a console.
bool WriteTo(std::FILE* file, std::string_view bytes, bool typed,
             std::string& failure) {
  const HANDLE handle = HandleOf(file);
  if (IsConsole(handle)) {
    (void)std::fflush(file);  // what stdio holds goes first
    std::wstring wide;
    (void)AppendWide(bytes, false, typed, wide);
    return WriteWide(handle, wide, failure);
  }
  const std::string visible = typed ? ToVisibleBytes(bytes) : std::string();
  const std::string_view sent = typed ? std::string_view(visible) : bytes;
  if (sent.empty() ||
      std::fwrite(sent.data(), 1, sent.size(), file) == sent.size()) {
    return true;
  }
  failure = std::strerror(errno != 0 ? errno : EIO);
  return false;
}

// kDropped: Ctrl-C cut the read short; kDroppedLine: it ended the line, so
// the cursor is at a line start already.
enum class Typed { kLine, kEnd, kDropped, kDroppedLine, kFailed };

// Waits a little for `flag`, set by the control handler.
bool Await(const std::atomic<bool>& flag) {
  constexpr int kWaits = 25;
  for (int i = 0; i < kWaits && !flag.load(); ++i) Sleep(10);
  return flag.load();
}

// Whether the read just made was cut short by Ctrl-C or Ctrl-Break. The
// handler runs on a thread of its own and may come a moment after the read
// has returned with nothing, so a read with nothing waits for it a little.
// Once it has come, the handler is let finish, so that the Enter it presses
// is in the input before the input is dropped.
bool WasInterrupted(bool got_nothing) {
  if (!(got_nothing ? Await(interrupted) : interrupted.load())) return false;
  (void)Await(handled);
  return true;
}

// Reads one line as typed, with its line end, into `typed`.
Typed ReadTyped(Console& console, std::wstring& typed) {
  interrupted.store(false);
  handled.store(false);
  reading.store(true);
  Typed result = Typed::kLine;
  while (!typed.ends_with(L'\n')) {
    wchar_t buffer[1024];
    DWORD count = 0;
    const BOOL read =
        ReadConsoleW(console.in, buffer, std::size(buffer), &count, nullptr);
    const DWORD error = read != 0 ? ERROR_SUCCESS : GetLastError();
    if (WasInterrupted(read == 0 || count == 0)) {
      // Like a terminal's interrupt key, Ctrl-C drops what was typed ahead.
      (void)FlushConsoleInputBuffer(console.in);
      const bool ended = read != 0 && count > 0 && buffer[count - 1] == L'\n';
      result = ended ? Typed::kDroppedLine : Typed::kDropped;
      break;
    }
    if (read == 0 && error != ERROR_OPERATION_ABORTED) {
      console.failure = SystemMessage(error);
      result = Typed::kFailed;
      break;
    }
    if (count == 0) {
      if (typed.empty()) result = Typed::kEnd;
      break;
    }
    typed.append(buffer, count);
  }
  reading.store(false);
  return result;
}

}  // namespace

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
  switch (ReadTyped(console, typed)) {
    case Typed::kLine:
      break;
    case Typed::kEnd:
      return ConsoleRead::kEnd;
    case Typed::kFailed:
      // The report that follows starts on a line of its own.
      (void)WriteConsole(console, texts::kLineEnd);
      return ConsoleRead::kInputFailed;
    case Typed::kDropped:
      // The question comes again on a fresh line.
      if (!WriteConsole(console, texts::kLineEnd)) {
        return ConsoleRead::kOutputFailed;
      }
      return ConsoleRead::kCancelled;
    case Typed::kDroppedLine:
      return ConsoleRead::kCancelled;
  }
  // Ctrl-Z at the start of a line ends the input, as it ends piped input.
  if (typed.starts_with(L'\x1a')) return ConsoleRead::kEnd;
  constexpr std::wstring_view kTypedLineEnd = L"\r\n";
  if (typed.ends_with(kTypedLineEnd)) {
    typed.resize(typed.size() - kTypedLineEnd.size());
  }
  line = ToConsoleBytes(typed);
  return ConsoleRead::kLine;
}

WorkEnd RunWork(Console& console, std::string_view request, Work work,
                std::string_view /*busy*/) {
  std::FILE* answer = std::tmpfile();
  if (answer == nullptr) return WorkEnd::kOutputFailed;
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
