// The program run in memory, as the dialogue and command-line fuzzers drive
// it.
#ifndef NUMERICA_FUZZ_PROGRAM_H_
#define NUMERICA_FUZZ_PROGRAM_H_

#include <string>
#include <string_view>
#include <vector>

namespace numerica {

// What a run of the program wrote, and its status.
struct Run {
  std::string out;
  std::string err;
  int status = 0;
};

// RunProgram with `argv` (the program's name first) and `input` on stdin,
// writing into `run`, whose strings are emptied first and keep what they
// have allocated. Under the sanitizers allocations cost more than a short
// input's work: the three streams are made once, and a caller that keeps
// its Run from input to input does not grow its strings again.
void RunWith(const std::vector<std::string>& argv, std::string_view input,
             Run& run);

}  // namespace numerica

#endif  // NUMERICA_FUZZ_PROGRAM_H_
