// Writes a fraction as the digits after "0." in another base, exactly, with
// its recurring part marked: the notation that the reader reads.
#ifndef NUMERICA_RADIX_WRITER_H_
#define NUMERICA_RADIX_WRITER_H_

#include <cstdint>
#include <string>

#include "radix/fraction.h"

namespace numerica {

// The longest expansion written, non-recurring and recurring digits together.
// Fuzzing builds lower it: an answer of ten million digits costs seconds
// under the sanitizers, and one of a hundred thousand still a few
// milliseconds, time in which the fuzzer would try hundreds of other inputs.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
inline constexpr std::uint64_t kMaxExpansionDigits = 10'000;
#else
inline constexpr std::uint64_t kMaxExpansionDigits = 10'000'000;
#endif

// Sets `text` to the digits of f in base n (2..36), f reduced with
// 0 <= Num <= Den: the shortest non-recurring part, then kRecurringMark and
// the shortest recurring part if there is one; exactly what long division
// gives. Zero is "0". The value 1 is written as the highest digit recurring
// ("'9" in base 10), which reads back as 1/1.
//
// Returns false, with `text` empty, when the expansion would have more than
// kMaxExpansionDigits digits. The cost of that decision grows with the square
// root of the limit, not with the length it rejects.
bool FractionToDigits(int n, const Fraction& f, std::string& text);

// The same answer by GMP's numbers alone, whatever the size of f: the route
// FractionToDigits takes for fractions beyond a machine word. For checking
// one route against the other.
bool FractionToDigitsInGmp(int n, const Fraction& f, std::string& text);

}  // namespace numerica

#endif  // NUMERICA_RADIX_WRITER_H_
