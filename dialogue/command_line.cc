#include "dialogue/command_line.h"

#include <string>
#include <string_view>

#include "console/console.h"
#include "console/show.h"
#include "dialogue/dialogue.h"
#include "dialogue/texts.h"

namespace numerica {
namespace {

// --help and --version: a failed write still fails the command.
int Finish(std::FILE* out) { return std::fflush(out) == 0 ? 0 : 1; }

}  // namespace

int RunProgram(int argc, const char* const* argv, std::FILE* in, std::FILE* out,
               std::FILE* err) {
  if (argc > 1) {
    const std::string_view argument = argv[1];
    if (argc == 2 && argument == "--help") {
      for (std::string_view line : texts::kUsage) {
        WriteText(out, line);
        WriteText(out, texts::kLineEnd);
      }
      return Finish(out);
    }
    if (argc == 2 && argument == "--version") {
      WriteText(out, texts::kVersion);
      WriteText(out, NUMERICA_VERSION);
      WriteText(out, texts::kLineEnd);
      return Finish(out);
    }
    const std::string_view unknown =
        argument == "--help" || argument == "--version" ? argv[2] : argument;
    WriteText(err, texts::kUnknownArgument);
    WriteTyped(err, ShowSafely(unknown));
    WriteText(err, texts::kUnknownArgumentEnd);
    WriteText(err, texts::kLineEnd);
    return 2;
  }
  Console* console = OpenConsole(in, out);
  const int status = RunDialogue(in, out, err, IsTerminal(out), console);
  CloseConsole(console);
  return status;
}

}  // namespace numerica
