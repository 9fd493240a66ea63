#include "dialogue/command_line.h"

#include <unistd.h>

#include <string>
#include <string_view>

#include "dialogue/console.h"
#include "dialogue/dialogue.h"
#include "dialogue/texts.h"

namespace numerica {
namespace {

void Put(std::FILE* file, std::string_view text) { WriteText(file, text); }

// --help and --version: a failed write still fails the command.
int Finish(std::FILE* out) { return std::fflush(out) == 0 ? 0 : 1; }

}  // namespace

int RunProgram(int argc, const char* const* argv, std::FILE* in, std::FILE* out,
               std::FILE* err) {
  if (argc > 1) {
    const std::string_view argument = argv[1];
    if (argc == 2 && argument == "--help") {
      for (std::string_view line : texts::kUsage) {
        Put(out, line);
        Put(out, texts::kLineEnd);
      }
      return Finish(out);
    }
    if (argc == 2 && argument == "--version") {
      Put(out, texts::kVersion);
      Put(out, NUMERICA_VERSION);
      Put(out, texts::kLineEnd);
      return Finish(out);
    }
    const std::string_view unknown =
        argument == "--help" || argument == "--version" ? argv[2] : argument;
    Put(err, texts::kUnknownArgument);
    Put(err, ShowSafely(unknown));
    Put(err, texts::kUnknownArgumentEnd);
    Put(err, texts::kLineEnd);
    return 2;
  }
  Console* console = OpenConsole(in, out);
  const bool terminal = isatty(fileno(out)) != 0;
  const int status = RunDialogue(in, out, err, terminal, console);
  CloseConsole(console);
  return status;
}

}  // namespace numerica
