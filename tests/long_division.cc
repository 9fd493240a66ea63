/*
 * Gives the base-n digits of a fraction by long division, stopping at a zero remainder or at the
 * first repeated one.
 */
#include "tests/long_division.h"

#include <map>

#include "radix/digits.h"

namespace numerica {

std::string LongDivisionDigits(int n, const Fraction& f) {
  std::map<mpz_class, std::size_t> first_seen;  // remainder -> digit index
  std::string text;
  mpz_class b = f.Num;
  mpz_class q;
  do {
    first_seen.emplace(b, text.size());
    b *= n;
    mpz_fdiv_qr(q.get_mpz_t(), b.get_mpz_t(), b.get_mpz_t(), f.Den.get_mpz_t());
    text += kDigitChars[q.get_ui()];
  } while (b != 0 && !first_seen.contains(b));
  // A repeated remainder starts the cycle where it was first seen: 1/6 in base 10 sees remainder 4
  // at index 1, so the mark goes before the "6" of "16".
  if (b != 0) text.insert(first_seen[b], 1, kRecurringMark);
  return text;
}

}  // namespace numerica
