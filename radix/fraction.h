#ifndef NUMERICA_RADIX_FRACTION_H_
#define NUMERICA_RADIX_FRACTION_H_

#include <gmpxx.h>

namespace numerica {

// A value between 0 and 1 inclusive, Num/Den. As the reader returns it, it is
// reduced (gcd 1), 0 <= Num <= Den and Den >= 1; zero is 0/1.
struct Fraction {
  mpz_class Num{0};
  mpz_class Den{1};
};

}  // namespace numerica

#endif  // NUMERICA_RADIX_FRACTION_H_
