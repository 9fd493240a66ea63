// The primes of the bases and what they do to a denominator: the length of
// the non-recurring part, in GMP's numbers and in machine words, and powers.
#ifndef NUMERICA_RADIX_PRIMES_H_
#define NUMERICA_RADIX_PRIMES_H_

#include <gmpxx.h>

#include <array>
#include <cstdint>

namespace numerica {

// base^exponent.
mpz_class Power(unsigned long base, unsigned long exponent);

// The distinct primes of a base 2..36, ascending, with their exponents; a
// base has at most three.
struct BasePrimes {
  int count = 0;
  std::array<unsigned long, 3> primes{};
  std::array<std::uint64_t, 3> exponents{};
  std::array<std::uint64_t, 3> inverses{};  // of odd primes, modulo 2^64
};
const BasePrimes& FactorBase(int n);

// Removes from `rest` every prime factor of base n and returns the smallest s
// such that what was removed divides n^s: the length of the non-recurring
// part of any reduced fraction with the original `rest` as denominator. If
// `cofactor` is given, it is set to n^s over what was removed.
std::uint64_t RemoveBasePrimes(int n, mpz_class& rest,
                               mpz_class* cofactor = nullptr);
std::uint64_t WordRemoveBasePrimes(int n, std::uint64_t& rest);

}  // namespace numerica

#endif  // NUMERICA_RADIX_PRIMES_H_
