#include "console/show.h"

#include <algorithm>
#include <iterator>

#include "console/console.h"
#include "console/encoding.h"

namespace numerica {
namespace {

constexpr std::string_view kHex = "0123456789ABCDEF";

// The space and format characters beyond ASCII (Unicode's Zs, Zl, Zp and
// Cf): named as themselves they would show nothing, or nothing but a gap,
// and the person would not see what was rejected.
struct CodeRange {
  char32_t first;
  char32_t last;
};
constexpr CodeRange kInvisible[] = {
    {0x00A0, 0x00A0},   {0x00AD, 0x00AD},   {0x0600, 0x0605},
    {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
    {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x1680, 0x1680},
    {0x180E, 0x180E},   {0x2000, 0x200F},   {0x2028, 0x202F},
    {0x205F, 0x2064},   {0x2066, 0x206F},   {0x3000, 0x3000},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
};

bool IsInvisible(char32_t code) {
  return std::any_of(std::begin(kInvisible), std::end(kInvisible),
                     [code](const CodeRange& range) {
                       return code >= range.first && code <= range.last;
                     });
}

// The code point of `c`, a whole well-formed UTF-8 character.
char32_t CodePoint(std::string_view c) {
  const auto lead = static_cast<unsigned char>(c[0]);
  char32_t code = c.size() == 1 ? lead : lead & (0x7F >> c.size());
  for (const char byte : c.substr(1)) {
    code = (code << 6) | (static_cast<unsigned char>(byte) & 0x3F);
  }
  return code;
}

void AppendCodePoint(char32_t code, std::string& shown) {
  shown += "<U+";
  int shift = code > 0xFFFF ? (code > 0xFFFFF ? 20 : 16) : 12;
  for (; shift >= 0; shift -= 4) shown += kHex[(code >> shift) & 0xF];
  shown += '>';
}

}  // namespace

std::string_view Utf8CharAt(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
  };
  const unsigned char lead = byte(pos);
  // Length and the range of the second byte, by the well-formed UTF-8 table.
  std::size_t length = 1;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char c = byte(pos + i);
    const bool ok = i == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
    if (!ok) return text.substr(pos, 1);
  }
  return text.substr(pos, length);
}

std::string_view CharAt(std::string_view text, std::size_t pos) {
  return texts::kUtf8 ? Utf8CharAt(text, pos) : text.substr(pos, 1);
}

std::string ShowSafely(std::string_view text, bool quoted) {
  std::string shown;
  for (std::size_t pos = 0; pos < text.size();) {
    // The Windows console would show these as nothing, or hand a C1 control
    // on to the terminal; it has no UTF-8 bytes to name, only characters.
    const CodedChar coded = quoted ? CodedCharAt(text, pos) : CodedChar{};
    if (!coded.bytes.empty() && ((coded.code >= 0x80 && coded.code <= 0x9F) ||
                                 IsInvisible(coded.code))) {
      AppendCodePoint(coded.code, shown);
      pos += coded.bytes.size();
      continue;
    }
    if (coded.bytes.size() > 1) {  // its trail byte is no character of its own
      shown += coded.bytes;
      pos += coded.bytes.size();
      continue;
    }
    const std::string_view c = CharAt(text, pos);
    pos += c.size();
    const auto lead = static_cast<unsigned char>(c[0]);
    if (lead == ' ') {  // a gap on the screen, easily taken for none
      AppendCodePoint(lead, shown);
      continue;
    }
    if (lead < 0x20 || lead == 0x7F) {
      shown += '^';
      shown += static_cast<char>(lead ^ 0x40);  // ^@ .. ^_, and ^? for DEL
      continue;
    }
    const bool c1 = c.size() == 2 && lead == 0xC2 &&
                    static_cast<unsigned char>(c[1]) < 0xA0;
    if (texts::kUtf8 && lead >= 0x80 && (c.size() == 1 || c1)) {
      for (const char byte : c) {
        const auto b = static_cast<unsigned char>(byte);
        shown += '<';
        shown += kHex[b >> 4];
        shown += kHex[b & 0xF];
        shown += '>';
      }
      continue;
    }
    if (texts::kUtf8 && lead >= 0x80 && IsInvisible(CodePoint(c))) {
      AppendCodePoint(CodePoint(c), shown);
      continue;
    }
    shown += c;
  }
  return shown;
}

}  // namespace numerica
