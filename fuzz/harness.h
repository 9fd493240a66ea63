// What the radix fuzzers share: a failed property ends the run as a crash,
// which libFuzzer keeps as a finding, and a byte picks a base.
#ifndef NUMERICA_FUZZ_HARNESS_H_
#define NUMERICA_FUZZ_HARNESS_H_

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "radix/digits.h"

namespace numerica {

inline void Check(bool ok, const char* what) {
  if (!ok) {
    (void)std::fprintf(stderr, "%s\n", what);
    std::abort();
  }
}

// Every byte value stands for a base from 2 to 36.
inline int BaseOf(std::uint8_t byte) {
  return kMinBase + byte % (kMaxBase - kMinBase + 1);
}

}  // namespace numerica

#endif  // NUMERICA_FUZZ_HARNESS_H_
