#include "radix/order.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

#include "radix/digits.h"
#include "radix/word.h"

namespace numerica {
namespace {

// A cheap key for a residue; equal keys are confirmed by exact arithmetic.
// For a residue below 2^64 the key is the residue itself.
mp_limb_t Key(const mpz_class& x) { return mpz_getlimbn(x.get_mpz_t(), 0); }

using Steps = std::vector<std::pair<mp_limb_t, std::uint64_t>>;

// Fills `baby` with (key of n^j mod b, j) for j = 0 .. k-1, and returns the
// first j >= 1 with n^j = 1 (mod b), or 0 if there is none below k.
std::uint64_t BabySteps(int n, const mpz_class& b, std::uint64_t k,
                        Steps& baby) {
  baby.emplace_back(1, 0);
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
std::uint64_t BabyStepCount(std::size_t limbs, std::uint64_t limit) {
  const double k = std::min(
      std::sqrt(static_cast<double>(limit) * static_cast<double>(limbs)),
      kMaxBabySteps);
  return static_cast<std::uint64_t>(
      std::ceil(std::max(k, std::sqrt(static_cast<double>(limit)))));
}

// Worked out once, at compile time: trial division per answer costs more
// than the rest of a typical answer's arithmetic.
constexpr BasePrimes Factor(int n) {
  BasePrimes factors;
  auto left = static_cast<unsigned long>(n);
  for (unsigned long p = 2; left > 1; ++p) {
    std::uint64_t e = 0;
    for (; left % p == 0; left /= p) ++e;
    if (e == 0) continue;
    const auto i = static_cast<std::size_t>(factors.count++);
    factors.primes.at(i) = p;
    factors.exponents.at(i) = e;
    std::uint64_t inverse = p;  // Newton's iteration doubles the bits right
    for (int bits = 3; bits < 64; bits *= 2) inverse *= 2 - p * inverse;
    factors.inverses.at(i) = inverse;
  }
  return factors;
}

constexpr auto kBasePrimes = [] {
  std::array<BasePrimes, kMaxBase + 1> table{};
  for (int n = kMinBase; n <= kMaxBase; ++n) {
    table.at(static_cast<std::size_t>(n)) = Factor(n);
  }
  return table;
}();

}  // namespace

mpz_class Power(unsigned long base, unsigned long exponent) {
  mpz_class power;
  mpz_ui_pow_ui(power.get_mpz_t(), base, exponent);
  return power;
}

const BasePrimes& FactorBase(int n) {
  return kBasePrimes.at(static_cast<std::size_t>(n));
}

std::uint64_t RemoveBasePrimes(int n, mpz_class& rest) {
  const BasePrimes& factors = FactorBase(n);
  std::uint64_t s = 0;
  for (int i = 0; i < factors.count; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const mpz_class prime = factors.primes[k];
    const std::uint64_t v =
        mpz_remove(rest.get_mpz_t(), rest.get_mpz_t(), prime.get_mpz_t());
    const std::uint64_t e = factors.exponents[k];
    s = std::max(s, (v + e - 1) / e);
  }
  return s;
}

std::uint64_t WordRemoveBasePrimes(int n, std::uint64_t& rest) {
  const BasePrimes& factors = FactorBase(n);
  std::uint64_t s = 0;
  for (int i = 0; i < factors.count; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const std::uint64_t p = factors.primes[k];
    std::uint64_t v = 0;
    if (p == 2) {
      v = static_cast<std::uint64_t>(std::countr_zero(rest));
      rest >>= v;
    } else {
      // For odd p, rest times the inverse of p modulo 2^64 is rest / p when
      // p divides rest, and too large to be a quotient when it does not: a
      // test without a hardware division.
      const std::uint64_t inverse = factors.inverses[k];
      const std::uint64_t most = std::numeric_limits<std::uint64_t>::max() / p;
      for (std::uint64_t q = rest * inverse; q <= most; q = rest * inverse) {
        rest = q;
        ++v;
      }
    }
    const std::uint64_t e = factors.exponents[k];
    s = std::max(s, (v + e - 1) / e);
  }
  return s;
}

// The order modulo b is a multiple of the order modulo each prime power p^e
// in b, and so of their least common multiple. For odd p that order is
// o p^max(0, e - h), with o the order of n modulo p and p^h the power of p in
// n^o - 1; for p = 2 the order of n^2, 2^max(0, e - h) with 2^h the power of
// 2 in n^2 - 1, divides it. A divisibility test per prime: a huge
// denominator, such as that of a long entry in base 10 answered in base 3, is
// refused without a single step.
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
    mpz_class power = Power(x, o) - 1;  // at most 96 * 11 bits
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

// Baby-step giant-step: the baby steps double as a plain search, so a short
// order costs only t steps; a longer one, or none, a few thousand steps (see
// BabyStepCount).
std::uint64_t MultiplicativeOrder(int n, const mpz_class& b,
                                  std::uint64_t limit) {
  if (limit == 0) return 0;
  // Beyond a machine word steps are dear: try the cheap proof first.
  if (!FitsWord(b) && SmallPrimesExceed(n, b, limit)) return 0;
  const std::uint64_t k = BabyStepCount(mpz_size(b.get_mpz_t()), limit);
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

// Steps cost a multiplication and a reciprocal division each. Typical orders
// are found by the plain search, which needs no table; only a longer one
// pays for the table and the giant steps.
std::uint64_t WordMultiplicativeOrder(int n, std::uint64_t b,
                                      std::uint64_t limit) {
  if (limit == 0) return 0;
  const WordDivisor divisor = MakeWordDivisor(b);
  const auto base = static_cast<std::uint64_t>(n);
  const std::uint64_t k = BabyStepCount(1, limit);
  const std::uint64_t plain = std::min(k - 1, limit);
  std::uint64_t x = 1;
  for (std::uint64_t j = 1; j <= plain; ++j) {
    DivideWord(x * base, divisor, x);
    if (x == 1) return j;
  }
  if (plain == limit) return 0;

  // The order is at least k, so n^0 .. n^(k-1) are distinct.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> baby;
  baby.reserve(k);
  x = 1;
  for (std::uint64_t j = 0; j < k; ++j) {
    baby.emplace_back(x, j);
    DivideWord(x * base, divisor, x);
  }
  std::sort(baby.begin(), baby.end());

  // Giant steps: n^(i k) = n^j makes i k - j, in ((i-1) k, i k], a multiple
  // of the order, and the first such i gives the order itself.
  const std::uint64_t giant = x;
  std::uint64_t y = 1;
  for (std::uint64_t i = 1; (i - 1) * k < limit; ++i) {
    y = static_cast<std::uint64_t>(static_cast<WideWord>(y) * giant % b);
    const auto it = std::lower_bound(baby.begin(), baby.end(),
                                     std::make_pair(y, std::uint64_t{0}));
    if (it != baby.end() && it->first == y) {
      const std::uint64_t t = i * k - it->second;
      return t <= limit ? t : 0;
    }
  }
  return 0;
}

}  // namespace numerica
