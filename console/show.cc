#include "console/show.h"

#include "console/encoding.h"

namespace numerica {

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

std::string ShowSafely(std::string_view text) {
  std::string shown;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::string_view c = CharAt(text, pos);
    pos += c.size();
    const auto lead = static_cast<unsigned char>(c[0]);
    if (lead < 0x20 || lead == 0x7F) {
      shown += '^';
      shown += static_cast<char>(lead ^ 0x40);  // ^@ .. ^_, and ^? for DEL
      continue;
    }
    const bool c1 = c.size() == 2 && lead == 0xC2 &&
                    static_cast<unsigned char>(c[1]) < 0xA0;
    if (texts::kUtf8 && lead >= 0x80 && (c.size() == 1 || c1)) {
      for (const char byte : c) {
        constexpr std::string_view kHex = "0123456789ABCDEF";
        const auto b = static_cast<unsigned char>(byte);
        shown += '<';
        shown += kHex[b >> 4];
        shown += kHex[b & 0xF];
        shown += '>';
      }
      continue;
    }
    shown += c;
  }
  return shown;
}

}  // namespace numerica
