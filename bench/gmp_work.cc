// GMP's own single-threaded work for the output of one long entry: reads the
// bases line and an entry of binary digits (no recurring part) from standard
// input, and writes the fraction line and the digits of the answer as the
// program does, each number by one mpz_get_str. The baseline of
// big_answer.py; its input is big_answer.py's.
#include <gmpxx.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

int main() try {
  std::string bases;
  std::string entry;
  std::getline(std::cin, bases);
  std::getline(std::cin, entry);
  if (bases != "2 10" || entry.empty()) return 2;
  mpz_class num(entry, 2);
  // Num / 2^k, reduced; in base 10 that is Num 5^k with k digits.
  const mp_bitcnt_t twos = mpz_scan1(num.get_mpz_t(), 0);
  const std::size_t k = entry.size() - twos;
  num >>= twos;
  mpz_class den;
  mpz_ui_pow_ui(den.get_mpz_t(), 2, k);
  mpz_class head;
  mpz_ui_pow_ui(head.get_mpz_t(), 5, k);
  head *= num;
  std::string text;
  for (const mpz_class* x : {&num, &den, &head}) {
    text.resize(mpz_sizeinbase(x->get_mpz_t(), 10) + 2);
    mpz_get_str(text.data(), 10, x->get_mpz_t());
    text.resize(std::char_traits<char>::length(text.data()));
    (void)std::fputs(text.c_str(), stdout);
    (void)std::fputs(x == &num ? "/" : "\n", stdout);
  }
  return 0;
} catch (const std::exception& e) {
  (void)std::fprintf(stderr, "%s\n", e.what());
  return 1;
}
