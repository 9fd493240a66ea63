#include "radix/order.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numeric>
#include <utility>
#include <vector>

#include "radix/primes.h"
#include "radix/word.h"
#include "radix/workers.h"

namespace numerica {
namespace {

// Keys for the baby-step table: a residue modulo a fixed prime P, so that
// the whole residue counts (the powers of an even base share their low
// limbs), and so that the key of an exact power n^j follows from the last
// one's by one multiplication in a word. P = 2q + 1 with q prime: every base
// 2..36 has an order of q or 2q modulo P, so those keys never repeat.
static_assert(GMP_NUMB_BITS == 64, "keys are taken modulo a 62-bit prime");
constexpr mp_limb_t kKeyPrime = 0x3FFF'FFFF'FFFF'D6BB;

mp_limb_t Key(const mpz_class& x) {
  return mpn_mod_1(mpz_limbs_read(x.get_mpz_t()),
                   static_cast<mp_size_t>(mpz_size(x.get_mpz_t())), kKeyPrime);
}

mp_limb_t MultiplyKeys(mp_limb_t a, mp_limb_t b) {
  return static_cast<mp_limb_t>(static_cast<WideWord>(a) * b % kKeyPrime);
}

using Steps = std::vector<std::pair<mp_limb_t, std::uint64_t>>;

// The number of exponents j = 0, 1, ... for which g^j, with g < 2^(log2g
// bits), is surely below b: their residues are the powers themselves, with
// no reduction. At least 1, for g^0.
std::uint64_t ExactPowers(double log2g, const mpz_class& b) {
  const auto bits = static_cast<double>(mpz_sizeinbase(b.get_mpz_t(), 2));
  // b >= 2^(bits - 1); one less for the rounding of the division.
  return static_cast<std::uint64_t>(std::max(1.0, (bits - 1) / log2g));
}

// What the steps cost on a modulus of w limbs, in nanoseconds, as measured
// with GMP on x86-64 (bench/README.md, "The steps of the order search"): a
// baby step beyond the exact powers multiplies a residue by a number of s
// limbs, reduces it and takes its key; a giant step multiplies two residues
// and reduces the product (some three multiplications' worth); an exact baby
// step costs its place in the sorted table alone. The giant steps are shared
// among `threads`, so each costs the search that share of its time.
struct StepCosts {
  double exact = 100;
  double baby = 0;
  double giant = 0;
};

StepCosts PriceSteps(std::size_t w, std::size_t s, unsigned threads) {
  const auto limbs = static_cast<double>(w);
  StepCosts costs;
  costs.giant = 20 * std::pow(limbs, 1.4) + 200;
  costs.baby = std::min(costs.giant, 3 * limbs * static_cast<double>(s) + 100);
  costs.giant /= threads;
  return costs;
}

// Baby steps: k, the number to take, minimizes the cost of the table plus
// that of the giant steps over `span` exponents, with the first `exact`
// steps nearly free. The table is held to kMaxBabySteps entries (16 bytes
// each).
constexpr std::uint64_t kMaxBabySteps = std::uint64_t{1} << 20;

std::uint64_t BabyStepCount(const StepCosts& costs, std::uint64_t exact,
                            std::uint64_t span) {
  const auto total = [&](std::uint64_t k) {
    const auto kd = static_cast<double>(k);
    const double babies =
        costs.exact * std::min(kd, static_cast<double>(exact)) +
        costs.baby * std::max(0.0, kd - static_cast<double>(exact));
    return babies + costs.giant * std::ceil(static_cast<double>(span) / kd);
  };
  const auto span_d = static_cast<double>(span);
  const double candidates[] = {
      static_cast<double>(exact),
      std::sqrt(span_d * costs.giant / costs.exact),
      std::max(static_cast<double>(exact),
               std::sqrt(span_d * costs.giant / costs.baby)),
  };
  std::uint64_t best = 1;
  for (const double candidate : candidates) {
    const auto k = static_cast<std::uint64_t>(
        std::clamp(candidate, 1.0,
                   static_cast<double>(std::min(kMaxBabySteps, span + 1))));
    if (total(k) < total(best)) best = k;
  }
  return best;
}

// Steps in machine words: a multiplication and a reciprocal division each;
// the table and the giant steps balance at about sqrt(limit) steps each.
std::uint64_t WordBabyStepCount(std::uint64_t limit) {
  return static_cast<std::uint64_t>(
      std::ceil(std::sqrt(static_cast<double>(limit))));
}

}  // namespace

// The order modulo b is a multiple of the order modulo each prime power p^e
// in b, and so of their least common multiple. For odd p that order is
// o p^max(0, e - h), with o the order of n modulo p and p^h the power of p in
// n^o - 1; for p = 2 the order of n^2, 2^max(0, e - h) with 2^h the power of
// 2 in n^2 - 1, divides it. A divisibility test per prime: a huge
// denominator, such as that of a long entry in base 10 answered in base 3, is
// refused without a single step.
std::uint64_t SmallPrimesOrder(int n, const mpz_class& b, std::uint64_t limit) {
  constexpr unsigned long kPrimes[] = {2,  3,  5,  7,  11, 13, 17, 19, 23,
                                       29, 31, 37, 41, 43, 47, 53, 59, 61,
                                       67, 71, 73, 79, 83, 89, 97};
  std::uint64_t divisor = 1;  // of the order, at most limit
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
    if (order > limit) return 0;
    const std::uint64_t g = std::gcd(divisor, order);
    if (divisor / g > limit / order) return 0;
    divisor = divisor / g * order;
  }
  return divisor;
}

