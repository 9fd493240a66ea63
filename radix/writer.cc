#include "radix/writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <utility>
#include <vector>

#include "radix/digits.h"

namespace numerica {
namespace {

// Why no long division: for a reduced Num/Den (Num > 0), write Den = A * B
// where A holds exactly the primes that divide n. The non-recurring part is
// the smallest s with A | n^s, and the recurring part is the multiplicative
// order t of n modulo B. Then the s digits are floor(Num n^s / Den), and with
// r = Num n^s mod Den the t recurring digits are r (n^t - 1) / Den. Both come
// out of GMP's radix conversion in one go, and nothing is sized by Den.

mpz_class Power(int n, std::uint64_t exponent) {
  mpz_class power;
  mpz_ui_pow_ui(power.get_mpz_t(), static_cast<unsigned long>(n), exponent);
  return power;
}

// Removes from `rest` every prime factor of n and returns the smallest s such
// that what was removed divides n^s.
std::uint64_t RemoveBasePrimes(int n, mpz_class& rest) {
  std::uint64_t s = 0;
  int left = n;
  for (int p = 2; left > 1; ++p) {
    std::uint64_t e = 0;  // exponent of p in n
    while (left % p == 0) {
      left /= p;
      ++e;
    }
    if (e == 0) continue;
    mpz_class prime = p;
    const std::uint64_t v =
        mpz_remove(rest.get_mpz_t(), rest.get_mpz_t(), prime.get_mpz_t());
    s = std::max(s, (v + e - 1) / e);
  }
  return s;
}

// Residues below 2^58 are worked in machine words: times n < 2^6 they still
// fit in 64 bits.
constexpr std::size_t kWordBits = 58;

// A cheap key for a residue; equal keys are confirmed by exact arithmetic.
// For a residue below 2^64 the key is the residue itself.
mp_limb_t Key(const mpz_class& x) { return mpz_getlimbn(x.get_mpz_t(), 0); }

using Steps = std::vector<std::pair<mp_limb_t, std::uint64_t>>;

// Fills `baby` with (key of n^j mod b, j) for j = 0 .. k-1, and returns the
// first j >= 1 with n^j = 1 (mod b), or 0 if there is none below k. Typical
// denominators fit in a machine word, where a step costs a few cycles.
std::uint64_t BabySteps(int n, const mpz_class& b, std::uint64_t k,
                        Steps& baby) {
  baby.emplace_back(1, 0);
  if (mpz_sizeinbase(b.get_mpz_t(), 2) <= kWordBits) {
    const std::uint64_t modulus = mpz_get_ui(b.get_mpz_t());
    std::uint64_t x = 1;
    for (std::uint64_t j = 1; j < k; ++j) {
      // NOLINTNEXTLINE(clang-analyzer-core.DivideZero): b > 1 by contract
      x = x * static_cast<std::uint64_t>(n) % modulus;
      if (x == 1) return j;
      baby.emplace_back(x, j);
    }
    return 0;
  }
  mpz_class x = 1;
  for (std::uint64_t j = 1; j < k; ++j) {
    mpz_mul_ui(x.get_mpz_t(), x.get_mpz_t(), static_cast<unsigned long>(n));
    mpz_mod(x.get_mpz_t(), x.get_mpz_t(), b.get_mpz_t());
    if (x == 1) return j;
    baby.emplace_back(Key(x), j);
  }
  return 0;
}

// How many baby steps to take before the giant ones. A baby step multiplies
// a residue by n < 2^6, a giant step two residues: on residues of w limbs the
// giant step costs some w times more, so balance about sqrt(w limit) baby
// steps against limit / that many giant ones, with the table held to
// kMaxBabySteps entries (16 bytes each).
constexpr double kMaxBabySteps = 1 << 16;
std::uint64_t BabyStepCount(const mpz_class& b, std::uint64_t limit) {
  const auto limbs = static_cast<double>(mpz_size(b.get_mpz_t()));
  const double k =
      std::min(std::sqrt(static_cast<double>(limit) * limbs), kMaxBabySteps);
  return static_cast<std::uint64_t>(
      std::ceil(std::max(k, std::sqrt(static_cast<double>(limit)))));
}

// Whether the order of n modulo b surely exceeds `limit`, judged from the
// small primes in b. The order modulo b is a multiple of the order modulo
// each prime power p^e in b, and so of their least common multiple. For odd
// p that order is o p^max(0, e - h), with o the order of n modulo p and p^h
// the power of p in n^o - 1; for p = 2 the order of n^2, 2^max(0, e - h)
// with 2^h the power of 2 in n^2 - 1, divides it. A divisibility test per
// prime: a huge denominator, such as that of a long entry in base 10
// answered in base 3, is refused without a single step.
bool SmallPrimesExceed(int n, const mpz_class& b, std::uint64_t limit) {
  constexpr unsigned long kPrimes[] = {2,  3,  5,  7,  11, 13, 17, 19, 23,
                                       29, 31, 37, 41, 43, 47, 53, 59, 61,
                                       67, 71, 73, 79, 83, 89, 97};
  std::uint64_t multiple = 1;  // of the order, at most limit
  mpz_class part;
  for (const unsigned long p : kPrimes) {
    if (n % p == 0 || !mpz_divisible_ui_p(b.get_mpz_t(), p)) continue;
    const mpz_class prime = p;
    const std::uint64_t e =
        mpz_remove(part.get_mpz_t(), b.get_mpz_t(), prime.get_mpz_t());
    const auto x = static_cast<unsigned long>(p == 2 ? n * n : n);
    std::uint64_t o = 1;
    for (unsigned long y = x % p; y != 1; y = y * x % p) ++o;
    mpz_class power;  // x^o - 1, at most 96 * 11 bits
    mpz_ui_pow_ui(power.get_mpz_t(), x, o);
    power -= 1;
    const std::uint64_t h =
        mpz_remove(power.get_mpz_t(), power.get_mpz_t(), prime.get_mpz_t());
    std::uint64_t order = o;
    for (std::uint64_t i = h; i < e && order <= limit; ++i) order *= p;
    if (order > limit) return true;
    const std::uint64_t g = std::gcd(multiple, order);
    if (multiple / g > limit / order) return true;
    multiple = multiple / g * order;
  }
  return false;
}

// The smallest t in 1..limit with n^t = 1 (mod b), or 0 if there is none;
// b > 1 and coprime to n. Baby-step giant-step: the baby steps double as a
// plain search, so a short order costs only t steps; a longer one, or none,
// a few thousand steps (see BabyStepCount).
std::uint64_t MultiplicativeOrder(int n, const mpz_class& b,
                                  std::uint64_t limit) {
  if (limit == 0) return 0;
  // Beyond a machine word steps are dear: try the cheap proof first.
  if (mpz_sizeinbase(b.get_mpz_t(), 2) > kWordBits &&
      SmallPrimesExceed(n, b, limit)) {
    return 0;
  }
  const std::uint64_t k = BabyStepCount(b, limit);
  Steps baby;
  if (const std::uint64_t t = BabySteps(n, b, std::min(k, limit + 1), baby)) {
    return t;
  }
  std::sort(baby.begin(), baby.end());

  // Giant steps: n^(i k + j) = 1 exactly when n^j = n^(-i k).
  const mpz_class base = n;
  mpz_class step;
  mpz_powm_ui(step.get_mpz_t(), base.get_mpz_t(), k, b.get_mpz_t());
  mpz_invert(step.get_mpz_t(), step.get_mpz_t(), b.get_mpz_t());
  mpz_class y = 1;
  mpz_class check;
  for (std::uint64_t i = 1; i * k <= limit; ++i) {
    y = y * step % b;
    auto it = std::lower_bound(baby.begin(), baby.end(),
                               std::make_pair(Key(y), std::uint64_t{0}));
    for (; it != baby.end() && it->first == Key(y); ++it) {
      const std::uint64_t t = i * k + it->second;
      if (t > limit) break;
      mpz_powm_ui(check.get_mpz_t(), base.get_mpz_t(), t, b.get_mpz_t());
      if (check == 1) return t;
    }
  }
  return 0;
}

// Appends x (< n^width) in base n, upper-case, padded with zeros to `width`,
// converting in place: a ten-million-digit answer is not copied again.
void AppendDigits(std::string& text, const mpz_class& x, int n,
                  std::uint64_t width) {
  if (width == 0) return;
  const std::size_t start = text.size();
  // mpz_sizeinbase may count one digit too many; mpz_get_str adds a NUL.
  const std::size_t most = mpz_sizeinbase(x.get_mpz_t(), n);
  text.resize(start + std::max<std::size_t>(width, most) + 1);
  char* digits = text.data() + start;
  mpz_get_str(digits, -n, x.get_mpz_t());  // negative: upper case
  const std::size_t length = std::char_traits<char>::length(digits);
  std::memmove(digits + (width - length), digits, length);
  std::fill_n(digits, width - length, '0');
  text.resize(start + width);
}

}  // namespace

bool FractionToDigits(int n, const Fraction& f, std::string& text) {
  text.clear();
  if (f.Num == f.Den) {
    text.push_back(kRecurringMark);
    text.push_back(kDigitChars[static_cast<std::size_t>(n - 1)]);
    return true;
  }
  if (f.Num == 0) {
    text.push_back('0');
    return true;
  }

  mpz_class rest = f.Den;
  const std::uint64_t s = RemoveBasePrimes(n, rest);
  if (s > kMaxExpansionDigits) return false;
  std::uint64_t t = 0;
  if (rest != 1) {
    t = MultiplicativeOrder(n, rest, kMaxExpansionDigits - s);
    if (t == 0) return false;
  }

  text.reserve(s + t + 3);  // the digits, the mark and AppendDigits' slack
  mpz_class shifted = f.Num * Power(n, s);
  mpz_class head;
  mpz_class remainder;
  mpz_fdiv_qr(head.get_mpz_t(), remainder.get_mpz_t(), shifted.get_mpz_t(),
              f.Den.get_mpz_t());
  AppendDigits(text, head, n, s);
  if (t > 0) {
    text += kRecurringMark;
    mpz_class cycle = remainder * (Power(n, t) - 1);
    mpz_divexact(cycle.get_mpz_t(), cycle.get_mpz_t(), f.Den.get_mpz_t());
    AppendDigits(text, cycle, n, t);
  }
  return true;
}

}  // namespace numerica
