// Machine-word arithmetic for the typical small fraction, and the bridge
// between such words and GMP's numbers.
#ifndef NUMERICA_RADIX_WORD_H_
#define NUMERICA_RADIX_WORD_H_

#include <gmpxx.h>

#include <cstdint>
#include <limits>

namespace numerica {

// Values below 2^kWordBits are worked in machine words: times a base below
// 2^6 they still fit in 64 bits.
inline constexpr int kWordBits = 58;
inline constexpr std::uint64_t kWordLimit = std::uint64_t{1} << kWordBits;

__extension__ using WideWord = unsigned __int128;

// Whether 0 <= x < kWordLimit.
inline bool FitsWord(const mpz_class& x) {
  return mpz_sgn(x.get_mpz_t()) >= 0 &&
         mpz_sizeinbase(x.get_mpz_t(), 2) <= kWordBits;
}

// What FitsWord chooses between, in the reader and the writer: whether a
// conversion may take the machine-word route where a value fits, or must
// take GMP's throughout (to check one against the other).
enum class Route { kFastest, kGmpOnly };

// The value of x, for which FitsWord holds.
inline std::uint64_t WordValue(const mpz_class& x) {
  if constexpr (GMP_NUMB_BITS >= 64) {
    return mpz_getlimbn(x.get_mpz_t(), 0);
  } else {
    return mpz_getlimbn(x.get_mpz_t(), 0) |
           std::uint64_t{mpz_getlimbn(x.get_mpz_t(), 1)} << GMP_NUMB_BITS;
  }
}

// Sets x to `value`, any 64-bit value (unsigned long may have only 32 bits);
// no allocation once x has held a word.
inline void SetWord(mpz_class& x, std::uint64_t value) {
  if constexpr (std::numeric_limits<unsigned long>::digits >= 64) {
    mpz_set_ui(x.get_mpz_t(), static_cast<unsigned long>(value));
  } else {
    mpz_set_ui(x.get_mpz_t(), static_cast<unsigned long>(value >> 32));
    mpz_mul_2exp(x.get_mpz_t(), x.get_mpz_t(), 32);
    mpz_add_ui(x.get_mpz_t(), x.get_mpz_t(),
               static_cast<unsigned long>(value & 0xFFFF'FFFF));
  }
}

// A divisor d >= 1 with its reciprocal, so that a division by it costs two
// multiplications instead of a hardware division.
struct WordDivisor {
  std::uint64_t d = 1;
  std::uint64_t reciprocal = std::numeric_limits<std::uint64_t>::max();
};

inline WordDivisor MakeWordDivisor(std::uint64_t d) {
  // d >= 1 (a denominator, a modulus), which the analyzer cannot follow
  // through GMP's calls.
  // NOLINTNEXTLINE(clang-analyzer-core.DivideZero)
  return {d, std::numeric_limits<std::uint64_t>::max() / d};
}

// Returns x / d and sets `remainder` to x % d. With R = floor((2^64 - 1) / d)
// >= (2^64 - d) / d, the estimate floor(x R / 2^64) exceeds x / d - x / 2^64
// > x / d - 1, so it is low by at most 1 for every 64-bit x: one correction.
inline std::uint64_t DivideWord(std::uint64_t x, const WordDivisor& divisor,
                                std::uint64_t& remainder) {
  auto q = static_cast<std::uint64_t>(
      (static_cast<WideWord>(x) * divisor.reciprocal) >> 64);
  std::uint64_t r = x - q * divisor.d;
  // Without a branch to mispredict.
  const bool over = r >= divisor.d;
  q += over ? 1 : 0;
  r -= over ? divisor.d : 0;
  remainder = r;
  return q;
}

}  // namespace numerica

#endif  // NUMERICA_RADIX_WORD_H_
