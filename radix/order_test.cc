#include "radix/order.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "radix/primes.h"
#include "radix/word.h"

namespace numerica {
namespace {

mpz_class Big(std::uint64_t value) {
  mpz_class x;
  SetWord(x, value);
  return x;
}

// Both variants, against a table: short orders found by plain steps, long
// ones by giant steps, and limits just under and at the order.
TEST(MultiplicativeOrder, FindsTheOrderUpToTheLimit) {
  struct OrderCase {
    int n;
    std::uint64_t b;
    std::uint64_t limit;
    std::uint64_t order;
  };
  // Products of constants, which the compiler checks for overflow.
  // NOLINTBEGIN(bugprone-implicit-widening-of-multiplication-result)
  const OrderCase cases[] = {
      {10, 7, 100, 6},
      {10, 7, 6, 6},
      {10, 7, 5, 0},
      {10, 7, 0, 0},
      {2, 3, 1, 0},
      {36, 35, 1, 1},
      {10, 1000171, 10'000'000, 1000170},
      {10, 1000171, 1000169, 0},
      {10, 9999943, 10'000'000, 9999942},
      {10, 10000019, 10'000'000, 0},
      {2, kWordLimit - 1, 10'000'000, kWordBits},
      {2, kWordLimit + 1, 10'000'000, 2 * kWordBits},
      {3, kWordLimit / 2, 10'000'000, kWordLimit / 8},  // past the limit: 0
  };
  // NOLINTEND(bugprone-implicit-widening-of-multiplication-result)
  for (const OrderCase& c : cases) {
    const std::uint64_t expected =
        c.order <= c.limit ? c.order : 0;  // an order past the limit is none
    const mpz_class b = Big(c.b);
    EXPECT_EQ(MultiplicativeOrder(c.n, b, c.limit), expected)
        << c.n << " mod " << c.b << " up to " << c.limit;
    if (c.b < kWordLimit) {
      EXPECT_EQ(WordMultiplicativeOrder(c.n, c.b, c.limit), expected)
          << c.n << " mod " << c.b << " up to " << c.limit;
    }
  }
}

// Random moduli against a plain search, the limit straddling the order; the
// giant steps on one thread, and shared among a few, on any machine.
TEST(MultiplicativeOrder, VariantsAgreeWithPlainSearch) {
  std::mt19937_64 random(11);
  for (int i = 0; i < 300; ++i) {
    const int n = std::uniform_int_distribution<int>(2, 36)(random);
    std::uint64_t b =
        std::uniform_int_distribution<std::uint64_t>(2, 200'000)(random);
    WordRemoveBasePrimes(n, b);
    if (b == 1) continue;
    std::uint64_t order = 1;
    for (std::uint64_t x = n % b; x != 1; x = x * n % b) ++order;
    for (const std::uint64_t limit : {order - 1, order, 4 * order}) {
      const std::uint64_t expected = order <= limit ? order : 0;
      EXPECT_EQ(WordMultiplicativeOrder(n, b, limit), expected)
          << n << " mod " << b << " up to " << limit;
      for (const unsigned workers : {0U, 1U, 2U, 5U}) {
        EXPECT_EQ(MultiplicativeOrder(n, Big(b), limit, 0, workers), expected)
            << n << " mod " << b << " up to " << limit << " on " << workers;
      }
    }
  }
}

// Moduli of tens of thousands of digits whose powers of n share their low
// limbs (n even, or a power of two), with the order in reach, past it, or
// named by a multiple (right, or wrong, which only costs time).
TEST(MultiplicativeOrder, FindsOrdersModuloLongStructuredNumbers) {
  const mpz_class repunit = (Power(10, 70001) - 1) / 9;
  const mpz_class mersenne = Power(2, 70001) - 1;
  struct LongCase {
    int n;
    const mpz_class& b;
    std::uint64_t multiple;
    std::uint64_t order;
  };
  // Products of constants, which the compiler checks for overflow.
  // NOLINTBEGIN(bugprone-implicit-widening-of-multiplication-result)
  const LongCase cases[] = {
      {10, repunit, 0, 70001},
      {10, repunit, 70001, 70001},
      {10, repunit, 70000, 70001},
      {10, repunit, 140002, 70001},
      {2, mersenne, 0, 70001},
      {16, mersenne, 0, 70001},
      {32, mersenne, 5 * 70001, 70001},
      {4, repunit, 0, 0},
      {2, repunit, 0, 0},
      {6, mersenne, 0, 0},
  };
  // NOLINTEND(bugprone-implicit-widening-of-multiplication-result)
  for (const LongCase& c : cases) {
    EXPECT_EQ(MultiplicativeOrder(c.n, c.b, 10'000'000, c.multiple), c.order)
        << c.n << " with multiple " << c.multiple;
  }
}

TEST(OrderFromMultiple, TakesOutEveryPrimeThatItCan) {
  struct MultipleCase {
    int n;
    std::uint64_t b;
    std::uint64_t multiple;
    std::uint64_t order;
  };
  // Products of constants, which the compiler checks for overflow.
  // NOLINTBEGIN(bugprone-implicit-widening-of-multiplication-result)
  const MultipleCase cases[] = {
      {10, 7, 6, 6},
      {10, 7, 36, 6},
      {10, 7, 5, 0},
      {10, 11, 10, 2},
      {2, 7, 3, 3},
      {2, 7, 12, 3},
      {10, 3, 1, 1},
      {10, 41, 5 * 8, 5},
      {3, 1093, 7 * 2 * 3 * 13, 7},  // 3^7 - 1 = 2 1093
  };
  // NOLINTEND(bugprone-implicit-widening-of-multiplication-result)
  for (const MultipleCase& c : cases) {
    EXPECT_EQ(OrderFromMultiple(c.n, Big(c.b), c.multiple), c.order)
        << c.n << " mod " << c.b << " from " << c.multiple;
  }
}

TEST(SmallPrimesOrder, ProvesOnlyWhatThePrimePowersShow) {
  struct BoundCase {
    int n;
    mpz_class b;
    bool exceeds;
  };
  const BoundCase cases[] = {
      // 3 has order 2^198 modulo 2^200.
      {3, Power(2, 200), true},
      // 10 has order 3^12 modulo 3^14 and 3^13 modulo 3^15, times 13 from
      // (10^13 - 1) / 9, which these primes cannot see.
      {10, Power(3, 14) * mpz_class("1111111111111"), false},
      {10, Power(3, 15) * mpz_class("1111111111111"), true},
      // No prime below 100 at all.
      {2, Power(10, 20) - 1, false},
      {10, 7, false},
  };
  for (const BoundCase& c : cases) {
    EXPECT_EQ(SmallPrimesOrder(c.n, c.b, 10'000'000) == 0, c.exceeds)
        << c.b << " base " << c.n;
  }
}

}  // namespace
}  // namespace numerica
