// The reader and the writer on arbitrary digit texts and bases: whatever the
// reader accepts must be reduced and between 0 and 1, and write and read back
// as the same fraction in another base; short expansions must equal long
// division's; the machine-word route and GMP's must agree; the radix text
// split over threads must equal GMP's.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/harness.h"
#include "radix/digits.h"
#include "radix/radix_text.h"
#include "radix/reader.h"
#include "radix/writer.h"
#include "tests/long_division.h"

namespace {

// Caps the entry: longer ones make numbers of hundreds of limbs, every step
// of the order search dearer, and show nothing that shorter ones do not.
// (campaign.sh reads this line.)
constexpr std::size_t kMaxInputBytes = 2 + 512;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace numerica;
  if (size < 2 || size > kMaxInputBytes) return 0;
  const int m = BaseOf(data[0]);
  const int n = BaseOf(data[1]);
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

  // On one entry length in sixteen (a thread's start costs more than the
  // rest of the input), Num or Den split into two or three pieces on worker
  // threads, as the largest numbers are, unpadded and padded: the same bytes
  // as mpz_get_str's.
  if (text.size() % 16 == 0) {
    const unsigned choice = data[0] / 35u;  // 0..7, apart from the base
    const mpz_class& x = choice % 2 == 0 ? f.Num : f.Den;
    const Split split{.pieces = 2u + choice / 4u, .min_bits = 0};
    std::string gmp_text(mpz_sizeinbase(x.get_mpz_t(), n) + 2, '\0');
    std::string split_text = gmp_text;
    mpz_get_str(gmp_text.data(), -n, x.get_mpz_t());
    IntegerText(split_text.data(), x, n, split);
    Check(split_text == gmp_text, "the split radix text differs from GMP's");
    gmp_text.resize(std::char_traits<char>::length(gmp_text.c_str()));
    std::string padded(gmp_text.size() + 3, '#');
    PaddedDigits(padded.data(), x, n, gmp_text.size() + 2, split);
    Check(padded == "00" + gmp_text + '#',
          "the split padded digits differ from GMP's");
  }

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
