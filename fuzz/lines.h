// Reading the lines the program wrote, as the dialogue and command-line
// fuzzers check them: a failed check ends the run as a crash, which
// libFuzzer keeps as a finding. Each Take consumes from the front of `out`.
#ifndef NUMERICA_FUZZ_LINES_H_
#define NUMERICA_FUZZ_LINES_H_

#include <string_view>

namespace numerica {

// Writes `why` and the start of `rest` to stderr, and aborts.
[[noreturn]] void Fail(std::string_view why, std::string_view rest);

// Whether `out` begins with `text`, consumed if so.
bool Take(std::string_view& out, std::string_view text);

// Take, or Fail.
void Expect(std::string_view& out, std::string_view text);

// The line up to the line end, consumed with it; Fail at no line end.
std::string_view TakeLine(std::string_view& out);

// A base from 2 to 36 at the front of `out`, written in decimal, or Fail.
int TakeBase(std::string_view& out);

// A fraction line and the answer line after it: the fraction reduced and
// between 0 and 1, the answer's digits worth it (or the line saying the
// expansion is too long), or Fail.
void CheckAnswer(std::string_view& out);

// A rejected character or token as shown: nothing that can move a
// terminal's cursor or change its state, no control byte and only
// well-formed UTF-8 (in the UTF-8 build), or Fail.
void CheckShown(std::string_view shown);

}  // namespace numerica

#endif  // NUMERICA_FUZZ_LINES_H_
