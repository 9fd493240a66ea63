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
  (void)WriteQuoted(err, ShowSafely(argument), failure);
  (void)WriteText(err, texts::kUnknownArgumentEnd, failure);
  (void)WriteText(err, texts::kLineEnd, failure);
  return 2;
}

bool ParseBase(std::string_view argument, int& base) {
  std::int32_t value = 0;
  if (ParseBaseToken(argument, value) != TokenKind::kInteger ||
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
  bool rejected = false;
};

// Answers one entry; an empty one is no entry.
void Answer(OneShot& s, std::string_view entry, bool typed) {
  if (entry.empty()) return;
  if (entry.starts_with(kEntryStart)) entry.remove_prefix(kEntryStart.size());
  if (AnswerEntry(s.m, s.n, entry, typed, s.buffers, s.answers,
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

// The entries on `in`, one a line by the dialogue's reading rules. Returns
// why reading failed, or nothing.
std::string AnswerLines(OneShot& s, std::FILE* in) {
  Input input;
  input.file = in;
  std::string line;
  while (s.answers.failure.empty()) {
    ReadLine(input, line);
    if (line.empty() && input.ended) break;
    Answer(s, line, false);
  }
  return input.failure;
}

// `numerica M N ENTRY...`, or with no entry the entries on `in`.
int RunOneShot(int argc, const char* const* argv, std::FILE* in, std::FILE* out,
               std::FILE* err) {
  OneShot s;
  for (const int at : {1, 2}) {
    if (!ParseBase(argv[at], at == 1 ? s.m : s.n)) {
      return Refuse(err, texts::kBadBase, argv[at]);
    }
  }
  s.answers.file = out;
  s.answers.watched = IsTerminal(out);
  s.diagnostics.file = err;
  s.diagnostics.typed = true;  // an argument names a character as typed
  std::string read_failure;
  if (argc == 3) {
    read_failure = AnswerLines(s, in);
  } else {
    for (int at = 3; at < argc && s.answers.failure.empty(); ++at) {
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

}  // namespace

int RunProgram(int argc, const char* const* argv, std::FILE* in, std::FILE* out,
               std::FILE* err) {
  if (argc == 1) {
    Console* console = OpenConsole(in, out);
    const int status = RunDialogue(in, out, err, IsTerminal(out), console);
    CloseConsole(console);
    return status;
  }
  const std::string_view argument = argv[1];
  // /? is the first thing a Windows user tries.
  const bool help = argument == "--help" || argument == "/?";
  const bool version = argument == "--version";
  if (argc == 2 && help) return WriteUsage(out, err);
  if (argc == 2 && version) return WriteVersion(out, err);
  if (help || version) return Refuse(err, texts::kUnknownArgument, argv[2]);
  // An option the program lacks, or a base with no second one.
  if (argc == 2 || argument.starts_with("--")) {
    return Refuse(err, texts::kUnknownArgument, argument);
  }
  return RunOneShot(argc, argv, in, out, err);
}

}  // namespace numerica
