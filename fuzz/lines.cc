#include "fuzz/lines.h"

#include <gmpxx.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/show.h"
#include "dialogue/texts.h"
#include "radix/digits.h"
#include "radix/reader.h"
#include "radix/writer.h"

namespace numerica {
namespace {

// A decimal integer with no sign and no leading zero.
bool IsDecimal(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
  return text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

void Fail(std::string_view why, std::string_view rest) {
  (void)std::fprintf(
      stderr, "%.*s at: %.*s\n", static_cast<int>(why.size()), why.data(),
      static_cast<int>(std::min<std::size_t>(rest.size(), 200)), rest.data());
  std::abort();
}

bool Take(std::string_view& out, std::string_view text) {
  if (!out.starts_with(text)) return false;
  out.remove_prefix(text.size());
  return true;
}

void Expect(std::string_view& out, std::string_view text) {
  if (!Take(out, text)) Fail("expected " + std::string(text), out);
}

std::string_view TakeLine(std::string_view& out) {
  const std::size_t end = out.find(texts::kLineEnd);
  if (end == std::string_view::npos) Fail("unterminated line", out);
  const std::string_view line = out.substr(0, end);
  out.remove_prefix(end + texts::kLineEnd.size());
  return line;
}

int TakeBase(std::string_view& out) {
  const std::size_t digits = out.find_first_not_of("0123456789");
  const std::string_view text = out.substr(0, digits);
  if (!IsDecimal(text) || text.size() > 2) Fail("no base", out);
  const int base = std::atoi(std::string(text).c_str());
  if (!IsValidBase(base)) Fail("base out of range", out);
  out.remove_prefix(text.size());
  return base;
}

void CheckAnswer(std::string_view& out) {
  // Kept from answer to answer: under the sanitizers an allocation costs
  // more than the arithmetic of a short answer.
  static mpz_class num;
  static mpz_class den;
  static mpz_class g;
  static Fraction back;
  static std::string text;
  const std::string_view line = TakeLine(out);
  const std::size_t slash = line.find('/');
  if (slash == std::string_view::npos || !IsDecimal(line.substr(0, slash)) ||
      !IsDecimal(line.substr(slash + 1))) {
    Fail("not a fraction line", line);
  }
  text.assign(line.substr(0, slash));
  (void)mpz_set_str(num.get_mpz_t(), text.c_str(), 10);
  text.assign(line.substr(slash + 1));
  (void)mpz_set_str(den.get_mpz_t(), text.c_str(), 10);
  mpz_gcd(g.get_mpz_t(), num.get_mpz_t(), den.get_mpz_t());
  if (g != 1 || den < 1 || num > den)
    Fail("fraction not reduced in 0..1", line);

  const int n = TakeBase(out);
  if (!Take(out, texts::kAnswer)) {  // which begins like kTooLong
    Expect(out, texts::kTooLong);
    Expect(out, std::to_string(kMaxExpansionDigits));
    Expect(out, texts::kTooLongEnd);
    Expect(out, texts::kLineEnd);
    return;
  }
  const std::string_view digits = TakeLine(out);
  std::size_t stop = 0;
  if (digits.empty() ||
      DigitsToFraction(n, digits, back, stop) != ReadStatus::kOk ||
      back.Num != num || back.Den != den) {
    Fail("answer does not read back as its fraction", digits);
  }
}

void CheckShown(std::string_view shown) {
  if (!texts::kUtf8) return;
  for (std::size_t pos = 0; pos < shown.size();) {
    const std::string_view c = Utf8CharAt(shown, pos);
    const auto lead = static_cast<unsigned char>(c[0]);
    const bool c1 = c.size() == 2 && lead == 0xC2 &&
                    static_cast<unsigned char>(c[1]) < 0xA0;
    if (lead < 0x20 || lead == 0x7F || c1 || (lead >= 0x80 && c.size() == 1)) {
      Fail("unsafe to show", shown);
    }
    pos += c.size();
  }
}

}  // namespace numerica
