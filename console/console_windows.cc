// The Windows console. A console's own code page may be 932, 65001 or 437,
// so the texts go to it as UTF-16 through WriteConsoleW and typed lines come
// back through ReadConsoleW, each converted from and to code page 932 here.
// Anything else (a pipe, a file) gets the build's bytes as they are, in
// binary mode: CR LF and CR are the program's own, never the C runtime's.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// windows.h makes WriteConsole a macro for WriteConsoleA or WriteConsoleW;
// this file defines the program's own.
#undef WriteConsole

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iterator>

#include "console/console.h"
#include "console/console_windows.h"
#include "console/encoding.h"

namespace numerica {

static_assert(!texts::kUtf8, "the Windows build speaks code page 932");

struct Console {
  HANDLE in = INVALID_HANDLE_VALUE;
  HANDLE out = INVALID_HANDLE_VALUE;
  std::string pending;  // a lead byte whose trail byte is still to come
  std::wstring wide;    // reused from write to write
};

namespace {

constexpr UINT kCodePage = 932;

HANDLE HandleOf(std::FILE* file) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

void AppendHex(unsigned char byte, std::wstring& wide) {
  constexpr std::wstring_view kHex = L"0123456789ABCDEF";
  wide += L'<';
  wide += kHex[byte >> 4];
  wide += kHex[byte & 0xF];
  wide += L'>';
}

// Older consoles refuse one large write; a few thousand characters a call.
constexpr std::size_t kMaxWrite = 1 << 14;

bool WriteWide(HANDLE out, std::wstring_view wide) {
  while (!wide.empty()) {
    const auto count = static_cast<DWORD>(std::min(wide.size(), kMaxWrite));
    DWORD written = 0;
    if (WriteConsoleW(out, wide.data(), count, &written, nullptr) == 0 ||
        written == 0) {
      errno = EIO;
      return false;
    }
    wide.remove_prefix(written);
  }
  return true;
}

}  // namespace

std::size_t AppendWide(std::string_view bytes, bool more_follow,
                       std::wstring& wide) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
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
  if (wide.empty()) return {};
  // At most two bytes a UTF-16 unit, a lone surrogate's "?" included.
  std::string bytes(wide.size() * 2, '\0');
  const int length =
      WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide.data(),
                          static_cast<int>(wide.size()), bytes.data(),
                          static_cast<int>(bytes.size()), "?", nullptr);
  bytes.resize(static_cast<std::size_t>(std::max(length, 0)));
  return bytes;
}

void WriteText(std::FILE* file, std::string_view bytes) {
  const HANDLE handle = HandleOf(file);
  if (!IsConsole(handle)) {
    if (!bytes.empty()) (void)std::fwrite(bytes.data(), 1, bytes.size(), file);
    return;
  }
  (void)std::fflush(file);  // what stdio holds goes first
  std::wstring wide;
  (void)AppendWide(bytes, false, wide);
  (void)WriteWide(handle, wide);  // the console shows what it could
}

void PrepareStandardStreams() {
  for (std::FILE* file : {stdin, stdout, stderr}) {
    (void)_setmode(_fileno(file), _O_BINARY);  // fails only on a closed one
  }
}

Console* OpenConsole(std::FILE* in, std::FILE* out) {
  const HANDLE in_handle = HandleOf(in);
  const HANDLE out_handle = HandleOf(out);
  if (!IsConsole(in_handle) || !IsConsole(out_handle)) return nullptr;
  return new Console{in_handle, out_handle, {}, {}};
}

void CloseConsole(Console* console) {
  if (console == nullptr) return;
  console->wide.clear();
  (void)AppendWide(console->pending, false, console->wide);
  (void)WriteWide(console->out, console->wide);
  delete console;
}

bool WriteConsole(Console& console, std::string_view bytes) {
  console.pending.append(bytes);
  console.wide.clear();
  const std::size_t taken = AppendWide(console.pending, true, console.wide);
  console.pending.erase(0, taken);
  return WriteWide(console.out, console.wide);
}

bool ReadConsoleLine(Console& console, std::string_view prompt,
                     Question /*question*/, std::string& line) {
  // The console keeps its own history of typed lines (F7, the arrow keys).
  if (!WriteConsole(console, prompt)) return false;
  constexpr std::wstring_view kLineEnd = L"\r\n";
  std::wstring typed;
  while (!typed.ends_with(L'\n')) {
    wchar_t buffer[1024];
    DWORD count = 0;
    const BOOL read =
        ReadConsoleW(console.in, buffer, std::size(buffer), &count, nullptr);
    if (read == 0 || count == 0) {
      if (typed.empty()) return false;
      break;
    }
    typed.append(buffer, count);
  }
  if (typed.ends_with(kLineEnd)) typed.resize(typed.size() - kLineEnd.size());
  line = ToConsoleBytes(typed);
  return true;
}

}  // namespace numerica
