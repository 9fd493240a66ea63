// The answer to one entry: shared by the dialogue,
// the one-shot forms of the command line and the child process that does an
// entry's work where Ctrl-C can stop it.
#ifndef NUMERICA_DIALOGUE_ANSWER_H_
#define NUMERICA_DIALOGUE_ANSWER_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "dialogue/output.h"
#include "radix/fraction.h"

namespace numerica {

// What AnswerEntry reuses from entry to entry, so that a long batch does not
// allocate per entry.
struct AnswerBuffers {
  std::string digits;
  std::string den_text;
  Fraction fraction;
};

// Answers `entry`, digits of base m with an optional recurring mark: the
// fraction line, shown at once, and the answer line in base n (or the line
// that says the expansion is too long) go to `out`. An entry that cannot be
// read gets its diagnostic line on `diagnostics` instead (which may be
// `out`), `where` first, naming the offending character as the person gave
// it when `quoted`, and the function returns false.
bool AnswerEntry(int m, int n, std::string_view entry, bool quoted,
                 std::string_view where, AnswerBuffers& buffers, Output& out,
                 Output& diagnostics);

// The work of one entry as a request in bytes, for a child process: the
// bases, then the entry as typed.
std::string EntryRequest(int m, int n, std::string_view entry);

// Answers the request of EntryRequest (a console's Work): the lines of
// AnswerEntry, diagnostics included, in the build's bytes to `out`. A
// request that is not one writes nothing.
void AnswerRequest(std::string_view request, std::FILE* out);

}  // namespace numerica

#endif  // NUMERICA_DIALOGUE_ANSWER_H_
