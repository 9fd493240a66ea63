/*
 * Checks FactorBase against hand-worked factorizations, and checks that the word and GMP removals
 * agree on each case's s and rest. The GMP denominator also carries 7^30, so its rest must come
 * back as 7^30 times the word rest.
 */
#include "radix/primes.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "radix/word.h"

namespace numerica {
namespace {

TEST(FactorBase, ListsDistinctPrimesWithExponents) {
  struct FactorCase {
    int n;
    std::vector<std::pair<unsigned long, std::uint64_t>> factors;
  };
  const FactorCase cases[] = {
      {2, {{2, 1}}},
      {31, {{31, 1}}},
      {32, {{2, 5}}},
      {12, {{2, 2}, {3, 1}}},
      {30, {{2, 1}, {3, 1}, {5, 1}}},
      {36, {{2, 2}, {3, 2}}},
  };
  for (const FactorCase& c : cases) {
    const BasePrimes& factors = FactorBase(c.n);
    // ASSERT rather than EXPECT, so a wrong count ends the case before the loop compares entries
    // past it.
    ASSERT_EQ(factors.count, static_cast<int>(c.factors.size())) << c.n;
    for (std::size_t i = 0; i < c.factors.size(); ++i) {
      EXPECT_EQ(factors.primes.at(i), c.factors[i].first) << c.n;
      EXPECT_EQ(factors.exponents.at(i), c.factors[i].second) << c.n;
    }
  }
}

TEST(RemoveBasePrimes, GivesTheNonRecurringLength) {
  struct RemoveCase {
    int n;
    std::uint64_t den;
    // s is the largest, over the base's primes, of the count removed over that prime's exponent,
    // rounded up: for 36 = 2^2 3^2 and 2 27 11, ceil(1/2) = 1 and ceil(3/2) = 2 give 2, leaving
    // 11.
    std::uint64_t s;
    std::uint64_t rest;
  };
  // Products of constants, which the compiler checks for overflow.
  // NOLINTBEGIN(bugprone-implicit-widening-of-multiplication-result)
  const RemoveCase cases[] = {
      {10, 1, 0, 1},
      {10, 7, 0, 7},
      {10, 8, 3, 1},
      {10, 3 * 125, 3, 3},
      {4, 32, 3, 1},  // five 2s need three digits of base 4
      {36, 2 * 27 * 11, 2, 11},
      {2, kWordLimit - 1, 0, kWordLimit - 1},
      {2, kWordLimit / 2, kWordBits - 1, 1},
  };
  // NOLINTEND(bugprone-implicit-widening-of-multiplication-result)
  for (const RemoveCase& c : cases) {
    std::uint64_t word = c.den;
    EXPECT_EQ(WordRemoveBasePrimes(c.n, word), c.s) << c.den << " base " << c.n;
    EXPECT_EQ(word, c.rest) << c.den << " base " << c.n;
    mpz_class big;
    SetWord(big, c.den);
    big *= Power(7, 30);  // 7 is no prime of these bases
    EXPECT_EQ(RemoveBasePrimes(c.n, big), c.s) << c.den << " base " << c.n;
    mpz_class rest;
    SetWord(rest, c.rest);
    EXPECT_EQ(big, Power(7, 30) * rest) << c.den << " base " << c.n;
  }
}

}  // namespace
}  // namespace numerica