namespace {

// Sets `power` to g^e mod b, where g < 2^log2g. Repeated squaring modulo b
// costs some log2(e) products of b's length; the exact power costs about as
// much as one product of its own length, and one division by b: cheaper up
// to some log2(e) times b's length. Below b it is its own residue.
void PowerMod(const mpz_class& g, double log2g, std::uint64_t e,
              const mpz_class& b, mpz_class& power) {
  const auto bits = static_cast<double>(mpz_sizeinbase(b.get_mpz_t(), 2));
  const double squarings = std::log2(static_cast<double>(e) + 1);
  if (static_cast<double>(e) * log2g <= std::max(2.0, squarings) * bits) {
    mpz_pow_ui(power.get_mpz_t(), g.get_mpz_t(), e);
    if (mpz_cmp(power.get_mpz_t(), b.get_mpz_t()) >= 0) {
      mpz_tdiv_r(power.get_mpz_t(), power.get_mpz_t(), b.get_mpz_t());
    }
  } else {
    mpz_powm_ui(power.get_mpz_t(), g.get_mpz_t(), e, b.get_mpz_t());
  }
}

// b with its reciprocal, so that a product of two residues is reduced by two
// multiplications (Barrett's reduction) rather than a division, which GMP
// prices at some three on a long b. With 2^(N-1) <= b < 2^N and the
// reciprocal floor(4^N / b), the quotient estimated from x's top bits is at
// most 2 short of the true one for every x < 4^N, and never over it.
struct Modulus {
  const mpz_class& b;
  mp_bitcnt_t bits = 0;
  mpz_class reciprocal;
};

Modulus MakeModulus(const mpz_class& b) {
  // GMP's bit counts are 32 bits wide on Windows, which no b here exceeds.
  const auto bits = static_cast<mp_bitcnt_t>(mpz_sizeinbase(b.get_mpz_t(), 2));
  Modulus modulus{b, bits, 0};
  mpz_setbit(modulus.reciprocal.get_mpz_t(), 2 * modulus.bits);
  mpz_tdiv_q(modulus.reciprocal.get_mpz_t(), modulus.reciprocal.get_mpz_t(),
             b.get_mpz_t());
  return modulus;
}

// Sets x to x * y mod b, for x and y below b; `q` is scratch.
void MultiplyMod(const Modulus& m, mpz_class& x, const mpz_class& y,
                 mpz_class& q) {
  mpz_mul(x.get_mpz_t(), x.get_mpz_t(), y.get_mpz_t());
  mpz_tdiv_q_2exp(q.get_mpz_t(), x.get_mpz_t(), m.bits - 1);
  mpz_mul(q.get_mpz_t(), q.get_mpz_t(), m.reciprocal.get_mpz_t());
  mpz_tdiv_q_2exp(q.get_mpz_t(), q.get_mpz_t(), m.bits + 1);
  mpz_submul(x.get_mpz_t(), q.get_mpz_t(), m.b.get_mpz_t());
  while (mpz_cmp(x.get_mpz_t(), m.b.get_mpz_t()) >= 0) {
    mpz_sub(x.get_mpz_t(), x.get_mpz_t(), m.b.get_mpz_t());
  }
}

// Below this many limbs a giant step costs less than starting a thread.
constexpr std::size_t kThreadLimbs = 256;

// The threads that share the giant steps on b: those given, or one per CPU
// this process may use where a step is long enough to pay for a thread.
unsigned GiantStepThreads(const mpz_class& b, unsigned workers) {
  if (workers != 0) return workers;
  return mpz_size(b.get_mpz_t()) < kThreadLimbs ? 1 : HardwareThreads();
}

// x^1 .. x^count modulo b, the starts of `count` workers' giant steps: each
// round doubles the powers known, its products taken at once, so 8 workers
// wait for 3 products rather than 7.
std::vector<mpz_class> GiantStarts(const mpz_class& x, const Modulus& b,
                                   unsigned count) {
  std::vector<mpz_class> starts(count);
  starts[0] = x;
  for (unsigned known = 1; known < count; known *= 2) {
    RunTogether(std::min(known, count - known), [&](unsigned i) {
      mpz_class q;
      starts[known + i] = starts[known - 1];
      MultiplyMod(b, starts[known + i], starts[i], q);
    });
  }
  return starts;
}

// What the giant steps compare with: the sorted baby steps g^0 .. g^(k-1)
// modulo b, and the t up to `limit` that they cover.
struct GiantSteps {
  const Steps& baby;
  const mpz_class& g;
  double log2g;
  const Modulus& b;
  std::uint64_t k;
  std::uint64_t limit;
};

// Takes the giant steps i = first, first + stride, ..., y being g^(i k) mod
// b and `step` g^(stride k), until one matches a baby step exactly, and then
// lowers `found` to the t it gives. Stops, too, where a t below `found`
// cannot come any more (another scan found it) or past the limit.
void ScanGiantSteps(const GiantSteps& s, std::uint64_t first,
                    std::uint64_t stride, mpz_class y, const mpz_class& step,
                    std::atomic<std::uint64_t>& found) {
  mpz_class power;
  mpz_class q;
  for (std::uint64_t i = first; (i - 1) * s.k < std::min(s.limit, found.load());
       i += stride) {
    const mp_limb_t key_of_y = Key(y);
    auto it = std::lower_bound(s.baby.begin(), s.baby.end(),
                               std::make_pair(key_of_y, std::uint64_t{0}));
    for (; it != s.baby.end() && it->first == key_of_y; ++it) {
      PowerMod(s.g, s.log2g, it->second, s.b.b, power);
      if (power != y) continue;
      const std::uint64_t t = i * s.k - it->second;
      std::uint64_t seen = found.load();
      while (t < seen && !found.compare_exchange_weak(seen, t)) {
      }
      return;
    }
    MultiplyMod(s.b, y, step, q);
  }
}

// The smallest t in 1..limit with g^t = 1 (mod b), or 0, for g < 2^log2g:
// baby-step giant-step. The baby steps g^0 .. g^(k-1) double as a plain
// search, so a short order costs t steps; the first `exact` of them are the
// powers themselves, below b, and cost no arithmetic on b at all.
std::uint64_t SearchOrder(const mpz_class& g, double log2g, const mpz_class& b,
                          std::uint64_t limit, unsigned workers) {
  const std::uint64_t exact = ExactPowers(log2g, b);
  const unsigned parallel = GiantStepThreads(b, workers);
  const StepCosts costs =
      PriceSteps(mpz_size(b.get_mpz_t()), mpz_size(g.get_mpz_t()), parallel);
  const std::uint64_t k = BabyStepCount(costs, exact, limit);
  Steps baby;
  baby.reserve(k);
  const mp_limb_t key_of_g = Key(g);
  mp_limb_t key = 1;
  const std::uint64_t plain = std::min(k, exact);
  for (std::uint64_t j = 0; j < plain; ++j) {
    baby.emplace_back(key, j);
    key = MultiplyKeys(key, key_of_g);
  }
  mpz_class x;
  PowerMod(g, log2g, plain, b, x);
  for (std::uint64_t j = plain; j < k; ++j) {
    if (x == 1) return j <= limit ? j : 0;
    baby.emplace_back(Key(x), j);
    x *= g;
    mpz_tdiv_r(x.get_mpz_t(), x.get_mpz_t(), b.get_mpz_t());
  }
  if (k > limit) return 0;  // the plain search covered every t
  std::sort(baby.begin(), baby.end());

  // Giant steps: g^(i k) = g^j, with g^0 .. g^(k-1) distinct, makes
  // i k - j, in ((i-1) k, i k], a multiple of the order, and the first such
  // i gives the order itself. Many long ones are shared out among the
  // cores, each taking every `stride`-th i.
  const Modulus modulus = MakeModulus(b);
  const GiantSteps giants{baby, g, log2g, modulus, k, limit};
  // Worker w starts at i = w + 1, from g^((w + 1) k), and strides by
  // g^(threads k); no more workers than steps.
  const std::uint64_t count = (limit + k - 1) / k;
  const auto threads =
      static_cast<unsigned>(std::min<std::uint64_t>(parallel, count));
  const std::vector<mpz_class> starts = GiantStarts(x, modulus, threads);
  const mpz_class& stride = starts.back();
  std::atomic<std::uint64_t> found = limit + 1;
  RunTogether(threads, [&](unsigned w) {
    ScanGiantSteps(giants, w + 1, threads, starts[w], stride, found);
  });
  return found <= limit ? found.load() : 0;
}

// The distinct primes of m, ascending, by trial division.
std::vector<std::uint64_t> DistinctPrimes(std::uint64_t m) {
  std::vector<std::uint64_t> primes;
  for (std::uint64_t p = 2; p <= m / p; ++p) {
    if (m % p != 0) continue;
    primes.push_back(p);
    while (m % p == 0) m /= p;
  }
  if (m > 1) primes.push_back(m);
  return primes;
}

}  // namespace

