// The question-and-answer loop: the title, the base question, and the
// answers to every entry.
#ifndef NUMERICA_DIALOGUE_DIALOGUE_H_
#define NUMERICA_DIALOGUE_DIALOGUE_H_

#include <cstdio>

#include "console/console.h"

namespace numerica {

// Runs the dialogue on `in` and `out` until a base outside 2..36 is given or
// input ends at the base question. With `terminal` (`out` is a terminal or
// console) every prompt is sent out before the program waits for input and
// the run ends at a line start; otherwise output is sent out in large blocks
// and at the end, unless `in` is a terminal, where a person types and
// watches the answers whatever `out` is: then every prompt and answer is
// sent out before the next line is read, and Enter (LF) ends a line in
// either build. With a `console`, lines are read from it and written through
// it instead.
//
// Returns the exit status: 0 at the normal end; 1 after a failure to write
// `out` or to read `in`, which is then reported as one line on `err`.
int RunDialogue(std::FILE* in, std::FILE* out, std::FILE* err, bool terminal,
                Console* console = nullptr);

}  // namespace numerica

#endif  // NUMERICA_DIALOGUE_DIALOGUE_H_
