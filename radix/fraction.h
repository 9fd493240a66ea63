#ifndef NUMERICA_RADIX_FRACTION_H_
#define NUMERICA_RADIX_FRACTION_H_

#include <gmpxx.h>

#include <cstdint>

namespace numerica {

// A value between 0 and 1 inclusive, Num/Den. As the reader returns it, it is
// reduced (gcd 1), 0 <= Num <= Den and Den >= 1; zero is 0/1.
//
// Base and Period say what the reader knew of Den: the value was read in
// base Base with a recurring part of Period digits, so Den divides
// Base^a (Base^Period - 1) for some a. Zero when not known; the writer is
// right without them, and with them a long recurring part costs it no search.
struct Fraction {
  mpz_class Num{0};
  mpz_class Den{1};
  int Base = 0;
  std::uint64_t Period = 0;
};

}  // namespace numerica

#endif  // NUMERICA_RADIX_FRACTION_H_
