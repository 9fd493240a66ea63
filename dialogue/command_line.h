// The program as the shell starts it: its arguments, then the dialogue.
#ifndef NUMERICA_DIALOGUE_COMMAND_LINE_H_
#define NUMERICA_DIALOGUE_COMMAND_LINE_H_

#include <cstdio>

namespace numerica {

// With no argument, runs the dialogue on `in` and `out`, reading through the
// person's console when `in` is one (see OpenConsole). `argv` is in the
// build's bytes, as typed (see main.cc). `--help` writes the usage and
// `--version` the version to `out`.
//
// `M N ENTRY...` answers each entry as the dialogue does, in order, for the
// bases M and N (2..36, written as at the base question): the fraction line
// and the answer line on `out`, nothing else. `M N` alone answers the lines
// of `in` the same way, read by the dialogue's rules, until its end. An
// entry is what the dialogue reads after its "0." prompt, or the same with
// a leading "0."; an empty entry is skipped. A rejected entry gets the
// dialogue's diagnostic on `err`, the rejected character named as typed
// when it is an argument, and the others are still answered.
//
// Returns the exit status: 0 when all went well (the dialogue's status for
// the dialogue); 1 after a rejected entry, or after a failure to write
// `out` or to read `in`, which is then reported as one line on `err`; 2
// after a line on `err` for an argument that is no option, or a base that
// is no integer or outside 2..36, with nothing on `out`.
int RunProgram(int argc, const char* const* argv, std::FILE* in, std::FILE* out,
               std::FILE* err);

}  // namespace numerica

#endif  // NUMERICA_DIALOGUE_COMMAND_LINE_H_
