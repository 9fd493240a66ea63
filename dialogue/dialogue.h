// The question-and-answer loop: the title, the base question, and the
// answers to every entry.
#ifndef NUMERICA_DIALOGUE_DIALOGUE_H_
#define NUMERICA_DIALOGUE_DIALOGUE_H_

#include <cstdio>
#include <string_view>

namespace numerica {

// Runs the dialogue on `in` and `out` until a base outside 2..36 is given or
// input ends at the base question. With `flush_prompts` (for a terminal)
// every prompt is sent out before the program waits for input; otherwise
// `out` is flushed at the end only, as its buffer fills.
//
// Returns the exit status: 0 at the normal end; 1 after a failure to write
// `out` or to read `in`, which is then reported as one line on `err`.
int RunDialogue(std::FILE* in, std::FILE* out, std::FILE* err,
                bool flush_prompts);

// The UTF-8 character that begins at text[pos], if the text holds one there
// complete and well-formed; else that byte alone.
std::string_view Utf8CharAt(std::string_view text, std::size_t pos);

}  // namespace numerica

#endif  // NUMERICA_DIALOGUE_DIALOGUE_H_
