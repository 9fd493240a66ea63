// Reads a digit text, the digits after "0." with an optional recurring mark,
// into the exact value as a reduced fraction.
#ifndef NUMERICA_RADIX_READER_H_
#define NUMERICA_RADIX_READER_H_

#include <cstddef>
#include <string_view>

#include "radix/fraction.h"

namespace numerica {

enum class ReadStatus {
  kOk,
  kNotADigit,   // a byte that is no digit of the base
  kSecondMark,  // a recurring mark after the first one
};

// Reads `text`, the digits of a number in base m (2..36) with at most one
// kRecurringMark, whose digits after it repeat for ever; a mark with nothing
// after it adds nothing. Any length is read exactly.
//
// On kOk, `f` holds the reduced value (which may be 1/1, as for '9 in base 10)
// and `stop` is untouched. Otherwise `f` is untouched and `stop` is the index
// of the first offending byte; no byte after it has been looked at.
ReadStatus DigitsToFraction(int m, std::string_view text, Fraction& f,
                            std::size_t& stop);

// The same by GMP's numbers alone, whatever the length of `text`: the route
// DigitsToFraction takes for entries beyond a machine word. For checking one
// route against the other.
ReadStatus DigitsToFractionInGmp(int m, std::string_view text, Fraction& f,
                                 std::size_t& stop);

}  // namespace numerica

#endif  // NUMERICA_RADIX_READER_H_
