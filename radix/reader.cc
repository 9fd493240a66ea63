#include "radix/reader.h"

#include <string>

#include "radix/digits.h"

namespace numerica {
namespace {

// The digits of `segment`, already checked, as an integer in base m.
mpz_class SegmentValue(std::string_view segment, int m) {
  mpz_class value;  // 0 for an empty segment, which mpz_set_str rejects
  if (!segment.empty()) {
    mpz_set_str(value.get_mpz_t(), std::string(segment).c_str(), m);
  }
  return value;
}

mpz_class Power(int m, std::size_t exponent) {
  mpz_class power;
  mpz_ui_pow_ui(power.get_mpz_t(), static_cast<unsigned long>(m), exponent);
  return power;
}

}  // namespace

ReadStatus DigitsToFraction(int m, std::string_view text, Fraction& f,
                            std::size_t& stop) {
  std::size_t mark = std::string_view::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == kRecurringMark) {
      if (mark != std::string_view::npos) {
        stop = i;
        return ReadStatus::kSecondMark;
      }
      mark = i;
    } else if (DigitValue(c) >= m) {
      stop = i;
      return ReadStatus::kNotADigit;
    }
  }

  // 0.head'tail = N1/D1 + N2/((D2 - 1) D1), with D = m^(number of digits).
  const std::string_view head = text.substr(0, mark);
  const std::string_view tail = mark == std::string_view::npos
                                    ? std::string_view{}
                                    : text.substr(mark + 1);
  mpz_class num = SegmentValue(head, m);
  mpz_class den = Power(m, head.size());
  if (!tail.empty()) {
    const mpz_class repeat = Power(m, tail.size()) - 1;
    num = num * repeat + SegmentValue(tail, m);
    den *= repeat;
  }

  mpz_class g;
  mpz_gcd(g.get_mpz_t(), num.get_mpz_t(), den.get_mpz_t());
  mpz_divexact(f.Num.get_mpz_t(), num.get_mpz_t(), g.get_mpz_t());
  mpz_divexact(f.Den.get_mpz_t(), den.get_mpz_t(), g.get_mpz_t());
  return ReadStatus::kOk;
}

}  // namespace numerica
