// The radix text by GMP's mpz_get_str alone, on one thread: for the baseline
// build of the whole program, the conversion as it was before the threads.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "radix/radix_text.h"

namespace numerica {

std::size_t IntegerText(char* out, const mpz_class& x, int n) {
  mpz_get_str(out, -n, x.get_mpz_t());
  return std::char_traits<char>::length(out);
}

void PaddedDigits(char* out, const mpz_class& x, int n, std::size_t width) {
  std::string digits(mpz_sizeinbase(x.get_mpz_t(), n) + 2, '\0');
  const std::size_t length = IntegerText(digits.data(), x, n);
  std::fill_n(out, width - length, '0');
  std::memcpy(out + (width - length), digits.data(), length);
}

void IntegerTexts(const mpz_class& a, const mpz_class& b, int n,
                  std::string& a_text, std::string& b_text) {
  for (auto [x, text] : {std::pair{&a, &a_text}, std::pair{&b, &b_text}}) {
    text->resize(mpz_sizeinbase(x->get_mpz_t(), n) + 2);
    text->resize(IntegerText(text->data(), *x, n));
  }
}

}  // namespace numerica
