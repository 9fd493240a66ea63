#include "dialogue/dialogue.h"

#include <cstdint>
#include <string>

#include "console/show.h"
#include "console/work.h"
#include "dialogue/answer.h"
#include "dialogue/input.h"
#include "dialogue/texts.h"
#include "radix/digits.h"

namespace numerica {
namespace {

// What the run holds from entry to entry; reused so that a long batch does
// not allocate per entry.
struct Session {
  Input in;
  Output out;
  Console* console = nullptr;  // set when a person types at a terminal
  std::string read_failure;    // why reading the console failed, if it did
  std::string line;
  std::string prompt;
  AnswerBuffers buffers;
};

// Whether a read or a write has failed; either leaves no point in going on.
bool Failed(const Session& s) {
  return !s.out.failure.empty() || !s.in.failure.empty() ||
         !s.read_failure.empty();
}

// Shows what is written so far, before a line is read from the input
// stream. Where a person types at a terminal and the answers go into a pipe,
// a reader that has gone is reported before a key is waited for. Returns
// false once writing has failed.
bool ShowBeforeReading(Session& s) {
  Show(s.out);
  if (s.in.source == Source::kTypist && s.out.failure.empty() &&
      !HasBuffered(s.in)) {
    (void)AwaitTyping(s.in.file, s.out.file, s.out.failure);
  }
  return !Failed(s);
}

// Whether the next line is typed at the console. Once its input has ended,
// the prompts are written as text, as they are into a pipe.
bool AtConsole(const Session& s) { return s.console != nullptr && !s.in.ended; }

// Reads the line typed at the console after `prompt`, for `question`.
// Returns false when Ctrl-C dropped it; at the end of input, and after a
// failure, `line` is empty and input has ended.
bool AskConsole(Session& s, std::string_view prompt, Question question,
                std::string& line) {
  Flush(s.out);  // what comes before the prompt
  line.clear();
  const ConsoleRead read = ReadConsoleLine(*s.console, prompt, question, line);
  s.out.last_sent = '\n';  // Enter, Ctrl-D and Ctrl-C leave a fresh line
  switch (read) {
    case ConsoleRead::kLine:
      return true;
    case ConsoleRead::kCancelled:
      return false;
    case ConsoleRead::kInputFailed:
      s.read_failure = ConsoleFailure(*s.console);
      break;
    case ConsoleRead::kOutputFailed:
      s.out.failure = ConsoleFailure(*s.console);
      break;
    case ConsoleRead::kEnd:
      break;
  }
  EndInput(s.in);
  return true;
}

// Sets `token` to the next base token, asking the console for lines as the
// reading rules need them: the first after `prompt`, any more with none.
// Returns false when Ctrl-C dropped a line.
bool ReadBaseToken(Session& s, std::string& prompt, std::string& token) {
  for (;;) {
    ReadToken(s.in, token);
    if (!NeedsLine(s.in)) return true;
    if (!AskConsole(s, prompt, Question::kBases, s.line)) return false;
    prompt.clear();
    FeedLine(s.in, s.line);
  }
}

enum class Bases { kValid, kOutside, kInvalidToken, kCancelled, kFailed };

Bases ReadBases(Session& s, std::int32_t& m, std::int32_t& n) {
  s.prompt = texts::kBaseQuestion;
  s.prompt += texts::kBaseQuestionEnd;
  if (!AtConsole(s)) {
    Write(s.out, s.prompt);
    s.prompt.clear();
    if (!ShowBeforeReading(s)) return Bases::kFailed;
  }
  bool outside = false;
  for (std::int32_t* base : {&m, &n}) {
    // Ctrl-C on either line drops the pair.
    if (!ReadBaseToken(s, s.prompt, s.line)) return Bases::kCancelled;
    switch (ParseBaseToken(s.line, *base)) {
      case TokenKind::kInvalid:
        // With a console, every line read was typed there.
        Write(s.out, ShowSafely(s.line, s.console != nullptr));
        WriteLine(s.out, texts::kNotUsable);
        DiscardLine(s.in);
        WriteLine(s.out);
        return Bases::kInvalidToken;
      case TokenKind::kTooLarge:
        outside = true;
        break;
      case TokenKind::kInteger:
        outside = outside || !IsValidBase(*base);
        break;
    }
  }
  DiscardLine(s.in);
  return outside ? Bases::kOutside : Bases::kValid;
}

// Reads an entry after the number prompt for base m. At the console a line
// dropped with Ctrl-C is asked for again.
void ReadEntry(Session& s, std::int32_t m) {
  s.prompt = std::to_string(m);
  s.prompt += texts::kNumberQuestion;
  if (!AtConsole(s)) {
    Write(s.out, s.prompt);
    s.line.clear();
    if (!ShowBeforeReading(s)) return;
    return ReadLine(s.in, s.line);
  }
  while (!AskConsole(s, s.prompt, Question::kEntry, s.line)) {
  }
}

void Answer(Session& s, int m, int n) {
  if (s.console == nullptr) {
    (void)AnswerEntry(m, n, s.line, false, {}, s.buffers, s.out, s.out);
    return;
  }
  // Where Ctrl-C can stop it.
  Flush(s.out);
  switch (RunWork(*s.console, EntryRequest(m, n, s.line), AnswerRequest,
                  texts::kBusy)) {
    case WorkEnd::kDone:
    case WorkEnd::kCancelled:
      break;
    case WorkEnd::kOutputFailed:
      s.out.failure = ConsoleFailure(*s.console);
      break;
  }
  s.out.last_sent = '\n';
}

// One pair of bases and its entries. Returns false when the program ends.
bool AskBases(Session& s) {
  std::int32_t m = 0;
  std::int32_t n = 0;
  switch (ReadBases(s, m, n)) {
    case Bases::kOutside:
    case Bases::kFailed:
      return false;
    case Bases::kInvalidToken:
    case Bases::kCancelled:
      return !Failed(s);
    case Bases::kValid:
      break;
  }
  while (!Failed(s)) {
    WriteLine(s.out);
    ReadEntry(s, m);
    if (Failed(s)) return false;
    if (s.line.empty()) {
      WriteLine(s.out);
      return true;
    }
    Answer(s, m, n);
  }
  return false;
}

}  // namespace

int RunDialogue(std::FILE* in, std::FILE* out, std::FILE* err, bool terminal,
                Console* console) {
  Session s;
  s.in.file = in;
  // A person typing at a terminal watches the answers wherever they go
  // (`numerica | tee log`), and Enter gives the terminal's LF.
  s.in.source = console != nullptr ? Source::kConsole
                : IsTerminal(in)   ? Source::kTypist
                                   : Source::kBatch;
  s.out.file = out;
  s.out.console = console;
  const bool typing = s.in.source == Source::kTypist;
  s.in.lf_ends_line = s.in.lf_ends_line || typing;
  s.out.watched = terminal || typing;
  s.console = console;
  for (std::string_view line : texts::kTitle) WriteLine(s.out, line);
  while (AskBases(s)) {
  }
  Flush(s.out);
  // The shell's prompt starts at the left.
  if (terminal && s.out.last_sent != '\n') {
    Write(s.out, texts::kLineEnd);
    Flush(s.out);
  }
  if (!s.out.failure.empty()) {
    ReportFailure(err, texts::kOutputFailed, s.out.failure);
    return 1;
  }
  const std::string& read_failure =
      s.in.failure.empty() ? s.read_failure : s.in.failure;
  if (!read_failure.empty()) {
    ReportFailure(err, texts::kInputFailed, read_failure);
    return 1;
  }
  return 0;
}

}  // namespace numerica
