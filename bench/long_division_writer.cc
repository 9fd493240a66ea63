// FractionToDigits by plain long division, for the baseline build of the whole
// program. Only for answers known to be short: it has no limit.
#include "radix/digits.h"
#include "radix/writer.h"
#include "tests/long_division.h"

namespace numerica {

bool FractionToDigits(int n, const Fraction& f, std::string& text) {
  if (f.Num == f.Den) {
    text.assign(1, kRecurringMark);
    text.push_back(kDigitChars[static_cast<std::size_t>(n - 1)]);
    return true;
  }
  text = LongDivisionDigits(n, f);
  return true;
}

}  // namespace numerica
