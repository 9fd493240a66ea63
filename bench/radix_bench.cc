// Figures for the reader and the writer, each beside a baseline from the same
// run: GMP's radix conversion alone, or the simple long-division writer.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "radix/primes.h"
#include "radix/reader.h"
#include "radix/writer.h"
#include "tests/long_division.h"

namespace numerica {
namespace {

// Random base-10 digits with a mark in the middle.
std::string Entry(std::size_t digits) {
  std::mt19937 random(1);
  std::string text;
  for (std::size_t i = 0; i < digits; ++i) {
    if (i == digits / 2) text += '\'';
    text += static_cast<char>('0' + random() % 10);
  }
  return text;
}

void BM_DigitsToFraction(benchmark::State& state) {
  const std::string text = Entry(static_cast<std::size_t>(state.range(0)));
  Fraction f;
  std::size_t stop = 0;
  for (auto _ : state) {
    DigitsToFraction(10, text, f, stop);
    benchmark::DoNotOptimize(f);
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_DigitsToFraction)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);

// Baseline for the reader: GMP reading the same digits, no mark, no gcd.
void BM_MpzSetStr(benchmark::State& state) {
  std::string text = Entry(static_cast<std::size_t>(state.range(0)));
  std::erase(text, '\'');
  mpz_class x;
  for (auto _ : state) {
    mpz_set_str(x.get_mpz_t(), text.c_str(), 10);
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_MpzSetStr)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);

using Writer = bool(int, const Fraction&, std::string&);

void Write(benchmark::State& state, int n, const Fraction& f,
           Writer* writer = FractionToDigits) {
  std::string text;
  for (auto _ : state) {
    const bool written = writer(n, f, text);
    benchmark::DoNotOptimize(written);
  }
  state.counters["digits"] = static_cast<double>(text.size());
}

// 1/1000171 in base 10 recurs with 1,000,170 digits.
void BM_Write_MillionDigitCycle(benchmark::State& state) {
  Write(state, 10, {1, 1000171});
}
BENCHMARK(BM_Write_MillionDigitCycle)->Unit(benchmark::kMillisecond);

// The same answer by GMP's route, the one a denominator beyond a machine word
// takes.
void BM_WriteInGmp_MillionDigitCycle(benchmark::State& state) {
  Write(state, 10, {1, 1000171}, FractionToDigitsInGmp);
}
BENCHMARK(BM_WriteInGmp_MillionDigitCycle)->Unit(benchmark::kMillisecond);

// Baseline: one mpz_get_str of a number with as many digits.
void BM_MpzGetStr_MillionDigits(benchmark::State& state) {
  gmp_randclass random(gmp_randinit_default);
  const mpz_class x = random.get_z_range(Power(10, 1000170));
  std::string digits(1000172, '\0');
  for (auto _ : state) {
    mpz_get_str(digits.data(), 10, x.get_mpz_t());
    benchmark::DoNotOptimize(digits.data());
  }
}
BENCHMARK(BM_MpzGetStr_MillionDigits)->Unit(benchmark::kMillisecond);

// A 1000-digit Den with an answer of about its own length: 1/(3 * 10^999).
void BM_Write_ThousandDigitDen(benchmark::State& state) {
  Write(state, 10, {1, 3 * Power(10, 999)});
}
BENCHMARK(BM_Write_ThousandDigitDen)->Unit(benchmark::kMicrosecond);

void BM_LongDivision_ThousandDigitDen(benchmark::State& state) {
  const Fraction f{1, 3 * Power(10, 999)};
  for (auto _ : state) benchmark::DoNotOptimize(LongDivisionDigits(10, f));
}
BENCHMARK(BM_LongDivision_ThousandDigitDen)->Unit(benchmark::kMicrosecond);

// A 5000-digit recurring entry, read and written back in base 10.
void BM_Entry5000Recurring(benchmark::State& state) {
  const std::string text = Entry(5000).substr(2500);  // from the mark on
  Fraction f;
  std::size_t stop = 0;
  std::string digits;
  for (auto _ : state) {
    DigitsToFraction(10, text, f, stop);
    FractionToDigits(10, f, digits);
    benchmark::DoNotOptimize(digits.data());
  }
  state.counters["digits"] = static_cast<double>(digits.size());
}
BENCHMARK(BM_Entry5000Recurring)->Unit(benchmark::kMicrosecond);

void BM_LongDivision_Entry5000Recurring(benchmark::State& state) {
  const std::string text = Entry(5000).substr(2500);  // from the mark on
  Fraction f;
  std::size_t stop = 0;
  for (auto _ : state) {
    DigitsToFraction(10, text, f, stop);
    benchmark::DoNotOptimize(LongDivisionDigits(10, f));
  }
}
BENCHMARK(BM_LongDivision_Entry5000Recurring)->Unit(benchmark::kMicrosecond);

// The entry '00000000000000000001 in base 10 answered in base 2 recurs with
// 3,748,806,900 digits: refused.
void BM_Refuse_OverLimit(benchmark::State& state) {
  Write(state, 2, {1, Power(10, 20) - 1});
}
BENCHMARK(BM_Refuse_OverLimit)->Unit(benchmark::kMicrosecond);

// A 100,000-digit entry in base 10 answered in base 3: its denominator holds
// 2^k 5^k, which alone proves the answer too long.
void BM_Refuse_HundredThousandDigitEntry(benchmark::State& state) {
  std::string text = Entry(100000);
  std::erase(text, '\'');
  Fraction f;
  std::size_t stop = 0;
  DigitsToFraction(10, text + "7", f, stop);
  Write(state, 3, f);
}
BENCHMARK(BM_Refuse_HundredThousandDigitEntry)->Unit(benchmark::kMicrosecond);

// The steps of the order search on a modulus of state.range(0) limbs, priced
// by radix/order.cc: a giant step multiplies two residues and reduces the
// product; a baby step beyond the exact powers multiplies a residue by a
// one-limb number, reduces it and takes its key (one pass over the limbs).
void BM_OrderGiantStep(benchmark::State& state) {
  gmp_randclass random(gmp_randinit_default);
  const auto bits = static_cast<mp_bitcnt_t>(state.range(0) * GMP_NUMB_BITS);
  const mpz_class b = random.get_z_bits(bits) | 1;
  mpz_class y = random.get_z_bits(bits) % b;
  const mpz_class step = random.get_z_bits(bits) % b;
  for (auto _ : state) {
    y *= step;
    mpz_tdiv_r(y.get_mpz_t(), y.get_mpz_t(), b.get_mpz_t());
  }
  benchmark::DoNotOptimize(y.get_mpz_t());
}
BENCHMARK(BM_OrderGiantStep)
    ->RangeMultiplier(4)
    ->Range(64, 65536)
    ->Unit(benchmark::kMicrosecond);

void BM_OrderBabyStep(benchmark::State& state) {
  gmp_randclass random(gmp_randinit_default);
  const auto bits = static_cast<mp_bitcnt_t>(state.range(0) * GMP_NUMB_BITS);
  const mpz_class b = random.get_z_bits(bits) | 1;
  mpz_class x = random.get_z_bits(bits) % b;
  mp_limb_t key = 0;
  for (auto _ : state) {
    x *= 36;
    mpz_tdiv_r(x.get_mpz_t(), x.get_mpz_t(), b.get_mpz_t());
    key ^= mpn_mod_1(mpz_limbs_read(x.get_mpz_t()),
                     static_cast<mp_size_t>(mpz_size(x.get_mpz_t())),
                     0x3FFF'FFFF'FFFF'D6BB);
  }
  benchmark::DoNotOptimize(key);
}
BENCHMARK(BM_OrderBabyStep)
    ->RangeMultiplier(4)
    ->Range(64, 65536)
    ->Unit(benchmark::kMicrosecond);

// Typical entries: short fractions with short cycles, in mixed bases.
std::vector<std::pair<int, Fraction>> TypicalFractions() {
  std::mt19937 random(5);
  std::vector<std::pair<int, Fraction>> fractions;
  while (fractions.size() < 1000) {
    const int n = 2 + static_cast<int>(random() % 35);
    const unsigned long den = 2 + random() % 400;
    mpz_class num = random() % den;
    mpz_class g;
    mpz_gcd_ui(g.get_mpz_t(), num.get_mpz_t(), den);
    fractions.push_back({n, {num / g, mpz_class(den) / g}});
  }
  return fractions;
}

void BM_Write_Typical(benchmark::State& state) {
  const auto fractions = TypicalFractions();
  std::string text;
  for (auto _ : state) {
    for (const auto& [n, f] : fractions) FractionToDigits(n, f, text);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Write_Typical)->Unit(benchmark::kMicrosecond);

void BM_LongDivision_Typical(benchmark::State& state) {
  const auto fractions = TypicalFractions();
  for (auto _ : state) {
    for (const auto& [n, f] : fractions) {
      benchmark::DoNotOptimize(LongDivisionDigits(n, f));
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_LongDivision_Typical)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace numerica

BENCHMARK_MAIN();
