// The program as the shell starts it: its arguments, then the dialogue.
#ifndef NUMERICA_DIALOGUE_COMMAND_LINE_H_
#define NUMERICA_DIALOGUE_COMMAND_LINE_H_

#include <cstdio>

namespace numerica {

// With no argument, runs the dialogue on `in` and `out`, reading through the
// person's console when `in` is one (see OpenConsole). `argv` is in the
// build's bytes, as typed (see main.cc). `--help` writes the usage and
// `--version` the version to `out`. Returns the exit status: the dialogue's,
// 0 after --help or --version, and 2 after a line on `err` for any other
// argument.
int RunProgram(int argc, const char* const* argv, std::FILE* in, std::FILE* out,
               std::FILE* err);

}  // namespace numerica

#endif  // NUMERICA_DIALOGUE_COMMAND_LINE_H_
