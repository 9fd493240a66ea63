#include "radix/reader.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <string>

#include "radix/digits.h"
#include "radix/primes.h"
#include "radix/word.h"

namespace numerica {
namespace {

// 0.head'tail = N1/m^a + N2/(m^a (m^b - 1)), with a and b the lengths of
// head and tail: Num = N1 (m^b - 1) + N2 and Den = m^a (m^b - 1).

// Sets `power` to m^e and returns true if that is below kWordLimit.
bool WordPower(int m, std::size_t e, std::uint64_t& power) {
  power = 1;
  for (std::size_t i = 0; i < e; ++i) {
    power *= static_cast<std::uint64_t>(m);
    if (power >= kWordLimit) return false;
  }
  return true;
}

// The digits of `segment`, already checked, as an integer in base m; its
// value is below kWordLimit.
std::uint64_t SegmentWord(std::string_view segment, int m) {
  std::uint64_t value = 0;
  for (const char c : segment) {
    value =
        value * static_cast<std::uint64_t>(m) +
        static_cast<std::uint64_t>(DigitValue(static_cast<unsigned char>(c)));
  }
  return value;
}

// The typical short entry, whose Den is below kWordLimit: no GMP arithmetic.
// Returns false, with f untouched, for a longer one.
bool WordFraction(int m, std::string_view head, std::string_view tail,
                  Fraction& f) {
  std::uint64_t whole = 0;
  if (!WordPower(m, head.size() + tail.size(), whole)) return false;
  std::uint64_t num = SegmentWord(head, m);
  std::uint64_t den = 0;
  WordPower(m, head.size(), den);
  if (!tail.empty()) {
    std::uint64_t repeat = 0;
    WordPower(m, tail.size(), repeat);
    --repeat;
    num = num * repeat + SegmentWord(tail, m);
    den *= repeat;
  }
  const std::uint64_t g = std::gcd(num, den);
  SetWord(f.Num, num / g);
  SetWord(f.Den, den / g);
  return true;
}

// The digits of `segment`, already checked, as an integer in base m.
mpz_class SegmentValue(std::string_view segment, int m) {
  mpz_class value;  // 0 for an empty segment, which mpz_set_str rejects
  if (!segment.empty()) {
    mpz_set_str(value.get_mpz_t(), std::string(segment).c_str(), m);
  }
  return value;
}

// Any entry. Only one full-size gcd, and none without a tail: m^a and
// m^b - 1 are coprime, gcd(Num, m^b - 1) = gcd(N2, m^b - 1), and gcd(Num, m^a)
// is made of the powers of m's primes in Num.
void GmpFraction(int m, std::string_view head, std::string_view tail,
                 Fraction& f) {
  const auto base = static_cast<unsigned long>(m);
  mpz_class num = SegmentValue(head, m);
  mpz_class repeat = 1;  // m^b - 1 over its gcd with Num
  if (!tail.empty()) {
    repeat = Power(base, static_cast<unsigned long>(tail.size())) - 1;
    mpz_class n2 = SegmentValue(tail, m);
    mpz_class g;
    mpz_gcd(g.get_mpz_t(), n2.get_mpz_t(), repeat.get_mpz_t());
    mpz_divexact(repeat.get_mpz_t(), repeat.get_mpz_t(), g.get_mpz_t());
    mpz_divexact(n2.get_mpz_t(), n2.get_mpz_t(), g.get_mpz_t());
    num = num * repeat + n2;
  }
  if (num == 0) {
    f.Num = 0;
    f.Den = 1;
    return;
  }
  const BasePrimes& factors = FactorBase(m);
  std::array<std::uint64_t, 3> kept{};  // the powers of m's primes in Den
  bool any_removed = false;
  mpz_class removed;
  for (int i = 0; i < factors.count; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const unsigned long p = factors.primes[k];
    const std::uint64_t in_den = factors.exponents[k] * head.size();
    kept[k] = in_den;
    // mpz_remove costs a long time even when p does not divide at all.
    if (in_den == 0 || mpz_divisible_ui_p(num.get_mpz_t(), p) == 0) continue;
    const mpz_class prime = p;
    const std::uint64_t in_num =
        mpz_remove(removed.get_mpz_t(), num.get_mpz_t(), prime.get_mpz_t());
    if (in_num <= in_den) {
      mpz_swap(num.get_mpz_t(), removed.get_mpz_t());
    } else {
      mpz_divexact(num.get_mpz_t(), num.get_mpz_t(),
                   Power(p, static_cast<unsigned long>(in_den)).get_mpz_t());
    }
    kept[k] -= std::min(in_num, in_den);
    any_removed = true;
  }
  // Usually nothing is removed, and m^a is one power rather than several.
  mpz_class den = repeat;
  if (!any_removed) {
    den *= Power(base, static_cast<unsigned long>(head.size()));
  } else {
    for (int i = 0; i < factors.count; ++i) {
      const auto k = static_cast<std::size_t>(i);
      den *= Power(factors.primes[k], static_cast<unsigned long>(kept[k]));
    }
  }
  mpz_swap(f.Num.get_mpz_t(), num.get_mpz_t());
  mpz_swap(f.Den.get_mpz_t(), den.get_mpz_t());
}

ReadStatus Read(int m, std::string_view text, Route route, Fraction& f,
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
  const std::string_view head = text.substr(0, mark);
  const std::string_view tail = mark == std::string_view::npos
                                    ? std::string_view{}
                                    : text.substr(mark + 1);
  if (route == Route::kGmpOnly || !WordFraction(m, head, tail, f)) {
    GmpFraction(m, head, tail, f);
  }
  f.Base = m;
  f.Period = tail.size();
  return ReadStatus::kOk;
}

}  // namespace

ReadStatus DigitsToFraction(int m, std::string_view text, Fraction& f,
                            std::size_t& stop) {
  return Read(m, text, Route::kFastest, f, stop);
}

ReadStatus DigitsToFractionInGmp(int m, std::string_view text, Fraction& f,
                                 std::size_t& stop) {
  return Read(m, text, Route::kGmpOnly, f, stop);
}

}  // namespace numerica
