#include "fuzz/lines.h"

#include <gmpxx.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/show.h"
#include "dialogue/texts.h"
#include "radix/digits.h"
#include "radix/writer.h"

namespace numerica {
namespace {

// A decimal integer with no sign and no leading zero.
bool IsDecimal(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
  return text.find_first_not_of("0123456789") == std::string_view::npos;
}

// What CheckAnswer computes with, kept from answer to answer: under the
// sanitizers an allocation costs more than the arithmetic of a short answer.
struct Numbers {
  std::string text;
  mpz_class num;
  mpz_class den;
  mpz_class head;
  mpz_class tail;
  mpz_class head_power;
  mpz_class repeat;
  mpz_class left;
  mpz_class right;
};

Numbers& TheNumbers() {
  static Numbers numbers;
  return numbers;
}

// Sets `value` to `digits` in `base`, nothing being 0. Returns false at a
// byte that is no digit of the base.
bool SetDigits(mpz_class& value, std::string_view digits, int base,
               std::string& text) {
  for (const char c : digits) {
    if (DigitValue(static_cast<unsigned char>(c)) >= base) return false;
  }
  if (digits.empty()) {
    value = 0;
    return true;
  }
  text.assign(digits);
  return mpz_set_str(value.get_mpz_t(), text.c_str(), base) == 0;
}

// Whether `digits` in base n, with at most one recurring mark and a
// recurring part after it, are worth s.num / s.den. H'T is worth
// (H (n^|T| - 1) + T) / (n^|H| (n^|T| - 1)), and H alone H / n^|H|; the
// fractions are compared crosswise, so that neither need be reduced. An
// arithmetic of its own rather than the program's reader, which the radix
// target checks, and at a fraction of its allocations.
bool IsWorth(int n, std::string_view digits, Numbers& s) {
  const std::size_t mark = digits.find(kRecurringMark);
  const std::string_view head = digits.substr(0, mark);
  const std::string_view tail = mark == std::string_view::npos
                                    ? std::string_view()
                                    : digits.substr(mark + 1);
  if (digits.empty() || (mark != std::string_view::npos && tail.empty()) ||
      !SetDigits(s.head, head, n, s.text) ||
      !SetDigits(s.tail, tail, n, s.text)) {
    return false;
  }
  const auto base = static_cast<unsigned long>(n);
  mpz_ui_pow_ui(s.head_power.get_mpz_t(), base, head.size());
  if (!tail.empty()) {
    mpz_ui_pow_ui(s.repeat.get_mpz_t(), base, tail.size());
    mpz_sub_ui(s.repeat.get_mpz_t(), s.repeat.get_mpz_t(), 1);
    mpz_mul(s.head.get_mpz_t(), s.head.get_mpz_t(), s.repeat.get_mpz_t());
    mpz_add(s.head.get_mpz_t(), s.head.get_mpz_t(), s.tail.get_mpz_t());
    mpz_mul(s.head_power.get_mpz_t(), s.head_power.get_mpz_t(),
            s.repeat.get_mpz_t());
  }
  mpz_mul(s.left.get_mpz_t(), s.num.get_mpz_t(), s.head_power.get_mpz_t());
  mpz_mul(s.right.get_mpz_t(), s.den.get_mpz_t(), s.head.get_mpz_t());
  return s.left == s.right;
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
  Numbers& s = TheNumbers();
  const std::string_view line = TakeLine(out);
  const std::size_t slash = line.find('/');
  if (slash == std::string_view::npos || !IsDecimal(line.substr(0, slash)) ||
      !IsDecimal(line.substr(slash + 1)) ||
      !SetDigits(s.num, line.substr(0, slash), 10, s.text) ||
      !SetDigits(s.den, line.substr(slash + 1), 10, s.text)) {
    Fail("not a fraction line", line);
  }
  mpz_gcd(s.left.get_mpz_t(), s.num.get_mpz_t(), s.den.get_mpz_t());
  if (s.left != 1 || s.den < 1 || s.num > s.den) {
    Fail("fraction not reduced in 0..1", line);
  }

  const int n = TakeBase(out);
  if (!Take(out, texts::kAnswer)) {  // which begins like kTooLong
    Expect(out, texts::kTooLong);
    Expect(out, std::to_string(kMaxExpansionDigits));
    Expect(out, texts::kTooLongEnd);
    Expect(out, texts::kLineEnd);
    return;
  }
  const std::string_view digits = TakeLine(out);
  if (!IsWorth(n, digits, s)) Fail("answer not worth its fraction", digits);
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
