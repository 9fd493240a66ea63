/*
 * Checks DigitsToFraction on fixed texts and their exact reduced values, on a 5000-digit entry,
 * against DigitsToFractionInGmp on random texts, and on texts with a bad byte. The sentinels put
 * in `f` and `stop` before each call show which output the reader wrote: on success only `f` may
 * change, and on failure only `stop` may change.
 */
#include "radix/reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "radix/digits.h"

namespace numerica {
namespace {

// One text in base m and its expected Num and Den, written in decimal because get_str is called
// with no base.
struct ReadCase {
  int m;
  std::string text;
  std::string num;
  std::string den;
};

// Each expected value is already reduced, so a reader that skips reduction fails here. Example:
// "12'3" is 12/100 + 3/(100 * 9) = 111/900, which reduces to 37/300.
TEST(DigitsToFraction, ReadsExactReducedValues) {
  const std::string nines(300, '9');
  const ReadCase cases[] = {
      {10, "5", "1", "2"},
      {10, "12'3", "37", "300"},
      {10, "'3", "1", "3"},
      {2, "'01", "1", "3"},
      {10, "'142857", "1", "7"},
      {16, "FF", "255", "256"},
      {36, "Z", "35", "36"},
      {10, "0", "0", "1"},
      {10, "'", "0", "1"},
      {10, "'0", "0", "1"},
      {10, "000", "0", "1"},
      {10, "1'", "1", "10"},
      {10, "5'9", "3", "5"},
      {10, "0'9", "1", "10"},
      {10, "12'33", "37", "300"},
      // The value 1, from every text of the highest digit with a recurring
      // part.
      {10, "'9", "1", "1"},
      {10, "9'9", "1", "1"},
      {10, "99'999", "1", "1"},
      {2, "'1", "1", "1"},
      {2, "1'1", "1", "1"},
      {36, "'Z", "1", "1"},
      // Far beyond 32 bits.
      {10, "99999", "99999", "100000"},
      {10, "'00000000000000000001", "1", "99999999999999999999"},
      {16, "'0000000000001", "1", "4503599627370495"},
      {2, std::string(64, '1'), "18446744073709551615", "18446744073709551616"},
      {10, "'" + nines, "1", "1"},
      {10, nines, nines, "1" + std::string(300, '0')},
  };
  for (const ReadCase& c : cases) {
    // Both fields start at -7 and `stop` starts at 12345. A read that returns kOk must overwrite
    // both fields and leave `stop` at 12345.
    Fraction f{.Num = -7, .Den = -7};
    std::size_t stop = 12345;
    ASSERT_EQ(DigitsToFraction(c.m, c.text, f, stop), ReadStatus::kOk)
        << "base " << c.m << " text " << c.text;
    EXPECT_EQ(f.Num.get_str(), c.num) << "base " << c.m << " text " << c.text;
    EXPECT_EQ(f.Den.get_str(), c.den) << "base " << c.m << " text " << c.text;
    EXPECT_EQ(stop, 12345u) << "base " << c.m << " text " << c.text;
  }
}

TEST(DigitsToFraction, ReadsLongEntriesExactly) {
  // 5000 digits of 0.'0...01 is 1/(10^5000 - 1); with a non-recurring head
  // 7 in front it is (7 (10^5000 - 1) + 1) / (10 (10^5000 - 1)).
  const std::string tail = std::string(4999, '0') + "1";
  mpz_class repeat;
  mpz_ui_pow_ui(repeat.get_mpz_t(), 10, 5000);
  repeat -= 1;
  Fraction f;
  std::size_t stop = 0;
  // The reader's answer is compared with num/g and den/g, reduced here by one plain gcd. This
  // checks the reader's reduction by parts independently.
  ASSERT_EQ(DigitsToFraction(10, "7'" + tail, f, stop), ReadStatus::kOk);
  const mpz_class num = 7 * repeat + 1;
  const mpz_class den = 10 * repeat;
  mpz_class g;
  mpz_gcd(g.get_mpz_t(), num.get_mpz_t(), den.get_mpz_t());
  EXPECT_EQ(f.Num, num / g);
  EXPECT_EQ(f.Den, den / g);
}

// The machine-word route and GMP's give the same fraction, on entries whose
// denominator is short of a machine word, just past it, and far beyond; and
// GMP's, reducing by parts, gives the reduced value.
TEST(DigitsToFraction, RoutesAgree) {
  // A fixed seed makes a failing text come back on every run.
  std::mt19937 random(3);
  for (int i = 0; i < 3000; ++i) {
    const int m = std::uniform_int_distribution<int>(2, 36)(random);
    std::string text;
    const int length = std::uniform_int_distribution<int>(1, 70)(random);
    // A draw of -1 or `length` never equals any j, so that text has no recurring mark. A draw of 0
    // puts the mark before the first digit.
    const int mark = std::uniform_int_distribution<int>(-1, length)(random);
    for (int j = 0; j < length; ++j) {
      if (j == mark) text += kRecurringMark;
      // Runs of zeros and of the highest digit make common factors.
      const int kind = std::uniform_int_distribution<int>(0, 3)(random);
      const int digit =
          kind == 0   ? 0
          : kind == 1 ? m - 1
                      : std::uniform_int_distribution<int>(0, m - 1)(random);
      text += kDigitChars[static_cast<std::size_t>(digit)];
    }
    Fraction fast;
    Fraction gmp;
    // Both calls share `stop`, which is only written on failure, and both must return kOk.
    std::size_t stop = 0;
    ASSERT_EQ(DigitsToFraction(m, text, fast, stop), ReadStatus::kOk);
    ASSERT_EQ(DigitsToFractionInGmp(m, text, gmp, stop), ReadStatus::kOk);
    EXPECT_EQ(fast.Num, gmp.Num) << "base " << m << " text " << text;
    EXPECT_EQ(fast.Den, gmp.Den) << "base " << m << " text " << text;
    // A gcd of 1 shows that the GMP route's separate reductions leave no common factor.
    mpz_class g;
    mpz_gcd(g.get_mpz_t(), gmp.Num.get_mpz_t(), gmp.Den.get_mpz_t());
    EXPECT_EQ(g, 1) << "base " << m << " text " << text;
  }
}

// A bad text, the status expected, and the index of the first offending byte that `stop` must
// report.
struct BadCase {
  int m;
  std::string text;
  ReadStatus status;
  std::size_t stop;
};

TEST(DigitsToFraction, RejectsTheFirstBadByte) {
  const BadCase cases[] = {
      {10, "''", ReadStatus::kSecondMark, 1},
      {10, "1'2'3", ReadStatus::kSecondMark, 3},
      {10, "A", ReadStatus::kNotADigit, 0},
      {16, "a", ReadStatus::kNotADigit, 0},
      {10, " 5", ReadStatus::kNotADigit, 0},
      {10, "0.5", ReadStatus::kNotADigit, 1},
      {2, "0102", ReadStatus::kNotADigit, 3},
      {36, "Zz", ReadStatus::kNotADigit, 1},
      {10, "1x''", ReadStatus::kNotADigit, 1},   // the bad digit comes first
      {10, "1''x", ReadStatus::kSecondMark, 2},  // the mark comes first
      {10, std::string("1\0", 2), ReadStatus::kNotADigit, 1},
      {10, "\xEF\xBC\x95", ReadStatus::kNotADigit, 0},  // a full-width 5
      {10, "\xFF", ReadStatus::kNotADigit, 0},
  };
  for (const BadCase& c : cases) {
    // Num stays -7 only if a rejected read leaves `f` untouched. `stop` must be overwritten with
    // the index of the first bad byte.
    Fraction f{.Num = -7, .Den = -7};
    std::size_t stop = 12345;
    EXPECT_EQ(DigitsToFraction(c.m, c.text, f, stop), c.status)
        << "base " << c.m << " text " << c.text;
    EXPECT_EQ(stop, c.stop) << "base " << c.m << " text " << c.text;
    EXPECT_EQ(f.Num, -7) << "base " << c.m << " text " << c.text;
  }
}

}  // namespace
}  // namespace numerica
