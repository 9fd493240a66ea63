// The cost of one answer across the envelope of entries: random recurring
// entries of 10^4 to 10^6 digits in each kind of base pair, and refusals of
// recurring parts of prime length near 10^5 and 10^6, each beside the
// work no program can avoid for it, timed in the same run: reading the
// digits, one gcd, writing Num and Den in decimal and writing an answer of
// the same length in base n, all by GMP alone.
//
// Usage: numerica_envelope [max_digits] [runs] [prime-length]
//   prime-length: only the refusals of recurring parts of prime length
#include <gmpxx.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "radix/digits.h"
#include "radix/reader.h"
#include "radix/writer.h"

namespace numerica {
namespace {

using Clock = std::chrono::steady_clock;

struct Pair {
  const char* kind;
  int m;
  int n;
};

constexpr Pair kPairs[] = {
    {"same base, even", 10, 10}, {"same base, even", 16, 16},
    {"same base, odd", 7, 7},    {"powers of 2", 16, 2},
    {"powers of 2", 2, 16},      {"powers of 2", 4, 8},
    {"powers of 2", 32, 8},      {"powers of 3", 3, 27},
    {"powers of 3", 27, 9},      {"shared primes", 6, 12},
    {"shared primes", 10, 20},   {"unrelated", 10, 2},
    {"unrelated", 10, 3},        {"unrelated", 7, 36},
};

// Recurring parts of prime length p give the small primes of Den nothing to
// show (each prime of m^p - 1 past those of m - 1 is 1 modulo p), so their
// refusals in an unrelated base take every giant step of the order search.
constexpr Pair kPrimeLengthPairs[] = {
    {"prime length", 7, 36}, {"prime length", 18, 12}, {"prime length", 10, 3},
    {"prime length", 2, 10}, {"prime length", 36, 10},
};
constexpr std::size_t kPrimeLengths[] = {100'003, 1'000'003};

std::string RandomDigits(int m, std::size_t length, std::mt19937& random) {
  std::string text(length, '0');
  for (char& c : text) {
    c = kDigitChars[static_cast<std::size_t>(random() %
                                             static_cast<unsigned>(m))];
  }
  return text;
}

std::string Decimal(const mpz_class& x) {
  std::string text(mpz_sizeinbase(x.get_mpz_t(), 10) + 2, '\0');
  mpz_get_str(text.data(), 10, x.get_mpz_t());
  return text;
}

// Keeps the fraction line's conversions from being optimized away.
volatile std::size_t sink = 0;

// What the program does for the entry: read, write the fraction line, write
// the answer. Returns the answer's length, 0 if it is refused.
std::size_t Answer(int m, int n, const std::string& entry) {
  Fraction f;
  std::size_t stop = 0;
  DigitsToFraction(m, entry, f, stop);
  sink = Decimal(f.Num).size() + Decimal(f.Den).size();
  std::string text;
  return FractionToDigits(n, f, text) ? text.size() : 0;
}

// The unavoidable work for the same entry, `answer` digits long in base n.
void Unavoidable(int m, int n, const std::string& digits, std::size_t answer,
                 std::mt19937& random) {
  mpz_class num;
  mpz_set_str(num.get_mpz_t(), digits.c_str(), m);
  mpz_class den;
  mpz_ui_pow_ui(den.get_mpz_t(), static_cast<unsigned long>(m), digits.size());
  den -= 1;
  mpz_class g;
  mpz_gcd(g.get_mpz_t(), num.get_mpz_t(), den.get_mpz_t());
  num /= g;
  den /= g;
  (void)Decimal(num);
  (void)Decimal(den);
  mpz_class out;
  mpz_set_str(out.get_mpz_t(), RandomDigits(n, answer, random).c_str(), n);
  std::string text(answer + 2, '\0');
  mpz_get_str(text.data(), n, out.get_mpz_t());
}

template <typename Work>
double Seconds(Work work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Times the entry of `digits` random recurring digits of the pair, and the
// unavoidable work for it, `runs` times each, and prints the table's row.
void Row(const Pair& pair, std::size_t digits, int runs) {
  std::mt19937 random(static_cast<unsigned>(digits) + pair.m * 37U + pair.n);
  const std::string body = RandomDigits(pair.m, digits, random);
  const std::string entry = "'" + body;
  std::vector<double> ours;
  std::vector<double> base;
  std::size_t answer = 0;
  for (int run = 0; run < runs; ++run) {
    ours.push_back(Seconds([&] { answer = Answer(pair.m, pair.n, entry); }));
    const std::size_t length = answer > 0 ? answer : digits;
    base.push_back(
        Seconds([&] { Unavoidable(pair.m, pair.n, body, length, random); }));
  }
  const double o = *std::min_element(ours.begin(), ours.end());
  const double b = *std::min_element(base.begin(), base.end());
  std::printf("| %d→%d | %s | %zu | %s | %.3f | %.3f | %.2f |\n", pair.m,
              pair.n, pair.kind, digits,
              answer > 0 ? std::to_string(answer).c_str() : "refused", o, b,
              o / b);
  (void)std::fflush(stdout);
}

}  // namespace
}  // namespace numerica

int main(int argc, char** argv) {
  using namespace numerica;
  const std::size_t max_digits =
      argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  const bool all = argc <= 3 || std::string(argv[3]) != "prime-length";
  std::printf(
      "| pair | kind | digits | answer | program (s) | unavoidable (s) | "
      "ratio |\n|---|---|---:|---:|---:|---:|---:|\n");
  for (std::size_t digits = 10'000; all && digits <= max_digits; digits *= 10) {
    for (const Pair& pair : kPairs) Row(pair, digits, runs);
  }
  for (const std::size_t digits : kPrimeLengths) {
    if (digits > max_digits + 3) break;
    for (const Pair& pair : kPrimeLengthPairs) Row(pair, digits, runs);
  }
}
