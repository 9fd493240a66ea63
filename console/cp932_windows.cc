// The conversions of the Windows console between the build's bytes (code
// page 932) and the UTF-16 that the console API speaks, with the marker that
// carries a typed character the code page lacks.
#include <windows.h>

#include <algorithm>
#include <string>

#include "console/console.h"
#include "console/console_windows.h"

namespace numerica {
namespace {

constexpr UINT kCodePage = 932;

// A character that code page 932 lacks, in the program's bytes: kMarker and
// its code point in kMarkerDigits upper-case hexadecimal digits.
constexpr unsigned char kMarker = 0xFF;
constexpr std::size_t kMarkerDigits = 6;
constexpr std::size_t kMarkerSize = 1 + kMarkerDigits;
constexpr std::string_view kHexDigits = "0123456789ABCDEF";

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

std::string_view LineCharAt(std::string_view line, std::size_t pos) {
  if (MarkerAt(line, pos, false)) return line.substr(pos, kMarkerSize);
  const auto byte = static_cast<unsigned char>(line[pos]);
  const bool pair =
      IsDBCSLeadByteEx(kCodePage, byte) != 0 && pos + 1 < line.size();
  return line.substr(pos, pair ? 2 : 1);
}

CodedChar CodedCharAt(std::string_view text, std::size_t pos) {
  if (MarkerAt(text, pos, false)) {
    return {text.substr(pos, kMarkerSize), MarkedCodePoint(text, pos)};
  }
  // No code page 932 character lies beyond the basic plane.
  const std::string_view c = LineCharAt(text, pos);
  wchar_t wide = 0;
  if (MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, c.data(),
                          static_cast<int>(c.size()), &wide, 1) != 1) {
    return {};
  }
  return {c, static_cast<char32_t>(wide)};
}

}  // namespace numerica
