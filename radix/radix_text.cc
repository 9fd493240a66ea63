#include "radix/radix_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "radix/workers.h"

namespace numerica {
namespace {

// A number converted as `pieces` pieces of `chunk` digits each, the top one
// possibly shorter. With n = 2^twos * odd (odd not even), powers[j] is
// odd^(chunk j), for each j that a split uses: dividing by n^k is a shift by
// twos * k bits and a division by odd^k, which is shorter by those bits.
struct Job {
  int n = 10;
  int twos = 1;
  int odd = 5;
  std::size_t chunk = 1;
  std::vector<mpz_class> powers;
};

// A split of p pieces leaves the upper half of them, rounded down, to the
// high part: it is never longer than the low part.
unsigned LowPieces(unsigned pieces) { return pieces - pieces / 2; }

// odd^(chunk j) by squaring the powers below it, each made once.
const mpz_class& PowerOf(Job& job, unsigned j) {
  mpz_class& power = job.powers[j];
  if (power != 0) return power;
  if (j == 1) {
    mpz_ui_pow_ui(power.get_mpz_t(), static_cast<unsigned long>(job.odd),
                  job.chunk);
  } else {
    power = PowerOf(job, j / 2) * PowerOf(job, j / 2);
    if (j % 2 == 1) power *= PowerOf(job, 1);
  }
  return power;
}

// Makes every power that a conversion in `pieces` pieces divides by.
void MakePowers(Job& job, unsigned pieces) {
  if (pieces < 2) return;
  PowerOf(job, LowPieces(pieces));
  MakePowers(job, pieces / 2);
  MakePowers(job, LowPieces(pieces));
}

// GMP's own conversion, unpadded, with mpz_get_str's NUL.
std::size_t GmpText(char* out, const mpz_class& x, int n) {
  mpz_get_str(out, -n, x.get_mpz_t());  // negative: upper case
  return std::char_traits<char>::length(out);
}

// GMP's own conversion, padded with zeros to `width`. Through a buffer of
// its own, on the stack for the many small numbers: mpz_get_str ends with a
// NUL, which would land on the next piece.
void GmpDigits(char* out, const mpz_class& x, int n, std::size_t width) {
  std::array<char, 64> small;
  std::string large;
  char* digits = small.data();
  const std::size_t size = mpz_sizeinbase(x.get_mpz_t(), n) + 2;
  if (size > small.size()) {
    large.resize(size);
    digits = large.data();
  }
  const std::size_t length = GmpText(digits, x, n);
  std::fill_n(out, width - length, '0');
  std::memcpy(out + (width - length), digits, length);
}

void ConvertPieces(const Job& job, char* out, std::size_t width,
                   unsigned pieces, mpz_class x);

// The two parts of a number of `pieces` pieces: the high one on a worker
// thread, the low one on this one.
void ConvertParts(const Job& job, char* out, std::size_t width, unsigned pieces,
                  mpz_class high, mpz_class low) {
  const unsigned low_pieces = LowPieces(pieces);
  const std::size_t low_width = job.chunk * low_pieces;
  const std::size_t high_width = width - low_width;
  RunTogether(2, [&](unsigned task) {
    if (task == 1) {
      ConvertPieces(job, out, high_width, pieces / 2, std::move(high));
    } else {
      ConvertPieces(job, out + high_width, low_width, low_pieces,
                    std::move(low));
    }
  });
}

// Splits x, of `pieces` pieces, at the low part's power of n: x shifted
// right by the power's twos, divided by its odd part; the remainder shifted
// back, the bits shifted out below it.
void Divide(const Job& job, const mpz_class& x, unsigned pieces,
            mpz_class& high, mpz_class& low) {
  const unsigned j = LowPieces(pieces);
  const mp_bitcnt_t shift = job.chunk * j * static_cast<unsigned>(job.twos);
  mpz_tdiv_q_2exp(high.get_mpz_t(), x.get_mpz_t(), shift);
  mpz_tdiv_qr(high.get_mpz_t(), low.get_mpz_t(), high.get_mpz_t(),
              job.powers[j].get_mpz_t());
  if (shift == 0) return;
  mpz_class below;
  mpz_tdiv_r_2exp(below.get_mpz_t(), x.get_mpz_t(), shift);
  mpz_mul_2exp(low.get_mpz_t(), low.get_mpz_t(), shift);
  mpz_ior(low.get_mpz_t(), low.get_mpz_t(), below.get_mpz_t());
}

// x is taken, and let go once its parts are made, so that a level of the
// split holds no more than the number's size.
void ConvertPieces(const Job& job, char* out, std::size_t width,
                   unsigned pieces, mpz_class x) {
  if (pieces == 1) return GmpDigits(out, x, job.n, width);
  mpz_class high;
  mpz_class low;
  Divide(job, x, pieces, high, low);
  mpz_class().swap(x);
  ConvertParts(job, out, width, pieces, std::move(high), std::move(low));
}

bool IsPowerOfTwo(int n) { return (n & (n - 1)) == 0; }

}  // namespace

Split HardwareSplit(int n) {
  const unsigned threads = HardwareThreads();
  if (IsPowerOfTwo(n) || threads < 2) return {};
  return {.pieces = threads, .min_bits = kSplitBits};
}

void PaddedDigits(char* out, const mpz_class& x, int n, std::size_t width,
                  const Split& split) {
  if (width == 0) return;
  if (split.pieces < 2 || mpz_sizeinbase(x.get_mpz_t(), 2) < split.min_bits) {
    return GmpDigits(out, x, n, width);
  }
  // Leading zeros beyond x's own digits take no piece.
  const std::size_t digits = std::min(width, mpz_sizeinbase(x.get_mpz_t(), n));
  std::fill_n(out, width - digits, '0');
  const std::size_t chunk = (digits + split.pieces - 1) / split.pieces;
  const auto pieces = static_cast<unsigned>((digits + chunk - 1) / chunk);
  if (pieces < 2) return GmpDigits(out, x, n, width);
  const int twos = std::countr_zero(static_cast<unsigned>(n));
  Job job{.n = n,
          .twos = twos,
          .odd = n >> twos,
          .chunk = chunk,
          .powers = std::vector<mpz_class>(pieces)};
  MakePowers(job, pieces);
  mpz_class high;
  mpz_class low;
  Divide(job, x, pieces, high, low);
  ConvertParts(job, out + (width - digits), digits, pieces, std::move(high),
               std::move(low));
}

void PaddedDigits(char* out, const mpz_class& x, int n, std::size_t width) {
  if (width == 0) return;
  // Most numbers are small: no split to look up for them.
  if (mpz_sizeinbase(x.get_mpz_t(), 2) < kSplitBits) {
    return GmpDigits(out, x, n, width);
  }
  PaddedDigits(out, x, n, width, HardwareSplit(n));
}

std::size_t IntegerText(char* out, const mpz_class& x, int n,
                        const Split& split) {
  if (split.pieces < 2 || mpz_sizeinbase(x.get_mpz_t(), 2) < split.min_bits) {
    return GmpText(out, x, n);
  }
  // mpz_sizeinbase may count one digit too many; the padding shows it.
  const std::size_t width = mpz_sizeinbase(x.get_mpz_t(), n);
  PaddedDigits(out, x, n, width, split);
  const std::size_t zeros = width > 1 && out[0] == '0' ? 1 : 0;
  std::memmove(out, out + zeros, width - zeros);
  out[width - zeros] = '\0';
  return width - zeros;
}

std::size_t IntegerText(char* out, const mpz_class& x, int n) {
  // Most numbers are small: no split to look up for them.
  if (mpz_sizeinbase(x.get_mpz_t(), 2) < kSplitBits) return GmpText(out, x, n);
  return IntegerText(out, x, n, HardwareSplit(n));
}

namespace {

void SetText(std::string& text, const mpz_class& x, int n, const Split& split) {
  text.resize(mpz_sizeinbase(x.get_mpz_t(), n) + 2);
  text.resize(IntegerText(text.data(), x, n, split));
}

}  // namespace

void IntegerTexts(const mpz_class& a, const mpz_class& b, int n,
                  std::string& a_text, std::string& b_text,
                  const Split& split) {
  const auto large = [&](const mpz_class& x) {
    return mpz_sizeinbase(x.get_mpz_t(), 2) >= split.min_bits;
  };
  if (split.pieces < 4 || !large(a) || !large(b)) {
    SetText(a_text, a, n, split);
    SetText(b_text, b, n, split);
    return;
  }
  const Split half = {.pieces = split.pieces / 2, .min_bits = split.min_bits};
  const Split rest = {.pieces = split.pieces - half.pieces,
                      .min_bits = split.min_bits};
  RunTogether(2, [&](unsigned task) {
    if (task == 1) {
      SetText(b_text, b, n, half);
    } else {
      SetText(a_text, a, n, rest);
    }
  });
}

void IntegerTexts(const mpz_class& a, const mpz_class& b, int n,
                  std::string& a_text, std::string& b_text) {
  IntegerTexts(a, b, n, a_text, b_text, HardwareSplit(n));
}

}  // namespace numerica
