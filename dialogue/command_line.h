// The program as the shell starts it: its arguments, then the dialogue.
#ifndef NUMERICA_DIALOGUE_COMMAND_LINE_H_
#define NUMERICA_DIALOGUE_COMMAND_LINE_H_

#include <cstdio>

namespace numerica {

// With no operand, runs the dialogue on `in` and `out`, reading through the
// person's console when `in` is one (see OpenConsole). `argv` is in the
// build's bytes, as typed (see main.cc). Options stand before the operands
// and alone: `--help` writes the usage and `--version` the version to `out`.
// `--` ends the options; after it, or after the first operand, every
// argument is an operand.
//
// `M N ENTRY...` answers each entry as the dialogue does, in order, for the
// bases M and N (2..36, each read as the base question reads a line that
// holds it alone): the fraction line and the answer line on `out`, nothing
// else. `M N` alone answers the lines of `in` the same way until its end;
// LF, CR LF and CR each end a line in every build. An entry is what the
// dialogue reads after its "0." prompt, or the same with a leading "0.",
// with blanks and tabs around it skipped; an empty entry is skipped. A
// rejected entry gets the dialogue's diagnostic on `err`, after where it
// stood (see texts::kWhere): the line of `in`, or the argument's index in
// `argv`, whose rejected character is named as typed. The other entries are
// still answered.
//
// Returns the exit status: 0 when all went well (the dialogue's status for
// the dialogue); 1 after a rejected entry, or after a failure to write
// `out` or to read `in`, which is then reported as one line on `err`; 2
// after a line on `err` for an option the program lacks, an argument beside
// an option, a base that is no integer or outside 2..36, or a missing second
// base, with nothing on `out`.
int RunProgram(int argc, const char* const* argv, std::FILE* in, std::FILE* out,
               std::FILE* err);

}  // namespace numerica

#endif  // NUMERICA_DIALOGUE_COMMAND_LINE_H_
