#include "dialogue/dialogue.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

#include "console/show.h"
#include "dialogue/input.h"
#include "dialogue/texts.h"
#include "radix/digits.h"
#include "radix/radix_text.h"
#include "radix/reader.h"
#include "radix/writer.h"

namespace numerica {
namespace {

// Output is gathered here and sent out in large blocks, or at once where a
// person is waiting for it.
constexpr std::size_t kOutputBlock = 1 << 16;

// What the run holds from entry to entry; reused so that a long batch does
// not allocate per entry.
struct Session {
  Input in;
  std::FILE* out = nullptr;
  Console* console = nullptr;  // set when a person types at a terminal
  bool terminal = false;       // whether `out` is watched as it comes
  std::string output;          // written and not yet sent out
  char last_sent = '\n';       // tells whether the cursor is at a line start
  std::string write_error;     // why the first failed write failed, once seen
  std::string line;
  std::string scratch;
  std::string den_text;
  Fraction fraction;
};

// A failed write shows in ferror() or write_error, checked once per entry.
void Send(Session& s, std::string_view bytes) {
  if (bytes.empty()) return;
  if (s.console != nullptr) {
    if (!WriteConsole(*s.console, bytes) && s.write_error.empty()) {
      s.write_error = ConsoleFailure(*s.console);
    }
  } else {
    // A Windows console that only shows the answers still needs its
    // characters, not the bytes.
    WriteText(s.out, bytes);
  }
  s.last_sent = bytes.back();
}

void Flush(Session& s) {
  Send(s, s.output);
  s.output.clear();
}

void Write(Session& s, std::string_view text) {
  if (s.output.size() + text.size() > kOutputBlock) {
    Flush(s);
    if (text.size() > kOutputBlock) return Send(s, text);  // a long answer
  }
  s.output.append(text);
}

void WriteLine(Session& s, std::string_view text = {}) {
  Write(s, text);
  Write(s, texts::kLineEnd);
}

void WriteInteger(Session& s, std::uint64_t value) {
  char digits[20];
  const auto result =
      std::to_chars(std::begin(digits), std::end(digits), value);
  Write(s, std::string_view(digits,
                            static_cast<std::size_t>(result.ptr - digits)));
}

// Sends out what is written when a person is watching.
void Show(Session& s) {
  if (!s.terminal) return;
  Flush(s);
  (void)std::fflush(s.out);  // failures show in ferror()
}

// Sends the prompt out before the program waits for the answer to
// `question`. A line editor shows the unfinished last line itself, so that
// it can draw it again as the line is edited.
void Prompt(Session& s, Question question) {
  if (s.console == nullptr || s.in.ended) return Show(s);
  const std::size_t start = s.output.rfind('\n') + 1;  // 0 if there is none
  s.in.prompt.assign(s.output, start);
  s.in.question = question;
  s.output.resize(start);
  Flush(s);
  s.last_sent = '\n';  // Enter or Ctrl-D leaves the cursor at a line start
}

// Whether output has failed; a failed write leaves no point in going on.
bool OutputFailed(Session& s) {
  if (s.write_error.empty() && !s.in.prompt_error.empty()) {
    s.write_error = s.in.prompt_error;
  }
  if (s.write_error.empty() && std::ferror(s.out)) {
    s.write_error = std::strerror(errno != 0 ? errno : EIO);
  }
  return !s.write_error.empty();
}

enum class Bases { kValid, kOutside, kInvalidToken };

Bases ReadBases(Session& s, std::int32_t& m, std::int32_t& n) {
  bool outside = false;
  for (std::int32_t* base : {&m, &n}) {
    ReadToken(s.in, s.line);
    switch (ParseBaseToken(s.line, *base)) {
      case TokenKind::kInvalid:
        Write(s, ShowSafely(s.line));
        WriteLine(s, texts::kNotUsable);
        DiscardLine(s.in);
        WriteLine(s);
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

void Answer(Session& s, int m, int n) {
  std::size_t stop = 0;
  switch (DigitsToFraction(m, s.line, s.fraction, stop)) {
    case ReadStatus::kNotADigit:
      // Typed at a console, the character as the person typed it; piped,
      // by the build's rule for bytes.
      Write(s, ShowSafely(s.console != nullptr ? TypedCharAt(s.line, stop)
                                               : CharAt(s.line, stop)));
      WriteLine(s, texts::kNotUsable);
      return;
    case ReadStatus::kSecondMark:
      WriteLine(s, texts::kSecondMark);
      return;
    case ReadStatus::kOk:
      break;
  }
  IntegerTexts(s.fraction.Num, s.fraction.Den, 10, s.scratch, s.den_text);
  Write(s, s.scratch);
  Write(s, "/");
  Write(s, s.den_text);
  WriteLine(s);
  Show(s);  // a long expansion may take a moment; show the fraction first

  WriteInteger(s, static_cast<std::uint64_t>(n));
  if (FractionToDigits(n, s.fraction, s.scratch)) {
    Write(s, texts::kAnswer);
    WriteLine(s, s.scratch);
  } else {
    Write(s, texts::kTooLong);
    WriteInteger(s, kMaxExpansionDigits);
    WriteLine(s, texts::kTooLongEnd);
  }
}

// One pair of bases and its entries. Returns false when the program ends.
bool AskBases(Session& s) {
  Write(s, texts::kBaseQuestion);
  Write(s, texts::kBaseQuestionEnd);
  Prompt(s, Question::kBases);
  std::int32_t m = 0;
  std::int32_t n = 0;
  switch (ReadBases(s, m, n)) {
    case Bases::kOutside:
      return false;
    case Bases::kInvalidToken:
      return !OutputFailed(s);
    case Bases::kValid:
      break;
  }
  while (!OutputFailed(s)) {
    WriteLine(s);
    WriteInteger(s, static_cast<std::uint64_t>(m));
    Write(s, texts::kNumberQuestion);
    Prompt(s, Question::kEntry);
    ReadLine(s.in, s.line);
    if (s.line.empty()) {
      WriteLine(s);
      return true;
    }
    Answer(s, m, n);
  }
  return false;
}

// The last word: if standard error fails too, there is no one left to tell.
void Report(std::FILE* err, std::string_view text, std::string_view reason) {
  WriteText(err, text);
  WriteTyped(err, reason);
  WriteText(err, texts::kLineEnd);
}

}  // namespace

int RunDialogue(std::FILE* in, std::FILE* out, std::FILE* err, bool terminal,
                Console* console) {
  Session s;
  s.in.file = in;
  s.in.console = console;
  s.out = out;
  s.console = console;
  s.terminal = terminal;
  for (std::string_view line : texts::kTitle) WriteLine(s, line);
  while (AskBases(s)) {
  }
  Flush(s);
  // The shell's prompt starts at the left.
  if (terminal && s.last_sent != '\n') Send(s, texts::kLineEnd);
  if (std::fflush(s.out) != 0 && s.write_error.empty()) {
    s.write_error = std::strerror(errno);
  }
  if (OutputFailed(s)) {
    Report(err, texts::kOutputFailed, s.write_error);
    return 1;
  }
  if (!s.in.read_error.empty()) {
    Report(err, texts::kInputFailed, s.in.read_error);
    return 1;
  }
  return 0;
}

}  // namespace numerica
