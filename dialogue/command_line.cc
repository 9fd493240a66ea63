#include "dialogue/command_line.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/show.h"
#include "dialogue/answer.h"
#include "dialogue/dialogue.h"
#include "dialogue/input.h"
#include "dialogue/texts.h"
#include "radix/digits.h"

namespace numerica {
namespace {

// What the dialogue's prompt shows before an entry; a shell shows nothing,
// so an entry may bring it along.
constexpr std::string_view kEntryStart = "0.";

// --help and --version: the text is written, or the reason it could not be.
int Finish(std::FILE* out, std::FILE* err, std::string& failure) {
  if (failure.empty() && std::fflush(out) != 0) failure = LastFailure();
  if (failure.empty()) return 0;
  ReportFailure(err, texts::kOutputFailed, failure);
  return 1;
}

int WriteUsage(std::FILE* out, std::FILE* err) {
  std::string failure;
  for (std::string_view line : texts::kUsage) {
    (void)WriteText(out, line, failure);
    (void)WriteText(out, texts::kLineEnd, failure);
  }
  return Finish(out, err, failure);
}

int WriteVersion(std::FILE* out, std::FILE* err) {
  std::string failure;
  (void)WriteText(out, texts::kVersion, failure);
  (void)WriteText(out, NUMERICA_VERSION, failure);
  (void)WriteText(out, texts::kLineEnd, failure);
  return Finish(out, err, failure);
}

// An argument the program cannot take: `text`, the argument as typed and
// where the usage is, on one line; status 2.
int Refuse(std::FILE* err, std::string_view text, std::string_view argument) {
  std::string failure;
  (void)WriteText(err, text, failure);
  // On Windows an argument comes as characters, as if typed.
  (void)WriteQuoted(err, ShowSafely(argument, true), failure);
  (void)WriteText(err, texts::kUnknownArgumentEnd, failure);
  (void)WriteText(err, texts::kLineEnd, failure);
  return 2;
}

bool ParseBase(std::string_view argument, int& base) {
  std::int32_t value = 0;
  if (ParseLoneBaseToken(argument, value) != TokenKind::kInteger ||
      !IsValidBase(value)) {
    return false;
  }
  base = value;
  return true;
}

// A run of the one-shot forms: the answers on one output, the diagnostics
// on the other.
struct OneShot {
  int m = 0;
  int n = 0;
  Output answers;
  Output diagnostics;
  AnswerBuffers buffers;
  std::string where;  // what a diagnostic of the entry begins with
  bool rejected = false;
};

// Names the entry about to be answered: `label` (empty for a line of
// standard input) and its number.
void SetWhere(OneShot& s, std::string_view label, std::uint64_t number) {
  s.where = texts::kWhere;
  s.where += label;
  s.where += std::to_string(number);
  s.where += texts::kWhereEnd;
}

// Blanks and tabs around an entry come with a shell's quoting or a file's
// layout; inside one they are still no digits.
std::string_view Trimmed(std::string_view entry) {
  constexpr std::string_view kBlanks = " \t";
  const std::size_t start = entry.find_first_not_of(kBlanks);
  if (start == std::string_view::npos) return {};
  return entry.substr(start, entry.find_last_not_of(kBlanks) + 1 - start);
}

// Answers one entry; an empty one is no entry.
void Answer(OneShot& s, std::string_view entry, bool quoted) {
  entry = Trimmed(entry);
  if (entry.empty()) return;
  if (entry.starts_with(kEntryStart)) entry.remove_prefix(kEntryStart.size());
  if (AnswerEntry(s.m, s.n, entry, quoted, s.where, s.buffers, s.answers,
                  s.diagnostics)) {
    Show(s.answers);  // the answer line too, before the next entry is read
    return;
  }
  // Into one file or at one terminal, the diagnostic comes where it belongs
  // among the answers.
  s.rejected = true;
  Flush(s.answers);
  Flush(s.diagnostics);
}

// The entries on `in`, one a line. A file may come from any system, so LF
// ends a line in every build, as CR and CR LF do. Returns why reading
// failed, or nothing.
std::string AnswerLines(OneShot& s, std::FILE* in) {
  Input input;
  input.file = in;
  input.lf_ends_line = true;
  std::string line;
  for (std::uint64_t number = 1; s.answers.failure.empty(); ++number) {
    ReadLine(input, line);
    if (line.empty() && input.ended) break;
    SetWhere(s, {}, number);
    Answer(s, line, false);
  }
  return input.failure;
}

// `numerica M N ENTRY...`, or with no entry the entries on `in`: the
// operands from argv[first] on.
int RunOneShot(int argc, const char* const* argv, int first, std::FILE* in,
               std::FILE* out, std::FILE* err) {
  OneShot s;
  if (!ParseBase(argv[first], s.m)) {
    return Refuse(err, texts::kBadBase, argv[first]);
  }
  if (first + 1 == argc) return Refuse(err, texts::kMissingBase, {});
  if (!ParseBase(argv[first + 1], s.n)) {
    return Refuse(err, texts::kBadBase, argv[first + 1]);
  }
  s.answers.file = out;
  s.answers.watched = IsTerminal(out);
  s.diagnostics.file = err;
  s.diagnostics.quotes = true;  // an argument names a character as given
  std::string read_failure;
  if (first + 2 == argc) {
    read_failure = AnswerLines(s, in);
  } else {
    for (int at = first + 2; at < argc && s.answers.failure.empty(); ++at) {
      SetWhere(s, texts::kArgument, static_cast<std::uint64_t>(at));
      Answer(s, argv[at], true);
    }
  }
  Flush(s.answers);
  Flush(s.diagnostics);
  if (!s.answers.failure.empty()) {
    ReportFailure(err, texts::kOutputFailed, s.answers.failure);
    return 1;
  }
  if (!read_failure.empty()) {
    ReportFailure(err, texts::kInputFailed, read_failure);
    return 1;
  }
  return s.rejected ? 1 : 0;
}

// Options stand before the operands, as POSIX has them; the program's are
// all long, and each stands alone. /? is the first thing a Windows user
// tries.
bool IsOption(std::string_view argument) {
  return argument.starts_with("--") || argument == "/?";
}

// argv[1], an option, and nothing after it.
int RunOption(int argc, const char* const* argv, std::FILE* out,
              std::FILE* err) {
  const std::string_view argument = argv[1];
  const bool help = argument == "--help" || argument == "/?";
  if (!help && argument != "--version") {
    return Refuse(err, texts::kUnknownArgument, argument);
  }
  if (argc > 2) return Refuse(err, texts::kUnknownArgument, argv[2]);
  return help ? WriteUsage(out, err) : WriteVersion(out, err);
}

}  // namespace

int RunProgram(int argc, const char* const* argv, std::FILE* in, std::FILE* out,
               std::FILE* err) {
  int first = 1;  // the first operand
  if (argc > 1 && argv[1] == std::string_view("--")) {
    first = 2;  // every argument after it is an operand
  } else if (argc > 1 && IsOption(argv[1])) {
    return RunOption(argc, argv, out, err);
  }
  if (first == argc) {
    Console* console = OpenConsole(in, out);
    const int status = RunDialogue(in, out, err, IsTerminal(out), console);
    CloseConsole(console);
    return status;
  }
  return RunOneShot(argc, argv, first, in, out, err);
}

}  // namespace numerica
