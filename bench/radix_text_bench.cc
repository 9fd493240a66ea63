// Figures for the radix text on worker threads, each beside GMP's
// single-threaded mpz_get_str of the same number in the same run.
//
//   numerica_radix_text_bench [benchmark flags]
//   numerica_radix_text_bench --peak gmp|split DIGITS BASE [THREADS]
//
// The second form converts one number once and prints the process's peak
// memory, so that GMP's and the split's peaks come from processes alike.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "radix/radix_text.h"

namespace numerica {
namespace {

// A random number of `digits` digits in base n, its top digit not zero.
mpz_class Number(long digits, int n) {
  gmp_randclass random(gmp_randinit_default);
  random.seed(19);
  mpz_class low;
  mpz_ui_pow_ui(low.get_mpz_t(), static_cast<unsigned long>(n),
                static_cast<unsigned long>(digits - 1));
  return low + random.get_z_range(low * (n - 1));
}

std::size_t GmpText(char* out, const mpz_class& x, int n) {
  mpz_get_str(out, -n, x.get_mpz_t());
  return std::strlen(out);
}

// Threads 0: the hardware's own split, as the program makes it.
std::size_t SplitText(char* out, const mpz_class& x, int n, unsigned threads) {
  if (threads == 0) return IntegerText(out, x, n);
  return IntegerText(out, x, n, {.pieces = threads, .min_bits = 0});
}

double Min(const std::vector<double>& v) {
  return *std::min_element(v.begin(), v.end());
}

// Arguments: digits, base.
void BM_Gmp(benchmark::State& state) {
  const int n = static_cast<int>(state.range(1));
  const mpz_class x = Number(state.range(0), n);
  std::string text(mpz_sizeinbase(x.get_mpz_t(), n) + 2, '\0');
  for (auto _ : state) benchmark::DoNotOptimize(GmpText(text.data(), x, n));
}

// Arguments: digits, base, threads.
void BM_Split(benchmark::State& state) {
  const int n = static_cast<int>(state.range(1));
  const mpz_class x = Number(state.range(0), n);
  const auto threads = static_cast<unsigned>(state.range(2));
  std::string text(mpz_sizeinbase(x.get_mpz_t(), n) + 2, '\0');
  for (auto _ : state) {
    benchmark::DoNotOptimize(SplitText(text.data(), x, n, threads));
  }
}

// The answer's digits below the threshold, padded as the writer pads them:
// through a buffer of their own, as mpz_get_str's NUL needs.
void BM_Padded(benchmark::State& state) {
  const int n = static_cast<int>(state.range(1));
  const mpz_class x = Number(state.range(0), n);
  std::string text(static_cast<std::size_t>(state.range(0)) + 3, '\0');
  for (auto _ : state) {
    PaddedDigits(text.data(), x, n, text.size() - 1);
    benchmark::DoNotOptimize(text.data());
  }
}

// The same as the writer did it before: in place, then moved.
void BM_PaddedInPlace(benchmark::State& state) {
  const int n = static_cast<int>(state.range(1));
  const mpz_class x = Number(state.range(0), n);
  std::string text(static_cast<std::size_t>(state.range(0)) + 3, '\0');
  for (auto _ : state) {
    const std::size_t width = text.size() - 1;
    // It sized its text by mpz_sizeinbase.
    benchmark::DoNotOptimize(mpz_sizeinbase(x.get_mpz_t(), n));
    const std::size_t length = GmpText(text.data(), x, n);
    std::memmove(text.data() + (width - length), text.data(), length);
    std::fill_n(text.data(), width - length, '0');
    benchmark::DoNotOptimize(text.data());
  }
}

void Sizes(benchmark::internal::Benchmark* b, bool threads) {
  const std::vector<long> digits = {100'000, 300'000, 1'000'000, 3'000'000,
                                    10'000'000};
  for (const long d : digits) {
    for (const long n : {10, 36}) {
      if (!threads) {
        b->Args({d, n});
        continue;
      }
      for (const long t : {0, 4, 8}) b->Args({d, n, t});
    }
  }
}

// Around the threshold, in bases of few and many bits a digit.
void Threshold(benchmark::internal::Benchmark* b, bool threads) {
  for (const int n : {3, 7, 10, 36}) {
    for (const long bits : {1'000'000, 1'500'000, 2'000'000, 3'000'000}) {
      const long d = std::lround(static_cast<double>(bits) / std::log2(n));
      if (threads) {
        b->Args({d, n, 8});
      } else {
        b->Args({d, n});
      }
    }
  }
}

// Below the threshold, on the hardware's split (threads 0): GMP alone.
void Below(benchmark::internal::Benchmark* b) {
  for (const long d : {10, 1'000, 100'000, 440'000}) b->Args({d, 10, 0});
}

// Milliseconds of wall time, with the min beside the usual aggregates.
void Figures(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime()
      ->UseRealTime()
      ->ComputeStatistics("min", Min);
}

void GmpSizes(benchmark::internal::Benchmark* b) { Sizes(b, false); }
void SplitSizes(benchmark::internal::Benchmark* b) { Sizes(b, true); }
void GmpThreshold(benchmark::internal::Benchmark* b) { Threshold(b, false); }
void SplitThreshold(benchmark::internal::Benchmark* b) { Threshold(b, true); }

BENCHMARK(BM_Gmp)->Apply(GmpSizes)->Apply(Figures);
BENCHMARK(BM_Split)->Apply(SplitSizes)->Apply(Figures);
BENCHMARK(BM_Gmp)
    ->Name("BM_GmpNearThreshold")
    ->Apply(GmpThreshold)
    ->Apply(Figures);
BENCHMARK(BM_Split)
    ->Name("BM_SplitNearThreshold")
    ->Apply(SplitThreshold)
    ->Apply(Figures);
BENCHMARK(BM_Gmp)->Name("BM_GmpBelowThreshold")->Apply(Below)->Apply(Figures);
BENCHMARK(BM_Split)
    ->Name("BM_SplitBelowThreshold")
    ->Apply(Below)
    ->Apply(Figures);
BENCHMARK(BM_Padded)->Apply(Below)->Apply(Figures);
BENCHMARK(BM_PaddedInPlace)->Apply(Below)->Apply(Figures);

// One conversion, then the peak resident memory in kilobytes.
int Peak(char** argv) {
  const bool gmp = std::strcmp(argv[0], "gmp") == 0;
  const int n = std::atoi(argv[2]);
  const mpz_class x = Number(std::atol(argv[1]), n);
  const unsigned threads =
      argv[3] != nullptr ? static_cast<unsigned>(std::atoi(argv[3])) : 0;
  std::string text(mpz_sizeinbase(x.get_mpz_t(), n) + 2, '\0');
  const std::size_t length =
      gmp ? GmpText(text.data(), x, n) : SplitText(text.data(), x, n, threads);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%s %zu digits: peak %ld KB\n", argv[0], length, usage.ru_maxrss);
  return 0;
}

}  // namespace
}  // namespace numerica

int main(int argc, char** argv) {
  if (argc >= 5 && std::strcmp(argv[1], "--peak") == 0) {
    return numerica::Peak(argv + 2);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
