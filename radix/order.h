// The number theory behind the lengths of an expansion: the primes of a base,
// powers, and the multiplicative order of a base modulo a denominator, both
// in GMP's numbers and in machine words.
#ifndef NUMERICA_RADIX_ORDER_H_
#define NUMERICA_RADIX_ORDER_H_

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
// part of any reduced fraction with the original `rest` as denominator.
std::uint64_t RemoveBasePrimes(int n, mpz_class& rest);
std::uint64_t WordRemoveBasePrimes(int n, std::uint64_t& rest);

// Whether the order of n modulo b surely exceeds `limit`, judged from the
// primes below 100 in b alone; false means only that they do not prove it.
bool SmallPrimesExceed(int n, const mpz_class& b, std::uint64_t limit);

// The smallest t in 1..limit with n^t = 1 (mod b), or 0 if there is none;
// b > 1 and coprime to n. A short order costs t steps, a long one or none
// some thousands. MultiplicativeOrder works in GMP's numbers throughout;
// WordMultiplicativeOrder, for b < kWordLimit, in machine words.
std::uint64_t MultiplicativeOrder(int n, const mpz_class& b,
                                  std::uint64_t limit);
std::uint64_t WordMultiplicativeOrder(int n, std::uint64_t b,
                                      std::uint64_t limit);

}  // namespace numerica

#endif  // NUMERICA_RADIX_ORDER_H_
