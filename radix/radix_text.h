// Turns a GMP integer into the digits of a base, as mpz_get_str does, but on
// every core for a large number: the number is split by powers of the base
// and the pieces are converted on worker threads that end before the call
// returns.
#ifndef NUMERICA_RADIX_RADIX_TEXT_H_
#define NUMERICA_RADIX_RADIX_TEXT_H_

#include <gmpxx.h>

#include <cstddef>
#include <string>

namespace numerica {

// Writes the digits of x >= 0 in base n (2..36), upper case, without leading
// zeros ("0" for zero), then a NUL, into `out`, which has room for
// mpz_sizeinbase(x, n) + 2 bytes: mpz_get_str's contract and its bytes.
// Returns the number of digits.
std::size_t IntegerText(char* out, const mpz_class& x, int n);

// Writes x in exactly `width` digits of base n (2..36), upper case, leading
// zeros included, into out[0, width), with no NUL; 0 <= x < n^width.
void PaddedDigits(char* out, const mpz_class& x, int n, std::size_t width);

// Sets `a_text` and `b_text` to the digits of a and b (both >= 0) in base n,
// as IntegerText writes them, without the NUL. Two large numbers, such as
// the fraction line's Num and Den, are converted at the same time, each on
// half the hardware's threads: the division at the top of one conversion,
// which no thread can share, overlaps the other's.
void IntegerTexts(const mpz_class& a, const mpz_class& b, int n,
                  std::string& a_text, std::string& b_text);

// How one conversion is shared out.
struct Split {
  unsigned pieces = 1;       // converted apart, each on a thread of its own
  std::size_t min_bits = 0;  // numbers of fewer bits are not split
};

// Below this many bits GMP alone is faster than the threads, which pay for
// their start and for the divisions that split the number (bench/README.md).
inline constexpr std::size_t kSplitBits = 1'500'000;

// The split the procedures above use in base n: one piece per hardware
// thread from a measured size on, and none in the bases that are powers of
// two, where GMP's own conversion takes linear time.
Split HardwareSplit(int n);

// IntegerText, PaddedDigits and IntegerTexts with the split given: for the
// tests, which split small numbers on any machine, and the benchmarks, which
// compare numbers of threads. IntegerTexts converts the two at once when the
// split has 4 pieces or more and both numbers reach its size.
std::size_t IntegerText(char* out, const mpz_class& x, int n,
                        const Split& split);
void PaddedDigits(char* out, const mpz_class& x, int n, std::size_t width,
                  const Split& split);
void IntegerTexts(const mpz_class& a, const mpz_class& b, int n,
                  std::string& a_text, std::string& b_text, const Split& split);

}  // namespace numerica

#endif  // NUMERICA_RADIX_RADIX_TEXT_H_
