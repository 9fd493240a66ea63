#include "dialogue/command_line.h"

#include <string>
#include <string_view>

#include "console/console.h"
#include "console/show.h"
#include "dialogue/answer.h"
#include "dialogue/dialogue.h"
#include "dialogue/texts.h"

namespace numerica {
namespace {

// --help and --version: a failed write still fails the command.
int Finish(std::FILE* out, const std::string& failure) {
  return std::fflush(out) == 0 && failure.empty() ? 0 : 1;
}

// The child process of RunWork on Windows: the request on `in`, the answer
// on `out`.
int AnswerWork(std::FILE* in, std::FILE* out) {
  std::string request;
  char block[1 << 16];
  for (std::size_t got = 0;
       (got = std::fread(block, 1, sizeof block, in)) > 0;) {
    request.append(block, got);
  }
  AnswerRequest(request, out);
  return std::fflush(out) == 0 ? 0 : 1;
}

}  // namespace

int RunProgram(int argc, const char* const* argv, std::FILE* in, std::FILE* out,
               std::FILE* err) {
  std::string failure;
  if (argc > 1) {
    const std::string_view argument = argv[1];
    if (argc == 2 && argument == kWorkArgument) return AnswerWork(in, out);
    // /? is the first thing a Windows user tries.
    if (argc == 2 && (argument == "--help" || argument == "/?")) {
      for (std::string_view line : texts::kUsage) {
        (void)WriteText(out, line, failure);
        (void)WriteText(out, texts::kLineEnd, failure);
      }
      return Finish(out, failure);
    }
    if (argc == 2 && argument == "--version") {
      (void)WriteText(out, texts::kVersion, failure);
      (void)WriteText(out, NUMERICA_VERSION, failure);
      (void)WriteText(out, texts::kLineEnd, failure);
      return Finish(out, failure);
    }
    const std::string_view unknown =
        argument == "--help" || argument == "--version" ? argv[2] : argument;
    (void)WriteText(err, texts::kUnknownArgument, failure);
    (void)WriteTyped(err, ShowSafely(unknown), failure);
    (void)WriteText(err, texts::kUnknownArgumentEnd, failure);
    (void)WriteText(err, texts::kLineEnd, failure);
    return 2;
  }
  Console* console = OpenConsole(in, out);
  const int status = RunDialogue(in, out, err, IsTerminal(out), console);
  CloseConsole(console);
  return status;
}

}  // namespace numerica
