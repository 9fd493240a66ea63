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

// RunProgram with `argv` (the program's name first) and `input` on stdin.
// The three streams are made once and reused from run to run: opening them
// anew cost more than a short input's whole work under the sanitizers.
Run RunWith(const std::vector<std::string>& argv, std::string_view input);

}  // namespace numerica

#endif  // NUMERICA_FUZZ_PROGRAM_H_
