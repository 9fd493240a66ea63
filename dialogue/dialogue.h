// The question-and-answer loop: the title, the base question, and the
// answers to every entry.
#ifndef NUMERICA_DIALOGUE_DIALOGUE_H_
#define NUMERICA_DIALOGUE_DIALOGUE_H_

#include <cstdio>
#include <string>
#include <string_view>

#include "console/console.h"

namespace numerica {

// Runs the dialogue on `in` and `out` until a base outside 2..36 is given or
// input ends at the base question. With `flush_prompts` (for a terminal)
// every prompt is sent out before the program waits for input; otherwise
// output is sent out in large blocks and at the end. With a `console`, lines
// are read from it and written to it instead, and the run ends at a line
// start.
//
// Returns the exit status: 0 at the normal end; 1 after a failure to write
// `out` or to read `in`, which is then reported as one line on `err`.
int RunDialogue(std::FILE* in, std::FILE* out, std::FILE* err,
                bool flush_prompts, Console* console = nullptr);

// The UTF-8 character that begins at text[pos], if the text holds one there
// complete and well-formed; else that byte alone.
std::string_view Utf8CharAt(std::string_view text, std::size_t pos);

// `text`, a rejected character or base token, as it is safe to show on a
// terminal: a C0 control byte or DEL in caret notation (^[ for ESC, ^? for
// DEL) and, in the UTF-8 build, a C1 control character or a byte that begins
// no well-formed character as <XX> per byte. Everything else as it is.
std::string ShowSafely(std::string_view text);

}  // namespace numerica

#endif  // NUMERICA_DIALOGUE_DIALOGUE_H_
