// Long structured entries from a short seed: a pattern repeated to hundreds
// of thousands of digits, with or without a head, or the digits of a power of
// a base. Their denominators are long, and their powers of even or related
// bases share limbs, where an order search once stalled; libFuzzer's
// -timeout makes a slow unit a finding. Every answer must read back as its
// fraction, and the writer must agree with its route that ignores what the
// reader knew.
//
// Input: m, n, the shape, two bytes of length, then the pattern.
#include <gmpxx.h>

#include <cstdint>
#include <string>

#include "fuzz/harness.h"
#include "radix/digits.h"
#include "radix/reader.h"
#include "radix/writer.h"

namespace {

// (campaign.sh reads this line.)
constexpr std::size_t kMaxInputBytes = 5 + 64;
constexpr std::size_t kMaxEntryDigits = 300'000;

// `pattern`'s bytes as digits of base m, repeated to `length` digits.
std::string Repeated(int m, const std::uint8_t* pattern, std::size_t size,
                     std::size_t length) {
  std::string digits(length, '0');
  for (std::size_t i = 0; i < length && size > 0; ++i) {
    digits[i] =
        numerica::kDigitChars[pattern[i % size] % static_cast<unsigned>(m)];
  }
  return digits;
}

// The digits of base^exponent, plus `offset` (-1, 0 or 1), in base m.
std::string PowerDigits(int m, int base, std::size_t exponent, int offset) {
  mpz_class x;
  mpz_ui_pow_ui(x.get_mpz_t(), static_cast<unsigned long>(base), exponent);
  x += offset;
  std::string digits(mpz_sizeinbase(x.get_mpz_t(), m) + 2, '\0');
  mpz_get_str(digits.data(), -m, x.get_mpz_t());
  digits.resize(std::char_traits<char>::length(digits.c_str()));
  return digits;
}

std::string Entry(int m, int n, std::uint8_t shape, std::size_t length,
                  const std::uint8_t* pattern, std::size_t size) {
  const std::size_t head = size > 0 ? pattern[0] % 8 : 0;
  const int offset = shape / 8 % 3 - 1;
  switch (shape % 8) {
    case 0:
      return "'" + Repeated(m, pattern, size, length);
    case 1:
      return Repeated(m, pattern, size, head) + "'" +
             Repeated(m, pattern, size, length);
    case 2:  // a power of the target base, and one more or less
      return "'" + PowerDigits(m, n, length / 4, offset);
    case 3:  // a power of two
      return "'" + PowerDigits(m, 2, length, offset);
    case 4:
      return Repeated(m, pattern, size, head) + "'" +
             PowerDigits(m, n, length / 4, offset);
    default:  // no mark: a long finite entry
      return Repeated(m, pattern, size, length);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace numerica;
  if (size < 5 || size > kMaxInputBytes) return 0;
  const int m = BaseOf(data[0]);
  const int n = BaseOf(data[1]);
  const std::size_t length =
      (static_cast<std::size_t>(data[3]) << 8 | data[4]) * kMaxEntryDigits /
          0xFFFF +
      1;
  const std::string entry = Entry(m, n, data[2], length, data + 5, size - 5);

  Fraction f;
  std::size_t stop = 0;
  Check(DigitsToFraction(m, entry, f, stop) == ReadStatus::kOk,
        "a digit text was refused");
  std::string digits;
  const bool written = FractionToDigits(n, f, digits);
  std::string without_hint;
  Check(FractionToDigitsInGmp(n, f, without_hint) == written &&
            without_hint == digits,
        "the writer's routes differ");
  if (!written) return 0;
  Fraction back;
  Check(DigitsToFraction(n, digits, back, stop) == ReadStatus::kOk &&
            back.Num == f.Num && back.Den == f.Den,
        "answer does not read back");
  return 0;
}
