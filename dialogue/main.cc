/*
 * Starts the program. After the standard streams are prepared, ServeWork gets the arguments first,
 * and a status from it ends the run; otherwise RunProgram runs on stdin, stdout and stderr. On
 * Windows, the UTF-16 arguments are converted to the console's bytes first.
 */
#include <cstdio>
#include <optional>

#include "console/console.h"
#include "console/work.h"
#include "dialogue/answer.h"
#include "dialogue/command_line.h"

#ifdef _WIN32
#include <cstddef>
#include <string>
#include <vector>

#include "console/console_windows.h"

// Windows hands the arguments over as typed, in UTF-16 (the program is
// linked with -municode); they reach the program in its own bytes.
int wmain(int argc, wchar_t** argv) {
  numerica::PrepareStandardStreams();
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) {
    arguments.push_back(numerica::ToConsoleBytes(argv[i]));
  }
  // The pointers are taken only after every string is in `arguments`, and that vector lives until
  // return, so each c_str() stays valid through both calls.
  std::vector<const char*> pointers;
  pointers.reserve(arguments.size());
  for (const std::string& argument : arguments) {
    pointers.push_back(argument.c_str());
  }
  // An empty optional means ServeWork did not handle the run.
  if (const std::optional<int> status =
          numerica::ServeWork(argc, pointers.data(), numerica::AnswerRequest)) {
    return *status;
  }
  return numerica::RunProgram(argc, pointers.data(), stdin, stdout, stderr);
}
#else
int main(int argc, char** argv) {
  numerica::PrepareStandardStreams();
  if (const std::optional<int> status =
          numerica::ServeWork(argc, argv, numerica::AnswerRequest)) {
    return *status;
  }
  return numerica::RunProgram(argc, argv, stdin, stdout, stderr);
}
#endif
