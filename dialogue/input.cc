#include "dialogue/input.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>

#include "console/console.h"
#include "dialogue/texts.h"

namespace numerica {
namespace {

constexpr int kEnd = -1;
constexpr int kEndOfInputByte = 0x1A;
constexpr char kCR = '\r';
constexpr char kLF = '\n';

int GetByte(Input& in) {
  const int c = std::getc(in.file);
  if (c == EOF && std::ferror(in.file)) in.failure = LastFailure();
  return c;
}

// A UTF-8 byte order mark, which some editors put at the start of a file,
// is no part of the text. Bytes that turn out not to be one are kept in
// `typed` to be read first. Each byte is read only once the one before it
// matched, so that a line typed at a terminal is never waited on past its end.
void SkipByteOrderMark(Input& in) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  for (const char expected : kByteOrderMark) {
    const int c = GetByte(in);
    if (c == EOF) return;
    in.typed.push_back(static_cast<char>(c));
    if (static_cast<char>(c) != expected) return;
  }
  in.typed.clear();
}

// The next byte, or EOF at the end of the stream or of the lines fed.
int NextByte(Input& in) {
  if (!std::exchange(in.started, true) && in.file != nullptr && texts::kUtf8) {
    SkipByteOrderMark(in);
  }
  if (in.taken < in.typed.size()) {
    return static_cast<unsigned char>(in.typed[in.taken++]);
  }
  return in.file == nullptr ? EOF : GetByte(in);
}

int Peek(Input& in) {
  if (in.ended) return kEnd;
  while (in.ahead == kEnd) {
    const int c = NextByte(in);
    if (c == EOF && in.file == nullptr) return kEnd;  // until the next line
    if (c == EOF || c == kEndOfInputByte) {
      in.ended = true;
      return kEnd;
    }
    if (!std::exchange(in.after_cr, false) || c != kLF) in.ahead = c;
  }
  return in.ahead;
}

void Take(Input& in) { in.ahead = kEnd; }

// Whether `c`, just taken, ends a line. An LF right after a CR is part of
// the same line end; it is dropped when the next byte is read rather than
// looked for now, which at a terminal would wait for another keystroke.
bool TakeLineEnd(Input& in, int c) {
  if (c == kCR) {
    in.after_cr = true;
    return true;
  }
  return in.lf_ends_line && c == kLF;
}

bool IsBlank(int c) { return c != kEnd && c <= 0x20; }

bool IsBlankByte(char c) { return IsBlank(static_cast<unsigned char>(c)); }

template <typename Int>
bool ParseWhole(std::string_view digits, Int& value, int base) {
  const char* end = digits.data() + digits.size();
  auto [ptr, ec] = std::from_chars(digits.data(), end, value, base);
  return ec == std::errc{} && ptr == end;
}

bool IsDigitIn(std::string_view text, int base) {
  return !text.empty() && std::ranges::all_of(text, [base](char c) {
    const bool decimal = c >= '0' && c <= '9';
    const bool hex = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    return decimal || (base == 16 && hex);
  });
}

}  // namespace

void FeedLine(Input& in, std::string_view line) {
  in.typed.assign(line);
  in.typed.push_back(kCR);  // the line end of either console's rules
  in.taken = 0;
  in.after_cr = false;
}

bool NeedsLine(const Input& in) {
  return in.file == nullptr && !in.ended && in.ahead == kEnd &&
         in.taken == in.typed.size();
}

bool HasBuffered(const Input& in) {
  return in.ahead >= 0 || in.taken < in.typed.size();
}

void EndInput(Input& in) { in.ended = true; }

void ReadLine(Input& in, std::string& line) {
  line.clear();
  for (int c = Peek(in); c != kEnd; c = Peek(in)) {
    Take(in);
    if (TakeLineEnd(in, c)) return;
    line.push_back(static_cast<char>(c));
  }
}

void DiscardLine(Input& in) {
  for (int c = Peek(in); c != kEnd; c = Peek(in)) {
    Take(in);
    if (TakeLineEnd(in, c)) return;
  }
}

void ReadToken(Input& in, std::string& token) {
  token.clear();
  while (IsBlank(Peek(in))) Take(in);
  for (int c = Peek(in); c != kEnd && !IsBlank(c); c = Peek(in)) {
    if (token.size() == kMaxTokenBytes) return;
    Take(in);
    token.push_back(static_cast<char>(c));
  }
}

TokenKind ParseBaseToken(std::string_view token, std::int32_t& value) {
  if (token.empty()) {
    value = 0;
    return TokenKind::kInteger;
  }
  std::string_view digits = token;
  int base = 10;
  if (digits.starts_with('$') || digits.starts_with('x') ||
      digits.starts_with('X')) {
    digits.remove_prefix(1);
    base = 16;
  } else if (digits.starts_with("0x") || digits.starts_with("0X")) {
    digits.remove_prefix(2);
    base = 16;
  } else if (digits.starts_with('+') || digits.starts_with('-')) {
    digits.remove_prefix(1);
  }
  // from_chars would take a second sign, or stop early; check the form first
  // so that only a value out of range is left for it to report.
  if (!IsDigitIn(digits, base)) return TokenKind::kInvalid;

  if (base == 16) {
    std::uint32_t pattern = 0;
    if (!ParseWhole(digits, pattern, 16)) return TokenKind::kTooLarge;
    value = static_cast<std::int32_t>(pattern);  // two's complement (C++20)
    return TokenKind::kInteger;
  }
  // from_chars takes a minus sign but not a plus sign.
  const std::string_view decimal = token.front() == '+' ? digits : token;
  std::int32_t parsed = 0;
  if (!ParseWhole(decimal, parsed, 10)) return TokenKind::kTooLarge;
  value = parsed;
  return TokenKind::kInteger;
}

TokenKind ParseLoneBaseToken(std::string_view text, std::int32_t& value) {
  while (!text.empty() && IsBlankByte(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlankByte(text.back())) text.remove_suffix(1);
  if (text.size() > kMaxTokenBytes || std::ranges::any_of(text, IsBlankByte)) {
    return TokenKind::kInvalid;
  }
  return ParseBaseToken(text, value);
}

}  // namespace numerica
