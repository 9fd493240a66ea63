#include "radix/primes.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "radix/digits.h"

namespace numerica {
namespace {

// Worked out once, at compile time: trial division per answer costs more
// than the rest of a typical answer's arithmetic.
constexpr BasePrimes Factor(int n) {
  BasePrimes factors;
  auto left = static_cast<unsigned long>(n);
  for (unsigned long p = 2; left > 1; ++p) {
    std::uint64_t e = 0;
    for (; left % p == 0; left /= p) ++e;
    if (e == 0) continue;
    const auto i = static_cast<std::size_t>(factors.count++);
    factors.primes.at(i) = p;
    factors.exponents.at(i) = e;
    std::uint64_t inverse = p;  // Newton's iteration doubles the bits right
    for (int bits = 3; bits < 64; bits *= 2) inverse *= 2 - p * inverse;
    factors.inverses.at(i) = inverse;
  }
  return factors;
}

constexpr auto kBasePrimes = [] {
  std::array<BasePrimes, kMaxBase + 1> table{};
  for (int n = kMinBase; n <= kMaxBase; ++n) {
    table.at(static_cast<std::size_t>(n)) = Factor(n);
  }
  return table;
}();

}  // namespace

mpz_class Power(unsigned long base, unsigned long exponent) {
  mpz_class power;
  mpz_ui_pow_ui(power.get_mpz_t(), base, exponent);
  return power;
}

const BasePrimes& FactorBase(int n) {
  return kBasePrimes.at(static_cast<std::size_t>(n));
}

std::uint64_t RemoveBasePrimes(int n, mpz_class& rest, mpz_class* cofactor) {
  const BasePrimes& factors = FactorBase(n);
  std::uint64_t s = 0;
  std::array<std::uint64_t, 3> removed{};
  for (int i = 0; i < factors.count; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const mpz_class prime = factors.primes[k];
    removed[k] =
        mpz_remove(rest.get_mpz_t(), rest.get_mpz_t(), prime.get_mpz_t());
    const std::uint64_t e = factors.exponents[k];
    s = std::max(s, (removed[k] + e - 1) / e);
  }
  if (cofactor != nullptr) {
    *cofactor = 1;
    for (int i = 0; i < factors.count; ++i) {
      const auto k = static_cast<std::size_t>(i);
      *cofactor *= Power(
          factors.primes[k],
          static_cast<unsigned long>(factors.exponents[k] * s - removed[k]));
    }
  }
  return s;
}

std::uint64_t WordRemoveBasePrimes(int n, std::uint64_t& rest) {
  const BasePrimes& factors = FactorBase(n);
  std::uint64_t s = 0;
  for (int i = 0; i < factors.count; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const std::uint64_t p = factors.primes[k];
    std::uint64_t v = 0;
    if (p == 2) {
      v = static_cast<std::uint64_t>(std::countr_zero(rest));
      rest >>= v;
    } else {
      // For odd p, rest times the inverse of p modulo 2^64 is rest / p when
      // p divides rest, and too large to be a quotient when it does not: a
      // test without a hardware division.
      const std::uint64_t inverse = factors.inverses[k];
      const std::uint64_t most = std::numeric_limits<std::uint64_t>::max() / p;
      for (std::uint64_t q = rest * inverse; q <= most; q = rest * inverse) {
        rest = q;
        ++v;
      }
    }
    const std::uint64_t e = factors.exponents[k];
    s = std::max(s, (v + e - 1) / e);
  }
  return s;
}

}  // namespace numerica
