#include "radix/writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "radix/digits.h"
#include "radix/primes.h"
#include "radix/reader.h"
#include "radix/word.h"
#include "tests/long_division.h"

namespace numerica {
namespace {

Fraction Reduced(const mpz_class& num, const mpz_class& den) {
  mpz_class g;
  mpz_gcd(g.get_mpz_t(), num.get_mpz_t(), den.get_mpz_t());
  return {.Num = num / g, .Den = den / g};
}

std::string Digits(int n, const Fraction& f) {
  std::string text = "stale";
  EXPECT_TRUE(FractionToDigits(n, f, text))
      << f.Num << "/" << f.Den << " in base " << n;
  return text;
}

// FractionToDigits, and its GMP route alone, against long division.
void ExpectBothRoutesMatchLongDivision(int n, const Fraction& f) {
  const std::string digits = LongDivisionDigits(n, f);
  EXPECT_EQ(Digits(n, f), digits) << f.Num << "/" << f.Den << " in base " << n;
  std::string gmp = "stale";
  EXPECT_TRUE(FractionToDigitsInGmp(n, f, gmp));
  EXPECT_EQ(gmp, digits) << f.Num << "/" << f.Den << " in base " << n;
}

struct WriteCase {
  int n;
  Fraction f;
  std::string digits;
};

TEST(FractionToDigits, WritesShortestParts) {
  const WriteCase cases[] = {
      {3, {1, 2}, "'1"},
      {10, {1, 3}, "'3"},
      {2, {1, 3}, "'01"},
      {16, {1, 3}, "'5"},
      {36, {1, 3}, "C"},
      {2, {1, 10}, "0'0011"},
      {10, {1, 6}, "1'6"},
      {10, {37, 300}, "12'3"},
      {10, {1, 7}, "'142857"},
      {10, {255, 256}, "99609375"},
      {2, {35, 36}, "11'111000"},
      {36, {35, 36}, "Z"},
      {10, {0, 1}, "0"},
      {2, {1, 65536}, "0000000000000001"},
      {10, {1, 1}, "'9"},
      {2, {1, 1}, "'1"},
      {36, {1, 1}, "'Z"},
      {12, {1, 2}, "6"},
      {6, {1, 4}, "13"},
      {4, {1, 32}, "002"},  // 4 = 2^2: five 2s need three digits
      {10, {1, mpz_class("99999999999999999")}, "'00000000000000001"},
      {10, {1, Power(10, 40)}, std::string(39, '0') + "1"},
  };
  for (const WriteCase& c : cases) {
    EXPECT_EQ(Digits(c.n, c.f), c.digits)
        << c.f.Num << "/" << c.f.Den << " in base " << c.n;
  }
}

TEST(FractionToDigits, RefusesExpansionsOverTheLimit) {
  const std::uint64_t limit = kMaxExpansionDigits;
  struct LimitCase {
    int n;
    Fraction f;
    bool written;
  };
  const LimitCase cases[] = {
      // Non-recurring digits alone.
      {2, {1, Power(2, limit)}, true},
      {2, {1, Power(2, limit + 1)}, false},
      // Non-recurring plus recurring: 1/5 in base 2 recurs with 4 digits.
      {2, {1, Power(2, limit - 4) * 5}, true},
      {2, {1, Power(2, limit - 3) * 5}, false},
      // The recurring part of 1/(10^20 - 1) in base 2 has 3,748,806,900
      // digits.
      {2, {1, Power(10, 20) - 1}, false},
      // Primes whose reciprocals in base 10 recur with p - 1 digits: just
      // under the limit, and with one digit in front; then just over it.
      {10, {1, 9999943}, true},
      {10, {1, 2 * 9999943}, true},
      {10, {1, 10000019}, false},
      // Beyond a machine word, where powers of small primes can prove the
      // order too long at once. 10 has order 3^12 modulo 3^14 and 13 modulo
      // 1111111111111 (= (10^13 - 1) / 9): 6,908,733 digits in all; with 3^15
      // it is 3^13 * 13, too many.
      {10, {1, Power(3, 14) * mpz_class("1111111111111")}, true},
      {10, {1, Power(3, 15) * mpz_class("1111111111111")}, false},
      {3, {1, Power(2, 200)}, false},  // 3 has order 2^198 modulo 2^200
      // What the small primes show is only a divisor d of the order: 10 has
      // order 3^13 modulo 3^15, and 10^(3^13) a few thousand modulo
      // 51332515831 (= 101 241 311 6781, none below 100), so the search of
      // the rest must stop at the limit over d, or it finds an order whose
      // d-fold passes the limit (1/(6^15 51332515831), read in base 6 as
      // 000000000000000'00000000000001305425).
      {10, {1, Power(6, 15) * mpz_class("51332515831")}, false},
      // The proof from small primes must not refuse what fits exactly: 3 has
      // order 42 modulo 3^42 - 1 = 2^3 7^2 ..., where 2^3 adds no factor
      // (3^2 - 1 = 8) and 7^2 makes the least common multiple 42 itself.
      {3, {1, Power(3, limit - 42) * (Power(3, 42) - 1)}, true},
      // A word-sized denominator: 29 non-recurring digits and 9,999,972
      // recurring ones (2 has that order modulo the prime 9999973) pass the
      // limit by one; with 28 they meet it.
      {2, {1, Power(2, 29) * 9999973}, false},
      {2, {1, Power(2, 28) * 9999973}, true},
  };
  for (const LimitCase& c : cases) {
    std::string text = "stale";
    EXPECT_EQ(FractionToDigits(c.n, c.f, text), c.written)
        << "1/" << c.f.Den.get_str().size() << "-digit den in base " << c.n;
    if (c.written) {
      EXPECT_LE(text.size(), limit + 1);  // digits and one mark
      Fraction back;
      std::size_t stop = 0;
      ASSERT_EQ(DigitsToFraction(c.n, text, back, stop), ReadStatus::kOk);
      EXPECT_EQ(back.Num, c.f.Num);
      EXPECT_EQ(back.Den, c.f.Den);
    } else {
      EXPECT_EQ(text, "");
    }
  }
}

TEST(FractionToDigits, MatchesLongDivision) {
  std::mt19937_64 random(20261214);
  gmp_randclass big(gmp_randinit_default);
  big.seed(20261214);
  for (int i = 0; i < 3000; ++i) {
    const int n = std::uniform_int_distribution<int>(2, 36)(random);
    // Mostly small denominators, some with high powers of the base's primes,
    // and some beyond a machine word whose expansions stay short: divisors
    // of n^k - 1.
    mpz_class den =
        std::uniform_int_distribution<unsigned long>(1, 3000)(random);
    if (i % 3 == 0) den *= Power(static_cast<unsigned long>(n), i % 7);
    if (i % 5 == 0) den *= Power(2, i % 11);
    if (i % 4 == 0) {
      const mpz_class cycle =
          Power(static_cast<unsigned long>(n), 20 + i % 40) - 1;
      mpz_gcd(den.get_mpz_t(), cycle.get_mpz_t(),
              mpz_class(big.get_z_bits(300) + 1).get_mpz_t());
      den = cycle / den * Power(static_cast<unsigned long>(n), i % 3);
    }
    ExpectBothRoutesMatchLongDivision(n, Reduced(big.get_z_range(den), den));
  }
}

// Denominators just under and just over the machine-word route's limit (and
// 64 bits), with numerators whose shifted value Num n^s passes 64 bits: both
// routes against long division. Powers of a root r and r^k +- 1 keep the
// expansions in bases r^j short.
TEST(FractionToDigits, MatchesLongDivisionAtTheWordBoundary) {
  struct Family {
    unsigned long root;
    std::vector<int> bases;
  };
  const Family families[] = {
      {2, {2, 4, 8, 16, 32}}, {3, {3, 9, 27}}, {6, {6, 36}}};
  const mpz_class low = Power(2, kWordBits - 2);
  const mpz_class high = Power(2, 66);
  for (const Family& family : families) {
    for (mpz_class power = family.root; power < high; power *= family.root) {
      if (power < low) continue;
      for (const mpz_class& den :
           {mpz_class(power - 1), power, mpz_class(power + 1)}) {
        for (const mpz_class& num :
             {mpz_class(1), mpz_class(den - 1), mpz_class(den / 3)}) {
          for (const int n : family.bases) {
            ExpectBothRoutesMatchLongDivision(n, Reduced(num, den));
          }
        }
      }
    }
  }
}

// Denominators between 2^58.8 and 2^59, where a remainder times a base from
// 33 to 36 passes 64 bits: no machine-word route may take them. ZZZZZZZZZZZR
// in base 36 is 1 - 1/(2^24 3^22).
TEST(FractionToDigits, MatchesLongDivisionJustPastTheWordRoute) {
  struct BoundaryCase {
    int n;
    mpz_class den;
  };
  const BoundaryCase cases[] = {
      {36, Power(2, 24) * Power(3, 22)},
      {36, Power(2, 13) * Power(3, 29)},
      {35, Power(7, 21)},
      {35, Power(5, 6) * Power(7, 16)},
      {34, Power(2, 14) * Power(17, 11)},
      {33, Power(3, 11) * Power(11, 12)},
  };
  for (const BoundaryCase& c : cases) {
    for (const mpz_class& num : {mpz_class(1), mpz_class(c.den - 1)}) {
      ExpectBothRoutesMatchLongDivision(c.n, Reduced(num, c.den));
    }
  }
}

// `digits` in base r^a, regrouped c at a time into digits of base r^c,
// repeated until they come out even.
std::string Regrouped(const std::string& digits, int r, int a, int c) {
  std::string in_r;
  for (const char d : digits) {
    int value = DigitValue(static_cast<unsigned char>(d));
    std::string group(static_cast<std::size_t>(a), '0');
    for (auto i = group.size(); i-- > 0; value /= r) {
      group[i] = kDigitChars[static_cast<std::size_t>(value % r)];
    }
    in_r += group;
  }
  const std::string period = in_r;
  while (in_r.size() % static_cast<std::size_t>(c) != 0) in_r += period;
  std::string out;
  for (std::size_t i = 0; i < in_r.size(); i += static_cast<std::size_t>(c)) {
    int value = 0;
    for (int j = 0; j < c; ++j) {
      value = value * r + DigitValue(static_cast<unsigned char>(
                              in_r[i + static_cast<std::size_t>(j)]));
    }
    out += kDigitChars[static_cast<std::size_t>(value)];
  }
  return out;
}

// Recurring entries of a few hundred thousand random digits in each kind of
// base pair. Where m = r^a and n = r^c, the answer is the entry's digits in
// base r regrouped (for the same base, the entry itself), by both routes.
// Where n holds other primes than m, the order of n is far past the limit.
TEST(FractionToDigits, AnswersLongRecurringEntriesInEveryKindOfPair) {
  struct PairCase {
    int m;
    int n;
    int r;  // the common root, a, c; 0 when there is none
    int a;
    int c;
  };
  const PairCase cases[] = {
      {10, 10, 10, 1, 1}, {16, 16, 16, 1, 1}, {7, 7, 7, 1, 1},
      {16, 2, 2, 4, 1},   {2, 16, 2, 1, 4},   {4, 8, 2, 2, 3},
      {32, 8, 2, 5, 3},   {3, 27, 3, 1, 3},   {27, 9, 3, 3, 2},
      {6, 12, 0, 0, 0},   {10, 20, 0, 0, 0},  {10, 2, 0, 0, 0},
      {10, 3, 0, 0, 0},   {7, 36, 0, 0, 0},
  };
  std::mt19937 random(17);
  for (const PairCase& c : cases) {
    std::string digits(240'001, '0');
    for (char& d : digits) {
      d = kDigitChars[random() % static_cast<unsigned>(c.m)];
    }
    Fraction f;
    std::size_t stop = 0;
    std::string entry(1, kRecurringMark);
    entry += digits;
    ASSERT_EQ(DigitsToFraction(c.m, entry, f, stop), ReadStatus::kOk);
    std::string text = "stale";
    ASSERT_EQ(FractionToDigits(c.n, f, text), c.r != 0)
        << "base " << c.m << " to " << c.n;
    if (c.r == 0) continue;
    std::string expected(1, kRecurringMark);
    expected += Regrouped(digits, c.r, c.a, c.c);
    EXPECT_TRUE(text == expected) << "base " << c.m << " to " << c.n;
    std::string gmp = "stale";  // without what the reader knew
    EXPECT_TRUE(FractionToDigitsInGmp(c.n, f, gmp));
    EXPECT_TRUE(gmp == expected) << "base " << c.m << " to " << c.n;
  }
}

// Cycles whose length in base 10 is odd or even, within the first search
// window of long division or past it, where the order search takes over:
// 1533 (3067), 2055 (4111), 3010 (3011), 4098 (4099).
TEST(FractionToDigits, MatchesLongDivisionAroundTheCycleSearch) {
  for (const unsigned long den : {3067UL, 4111UL, 3011UL, 4099UL, 8 * 4111UL}) {
    for (const unsigned long num : {1UL, den - 1}) {
      ExpectBothRoutesMatchLongDivision(10, Reduced(num, den));
    }
  }
}

TEST(FractionToDigits, ReadsBackAsTheSameFraction) {
  std::mt19937_64 random(7);
  gmp_randclass big(gmp_randinit_default);
  big.seed(7);
  for (int i = 0; i < 2000; ++i) {
    const int n = std::uniform_int_distribution<int>(2, 36)(random);
    // Any size of denominator whose expansion stays short: a divisor of
    // n^k - 1, times a power of n, times a small number.
    const mpz_class cycle =
        Power(static_cast<unsigned long>(n), 1 + i % 60) - 1;
    mpz_class den;
    mpz_gcd(den.get_mpz_t(), cycle.get_mpz_t(),
            mpz_class(big.get_z_bits(200) + 1).get_mpz_t());
    den *= Power(static_cast<unsigned long>(n), i % 9);
    den *= big.get_z_bits(1 + i % 10) + 1;
    const Fraction f = Reduced(big.get_z_range(den + 1), den);
    std::string text;
    if (!FractionToDigits(n, f, text)) continue;  // over the limit
    Fraction back;
    std::size_t stop = 0;
    ASSERT_EQ(DigitsToFraction(n, text, back, stop), ReadStatus::kOk) << text;
    EXPECT_EQ(back.Num, f.Num) << text << " in base " << n;
    EXPECT_EQ(back.Den, f.Den) << text << " in base " << n;
  }
}

}  // namespace
}  // namespace numerica
