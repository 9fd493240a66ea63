#include "radix/writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <numeric>

#include "radix/digits.h"
#include "radix/order.h"
#include "radix/primes.h"
#include "radix/radix_text.h"
#include "radix/word.h"

namespace numerica {
namespace {

// Why no long division in general: for a reduced Num/Den (Num > 0), write
// Den = A * B where A holds exactly the primes that divide n. The
// non-recurring part is the smallest s with A | n^s, and the recurring part
// is the multiplicative order t of n modulo B. Then the s digits are
// floor(Num n^s / Den), and with r = Num n^s mod Den the t recurring digits
// are r (n^t - 1) / Den. Both come out of GMP's radix conversion in one go,
// and nothing is sized by Den.
//
// A word-sized Den is the exception: once s and t are known, long division
// in machine words gives each digit for a multiplication or two, with no
// number allocated, and beats GMP's conversion at any length.

// Zero and one have no expansion to work out. Returns whether f was one of
// them and so written.
bool WriteZeroOrOne(int n, const Fraction& f, std::string& text) {
  if (f.Num == f.Den) {
    text.push_back(kRecurringMark);
    text.push_back(kDigitChars[static_cast<std::size_t>(n - 1)]);
    return true;
  }
  if (f.Num == 0) {
    text.push_back('0');
    return true;
  }
  return false;
}

// Writes `count` digits of r / divisor in base n, from `out` on, and leaves
// the remainder in r; r < divisor.d.
char* LongDivision(char* out, std::uint64_t count, int n,
                   const WordDivisor& divisor, std::uint64_t& r) {
  const auto base = static_cast<std::uint64_t>(n);
  for (std::uint64_t i = 0; i < count; ++i) {
    *out++ = kDigitChars[DivideWord(r * base, divisor, r)];
  }
  return out;
}

// Long division finds a short cycle by itself: the remainder after the s
// non-recurring digits comes back after exactly t more (Den / gcd(r, Den) is
// B). Up to this many digits that is the order search; a longer cycle, or
// one past the limit, is left to the order search proper, whose cost grows
// only with the square root of the limit.
constexpr std::uint64_t kCycleSearchDigits = 4096;

struct CycleSearch {
  std::uint64_t written;
  bool closed;  // the remainder came back after the `written` digits
};

// Writes the digits of r / divisor.d in base n from `out` on until the
// remainder r comes back, at most `count` of them.
CycleSearch SearchCycle(int n, const WordDivisor& divisor, std::uint64_t& r,
                        char* out, std::uint64_t count) {
  const std::uint64_t start = r;
  const auto base = static_cast<std::uint64_t>(n);
  std::uint64_t i = 0;
  // Two digits a step where r n^2 fits, halving the chain of dependent
  // multiplications. The remainder is seen at even counts only, so a cycle
  // of odd length t first shows at 2t; the digits then repeat after t.
  if (divisor.d <= std::numeric_limits<std::uint64_t>::max() / (base * base)) {
    const std::uint64_t square = base * base;
    const std::uint64_t inverse = ((std::uint64_t{1} << 32) + base - 1) / base;
    while (i + 2 <= count) {
      const std::uint64_t pair = DivideWord(r * square, divisor, r);
      const std::uint64_t high = (pair * inverse) >> 32;  // exact: pair < n^2
      out[i++] = kDigitChars[high];
      out[i++] = kDigitChars[pair - high * base];
      if (r == start) {
        const std::uint64_t half = i / 2;
        return {std::memcmp(out, out + half, half) == 0 ? half : i, true};
      }
    }
  }
  while (i < count) {
    out[i++] = kDigitChars[DivideWord(r * base, divisor, r)];
    if (r == start) return {i, true};
  }
  return {i, false};
}

// Num/Den with 0 < Num < Den < kWordLimit.
bool WordExpansion(int n, std::uint64_t num, std::uint64_t den,
                   std::string& text) {
  std::uint64_t rest = den;
  const std::uint64_t s = WordRemoveBasePrimes(n, rest);
  if (s > kMaxExpansionDigits) return false;
  const WordDivisor divisor = MakeWordDivisor(den);
  std::uint64_t r = num;
  text.resize(s);
  LongDivision(text.data(), s, n, divisor, r);
  if (rest == 1) return true;

  text += kRecurringMark;
  const std::uint64_t limit = kMaxExpansionDigits - s;
  std::array<char, kCycleSearchDigits> cycle;
  const CycleSearch search = SearchCycle(n, divisor, r, cycle.data(),
                                         std::min(kCycleSearchDigits, limit));
  if (search.closed) {
    text.append(cycle.data(), search.written);
    return true;
  }
  const std::uint64_t t = WordMultiplicativeOrder(n, rest, limit);
  if (t == 0) {
    text.clear();
    return false;
  }
  // An odd cycle longer than half the search may have passed unseen.
  text.append(cycle.data(), std::min(t, search.written));
  if (t > search.written) {
    const std::size_t written = text.size();
    text.resize(written + (t - search.written));
    LongDivision(text.data() + written, t - search.written, n, divisor, r);
  }
  return true;
}

// Appends x (< n^width) in base n, upper-case, padded with zeros to `width`;
// a large x on every core.
void AppendDigits(std::string& text, const mpz_class& x, int n,
                  std::uint64_t width) {
  const std::size_t start = text.size();
  text.resize(start + width);
  PaddedDigits(text.data() + start, x, n, width);
}

// A multiple of the order of n modulo B, the part of Den without n's primes,
// from what the reader knew of Den; 0 if it tells none. When m = r^a and
// n = r^c for one r, B is coprime to m and divides m^p - 1, so
// n^(p a / gcd(a, c)) = m^(p c / gcd(a, c)) = 1 modulo B. The same base is
// the case r = m = n.
std::uint64_t OrderMultiple(int n, const Fraction& f) {
  const int m = f.Base;
  if (m < kMinBase || f.Period == 0) return 0;
  for (int r = kMinBase; r <= std::min(m, n); ++r) {
    std::uint64_t a = 0;
    std::uint64_t c = 0;
    int x = m;
    for (; x % r == 0; x /= r) ++a;
    int y = n;
    for (; y % r == 0; y /= r) ++c;
    if (x != 1 || y != 1) continue;
    const std::uint64_t factor = a / std::gcd(a, c);
    if (f.Period > std::numeric_limits<std::uint64_t>::max() / factor) return 0;
    return f.Period * factor;
  }
  return 0;
}

// f other than zero and one. With Den = A B as above and C = n^s / A:
// Num n^s / Den = Num C / B, so the s digits are floor(Num C / B), and with
// r = Num C mod B the t recurring ones are r (n^t - 1) / B. Neither needs
// n^s or a division by the whole of Den; a finite expansion, none at all.
bool GmpExpansion(int n, const Fraction& f, Route route, std::string& text) {
  mpz_class rest = f.Den;
  mpz_class cofactor;
  const std::uint64_t s = RemoveBasePrimes(n, rest, &cofactor);
  if (s > kMaxExpansionDigits) return false;
  std::uint64_t t = 0;
  if (rest != 1) {
    const std::uint64_t limit = kMaxExpansionDigits - s;
    if (route == Route::kGmpOnly) {
      t = MultiplicativeOrder(n, rest, limit);  // no word route, no hint
    } else if (FitsWord(rest)) {
      t = WordMultiplicativeOrder(n, WordValue(rest), limit);
    } else {
      t = MultiplicativeOrder(n, rest, limit, OrderMultiple(n, f));
    }
    if (t == 0) return false;
  }

  text.reserve(s + t + 3);  // the digits, the mark and AppendDigits' slack
  mpz_class head = f.Num * cofactor;
  mpz_class remainder;
  if (t > 0) {
    mpz_fdiv_qr(head.get_mpz_t(), remainder.get_mpz_t(), head.get_mpz_t(),
                rest.get_mpz_t());
  }
  AppendDigits(text, head, n, s);
  if (t > 0) {
    text += kRecurringMark;
    mpz_class cycle = remainder * (Power(static_cast<unsigned long>(n),
                                         static_cast<unsigned long>(t)) -
                                   1);
    mpz_divexact(cycle.get_mpz_t(), cycle.get_mpz_t(), rest.get_mpz_t());
    AppendDigits(text, cycle, n, t);
  }
  return true;
}

}  // namespace

bool FractionToDigits(int n, const Fraction& f, std::string& text) {
  text.clear();
  if (WriteZeroOrOne(n, f, text)) return true;
  if (FitsWord(f.Den)) {
    return WordExpansion(n, WordValue(f.Num), WordValue(f.Den), text);
  }
  return GmpExpansion(n, f, Route::kFastest, text);
}

bool FractionToDigitsInGmp(int n, const Fraction& f, std::string& text) {
  text.clear();
  return WriteZeroOrOne(n, f, text) ||
         GmpExpansion(n, f, Route::kGmpOnly, text);
}

}  // namespace numerica
