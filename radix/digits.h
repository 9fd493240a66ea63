// The digits and the recurring mark of the digit-text notation, shared by the
// reader and the writer.
#ifndef NUMERICA_RADIX_DIGITS_H_
#define NUMERICA_RADIX_DIGITS_H_

#include <array>
#include <string_view>

namespace numerica {

// Digit d of any base is kDigitChars[d]; base b uses the first b of them.
// Only upper-case letters are digits.
inline constexpr std::string_view kDigitChars =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Starts the recurring part of a digit text: 12'34 is 0.12343434...
inline constexpr char kRecurringMark = '\'';

inline constexpr int kMinBase = 2;
inline constexpr int kMaxBase = 36;

inline constexpr bool IsValidBase(long long base) {
  return base >= kMinBase && base <= kMaxBase;
}

// Larger than any digit of any base, so that `DigitValue(c) < base` alone
// rejects both non-digits and digits too big for the base.
inline constexpr int kNotADigit = kMaxBase;

namespace internal {
inline constexpr std::array<unsigned char, 256> kDigitValues = [] {
  std::array<unsigned char, 256> values{};
  values.fill(kNotADigit);
  for (std::size_t d = 0; d < kDigitChars.size(); ++d) {
    values[static_cast<unsigned char>(kDigitChars[d])] =
        static_cast<unsigned char>(d);
  }
  return values;
}();
}  // namespace internal

// The value of byte c as a digit, or kNotADigit.
inline constexpr int DigitValue(unsigned char c) {
  return internal::kDigitValues[c];
}

}  // namespace numerica

#endif  // NUMERICA_RADIX_DIGITS_H_
