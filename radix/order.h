// The length of the recurring part of an expansion: the multiplicative order
// of a base modulo a denominator, in GMP's numbers and in machine words.
#ifndef NUMERICA_RADIX_ORDER_H_
#define NUMERICA_RADIX_ORDER_H_

#include <gmpxx.h>

#include <cstdint>

namespace numerica {

// A divisor of the order of n modulo b (coprime to n), from the primes below
// 100 in b alone: the least common multiple of the orders modulo their
// powers. 0 when that alone passes `limit`, which proves the order does.
std::uint64_t SmallPrimesOrder(int n, const mpz_class& b, std::uint64_t limit);

// The order of n modulo b (> 1, coprime to n), given a multiple of it; 0 if
// n^multiple is not 1 modulo b after all. A few exponentiations, most of them
// of powers below b, which need no arithmetic on b.
std::uint64_t OrderFromMultiple(int n, const mpz_class& b,
                                std::uint64_t multiple);

// The smallest t in 1..limit with n^t = 1 (mod b), or 0 if there is none;
// b > 1 and coprime to n. `multiple`, if not 0, is a multiple of the order
// known from where b came from (a wrong one only costs time). Without one, a
// short order costs t steps, a long one or none baby-step giant-step, with
// the steps priced by b's length. MultiplicativeOrder works in GMP's numbers
// throughout; WordMultiplicativeOrder, for b < kWordLimit, in machine words.
//
// `workers` threads share the giant steps; 0 leaves the number to b's length
// and the CPUs this process may use. Tests give it, to run the threads on any
// machine and on moduli too short to be worth them.
std::uint64_t MultiplicativeOrder(int n, const mpz_class& b,
                                  std::uint64_t limit,
                                  std::uint64_t multiple = 0,
                                  unsigned workers = 0);
std::uint64_t WordMultiplicativeOrder(int n, std::uint64_t b,
                                      std::uint64_t limit);

}  // namespace numerica

#endif  // NUMERICA_RADIX_ORDER_H_
