// The reader and the writer on arbitrary digit texts and bases: whatever the
// reader accepts must be reduced and between 0 and 1, and write and read back
// as the same fraction in another base; short expansions must equal long
// division's; the machine-word route and GMP's must agree.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "radix/digits.h"
#include "radix/reader.h"
#include "radix/writer.h"
#include "tests/long_division.h"

namespace {

// Caps the entry: longer ones make numbers of hundreds of limbs, every step
// of the order search dearer, and show nothing that shorter ones do not.
// (campaign.sh reads this line.)
constexpr std::size_t kMaxInputBytes = 2 + 512;

void Check(bool ok, const char* what) {
  if (!ok) {
    (void)std::fprintf(stderr, "%s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace numerica;
  if (size < 2 || size > kMaxInputBytes) return 0;
  const int m = kMinBase + data[0] % (kMaxBase - kMinBase + 1);
  const int n = kMinBase + data[1] % (kMaxBase - kMinBase + 1);
  const std::string_view text(reinterpret_cast<const char*>(data + 2),
                              size - 2);

  // Every input goes both ways, the machine-word route where the value fits
  // and GMP's alone: the two must agree to the byte.
  Fraction f;
  Fraction in_gmp;
  std::size_t stop = 0;
  std::size_t stop_in_gmp = 0;
  const ReadStatus status = DigitsToFraction(m, text, f, stop);
  Check(DigitsToFractionInGmp(m, text, in_gmp, stop_in_gmp) == status &&
            stop_in_gmp == stop && in_gmp.Num == f.Num && in_gmp.Den == f.Den,
        "the reader's routes differ");
  if (status != ReadStatus::kOk) {
    Check(stop < text.size(), "failure outside the text");
    return 0;
  }
  mpz_class g;
  mpz_gcd(g.get_mpz_t(), f.Num.get_mpz_t(), f.Den.get_mpz_t());
  Check(g == 1 && f.Den >= 1 && f.Num >= 0 && f.Num <= f.Den,
        "fraction not reduced in 0..1");

  std::string digits;
  const bool written = FractionToDigits(n, f, digits);
  std::string digits_in_gmp;
  Check(FractionToDigitsInGmp(n, f, digits_in_gmp) == written &&
            digits_in_gmp == digits,
        "the writer's routes differ");
  if (!written) return 0;  // over the limit
  Fraction back;
  Check(DigitsToFraction(n, digits, back, stop) == ReadStatus::kOk &&
            back.Num == f.Num && back.Den == f.Den,
        "answer does not read back");
  if (f.Num < f.Den && digits.size() <= 2000) {
    Check(digits == LongDivisionDigits(n, f), "differs from long division");
  }
  return 0;
}
