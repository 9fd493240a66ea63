#include "radix/radix_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "radix/digits.h"
#include "radix/workers.h"

namespace numerica {
namespace {

// mpz_get_str's digits of x in base n: what every conversion must give.
std::string GmpDigits(const mpz_class& x, int n) {
  std::string digits(mpz_sizeinbase(x.get_mpz_t(), n) + 2, '\0');
  mpz_get_str(digits.data(), -n, x.get_mpz_t());
  digits.resize(std::char_traits<char>::length(digits.data()));
  return digits;
}

// Both procedures on x, against mpz_get_str: unpadded, and padded with
// `zeros` more digits than x's own.
void ExpectGmpDigits(const mpz_class& x, int n, const Split& split,
                     std::size_t zeros) {
  const std::string expected = GmpDigits(x, n);
  std::string text(mpz_sizeinbase(x.get_mpz_t(), n) + 2, '#');
  const std::size_t length = IntegerText(text.data(), x, n, split);
  ASSERT_EQ(text.substr(0, length + 1), expected + '\0')
      << x << " in base " << n << ", " << split.pieces << " pieces";
  const std::size_t width = expected.size() + zeros;
  std::string padded(width + 1, '#');  // the guard must survive
  PaddedDigits(padded.data(), x, n, width, split);
  ASSERT_EQ(padded, std::string(zeros, '0') + expected + '#')
      << x << " in base " << n << ", " << split.pieces << " pieces, " << zeros
      << " zeros";
}

// Numbers of `digits` digits in base n whose pieces start and end with runs
// of zeros or of the highest digit, wherever the splits fall: n^k, n^k + 1,
// n^k - 1, a digit times n^k, and random digits in runs.
std::vector<mpz_class> Shapes(int n, unsigned long digits,
                              std::mt19937& random) {
  mpz_class power;
  mpz_ui_pow_ui(power.get_mpz_t(), static_cast<unsigned long>(n), digits - 1);
  std::vector<mpz_class> shapes = {power, power + 1, power * n - 1,
                                   power * (n - 1)};
  std::string runs;
  while (runs.size() < digits) {
    const std::size_t run = 1 + random() % 12;
    const char digit = "0000001Z"[random() % 8];
    runs.append(run, digit == 'Z' ? kDigitChars[n - 1] : digit);
  }
  runs.resize(digits);
  runs[0] = '1';
  shapes.emplace_back(runs, n);
  return shapes;
}

// Lengths on either side of each multiple of the piece count, where the
// pieces change length. Every split starts a thread: the lengths are few.
TEST(RadixText, SplitMatchesGmpAroundPieceLengths) {
  std::mt19937 random(19);
  for (const int n : {3, 7, 10, 36}) {
    for (const unsigned pieces : {3u, 8u}) {
      const Split split{.pieces = pieces, .min_bits = 0};
      std::vector<unsigned long> lengths = {1, 2};
      for (const unsigned long chunk : {1, 2, 5}) {
        for (const unsigned long length :
             {pieces * chunk - 1, pieces * chunk, pieces * chunk + 1}) {
          lengths.push_back(length);
        }
      }
      for (const unsigned long length : lengths) {
        for (const mpz_class& x : Shapes(n, length, random)) {
          ExpectGmpDigits(x, n, split, length % 3);
        }
      }
      ExpectGmpDigits(0, n, split, 2);
    }
  }
}

// Every base, with longer numbers, whose pieces GMP converts with its own
// splits, and a piece count that is no power of two.
TEST(RadixText, SplitMatchesGmpOnLongNumbers) {
  std::mt19937 random(7);
  const Split split{.pieces = 6, .min_bits = 0};
  for (int n = 2; n <= 36; ++n) {
    const unsigned long length = 500 + random() % 3000;
    for (const mpz_class& x : Shapes(n, length, random)) {
      ExpectGmpDigits(x, n, split, 3);
    }
  }
}

// An empty part of an answer: zero in no digits.
TEST(RadixText, WritesNoDigitsForNoWidth) {
  std::string text = "#";
  PaddedDigits(text.data(), 0, 10, 0);
  PaddedDigits(text.data(), 0, 10, 0, {.pieces = 3, .min_bits = 0});
  EXPECT_EQ(text, "#");
}

TEST(RadixText, PowersOfTwoStayWithGmp) {
  for (int n = 2; n <= 36; ++n) {
    const Split split = HardwareSplit(n);
    if ((n & (n - 1)) == 0 || HardwareThreads() < 2) {
      EXPECT_EQ(split.pieces, 1u) << "base " << n;
    } else {
      EXPECT_EQ(split.pieces, HardwareThreads());
      EXPECT_GT(split.min_bits, 0u);
    }
  }
}

// Numbers on either side of the threshold, split in as many pieces as the
// hardware has threads: two on a machine of one thread, which splits
// nothing itself.
TEST(RadixText, MatchesGmpAroundTheThreshold) {
  const Split split = {.pieces = std::max(HardwareThreads(), 2u),
                       .min_bits = kSplitBits};
  std::mt19937 random(3);
  gmp_randclass bits(gmp_randinit_default);
  for (const int n : {10, 36, 3, 7, 16}) {
    for (const std::size_t size :
         {split.min_bits - 1, split.min_bits, split.min_bits + 1}) {
      const mpz_class x = bits.get_z_bits(size) | mpz_class(1) << (size - 1);
      const std::string expected = GmpDigits(x, n);
      std::string text(expected.size() + 2, '#');
      EXPECT_EQ(IntegerText(text.data(), x, n, split), expected.size());
      EXPECT_TRUE(text.starts_with(expected + '\0')) << size << " bits";
      std::string padded(expected.size() + 3, '#');
      PaddedDigits(padded.data(), x, n, expected.size() + 2, split);
      EXPECT_EQ(padded, "00" + expected + '#') << size << " bits";
    }
    // A power of the base and its neighbours: zeros down every piece.
    const auto digits = static_cast<unsigned long>(
        static_cast<double>(split.min_bits) / std::log2(n) + 2);
    for (const mpz_class& x : Shapes(n, digits, random)) {
      std::string text(mpz_sizeinbase(x.get_mpz_t(), n) + 2, '#');
      text.resize(IntegerText(text.data(), x, n, split));
      EXPECT_EQ(text, GmpDigits(x, n)) << digits << " digits";
    }
  }
}

// Two numbers at once, as the fraction line converts Num and Den: both past
// the threshold (each on half the threads), one of them, and neither; with
// the hardware's split, and with splits of their own that take the two at
// once whatever the machine.
TEST(RadixText, TwoNumbersMatchGmp) {
  gmp_randclass random(gmp_randinit_default);
  random.seed(1915);
  const mpz_class large = random.get_z_bits(1'600'000);
  const mpz_class larger = random.get_z_bits(2'000'000) + 1;
  const mpz_class medium = random.get_z_bits(20'000);
  const mpz_class longer = random.get_z_bits(30'000) + 1;
  const mpz_class small = 12345;
  struct PairCase {
    const mpz_class& a;
    const mpz_class& b;
    Split split;
  };
  const Split hardware = HardwareSplit(10);
  const Split four = {.pieces = 4, .min_bits = 1000};
  const Split seven = {.pieces = 7, .min_bits = 1000};
  const PairCase cases[] = {
      {large, larger, hardware}, {larger, small, hardware},
      {small, large, hardware},  {small, 0, hardware},
      {medium, longer, four},    {longer, medium, seven},
      {medium, small, seven},    {small, 0, four},
  };
  for (const PairCase& c : cases) {
    std::string a_text = "stale";
    std::string b_text = "stale";
    IntegerTexts(c.a, c.b, 10, a_text, b_text, c.split);
    EXPECT_TRUE(a_text == GmpDigits(c.a, 10))
        << mpz_sizeinbase(c.a.get_mpz_t(), 2) << " in " << c.split.pieces;
    EXPECT_TRUE(b_text == GmpDigits(c.b, 10))
        << mpz_sizeinbase(c.b.get_mpz_t(), 2) << " in " << c.split.pieces;
  }
}

}  // namespace
}  // namespace numerica