std::uint64_t OrderFromMultiple(int n, const mpz_class& b,
                                std::uint64_t multiple) {
  const mpz_class base = n;
  const double log2n = std::log2(n);
  mpz_class power;
  PowerMod(base, log2n, multiple, b, power);
  if (power != 1) return 0;  // not a multiple after all
  // Each prime taken out while n^(t/q) = 1 still holds. A power below b is
  // not 1, so a long recurring part usually needs no arithmetic at all.
  std::uint64_t t = multiple;
  for (const std::uint64_t q : DistinctPrimes(multiple)) {
    while (t % q == 0) {
      PowerMod(base, log2n, t / q, b, power);
      if (power != 1) break;
      t /= q;
    }
  }
  return t;
}

std::uint64_t MultiplicativeOrder(int n, const mpz_class& b,
                                  std::uint64_t limit, std::uint64_t multiple,
                                  unsigned workers) {
  if (limit == 0) return 0;
  // A multiple whose power of n is no longer than about twice b (a recurring
  // part read in n itself, or in a power of it) costs a power and a division
  // or two; a longer one more than the search, whose exact powers reach so
  // short an order within a giant step or two.
  if (multiple != 0 &&
      static_cast<double>(multiple) * std::log2(n) <=
          2 * static_cast<double>(mpz_sizeinbase(b.get_mpz_t(), 2))) {
    const std::uint64_t t = OrderFromMultiple(n, b, multiple);
    if (t != 0) return t <= limit ? t : 0;
  }
  // What the small primes of b show divides the order: only its multiples
  // need a search, and a huge b may be refused at once.
  const std::uint64_t d = FitsWord(b) ? 1 : SmallPrimesOrder(n, b, limit);
  if (d == 0) return 0;
  const mpz_class base = n;
  const double log2g = static_cast<double>(d) * std::log2(n);
  mpz_class g;
  PowerMod(base, std::log2(n), d, b, g);
  return SearchOrder(g, log2g, b, limit / d, workers) * d;
}

// Steps cost a multiplication and a reciprocal division each. Typical orders
// are found by the plain search, which needs no table; only a longer one
// pays for the table and the giant steps.
std::uint64_t WordMultiplicativeOrder(int n, std::uint64_t b,
                                      std::uint64_t limit) {
  if (limit == 0) return 0;
  const WordDivisor divisor = MakeWordDivisor(b);
  const auto base = static_cast<std::uint64_t>(n);
  const std::uint64_t k = WordBabyStepCount(limit);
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
