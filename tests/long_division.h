// Plain long division, digit by digit, remembering where each remainder was
// first met: slow and obviously right, the reference for the fast writer.
#ifndef NUMERICA_TESTS_LONG_DIVISION_H_
#define NUMERICA_TESTS_LONG_DIVISION_H_

#include <string>

#include "radix/fraction.h"

namespace numerica {

// The digits of f (reduced, 0 <= Num < Den) in base n, with the recurring
// part marked. Its cost grows with the length of the expansion.
std::string LongDivisionDigits(int n, const Fraction& f);

}  // namespace numerica

#endif  // NUMERICA_TESTS_LONG_DIVISION_H_
