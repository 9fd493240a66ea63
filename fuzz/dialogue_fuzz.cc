// Feeds arbitrary bytes to the whole dialogue and checks that what it writes
// is made only of the dialogue's own lines: every fraction reduced and
// between 0 and 1, every answer reading back as its fraction. The same
// bytes drive the one-shot forms too: the first line's two words as the
// bases, the other lines as the entries, given as arguments and on stdin.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/show.h"
#include "dialogue/command_line.h"
#include "dialogue/dialogue.h"
#include "dialogue/input.h"
#include "dialogue/texts.h"
#include "radix/digits.h"
#include "radix/reader.h"
#include "radix/writer.h"

namespace numerica {
namespace {

// Caps every entry, and the work of one input with it: longer entries show
// nothing that shorter ones do not, at many times the cost. (campaign.sh
// reads this line.)
constexpr std::size_t kMaxInputBytes = 1024;

[[noreturn]] void Fail(std::string_view why, std::string_view rest) {
  (void)std::fprintf(
      stderr, "%.*s at: %.*s\n", static_cast<int>(why.size()), why.data(),
      static_cast<int>(std::min<std::size_t>(rest.size(), 200)), rest.data());
  std::abort();
}

bool Take(std::string_view& out, std::string_view text) {
  if (!out.starts_with(text)) return false;
  out.remove_prefix(text.size());
  return true;
}

void Expect(std::string_view& out, std::string_view text) {
  if (!Take(out, text)) Fail("expected " + std::string(text), out);
}

// The line up to the line end, consumed with it.
std::string_view TakeLine(std::string_view& out) {
  const std::size_t end = out.find(texts::kLineEnd);
  if (end == std::string_view::npos) Fail("unterminated line", out);
  const std::string_view line = out.substr(0, end);
  out.remove_prefix(end + texts::kLineEnd.size());
  return line;
}

// A decimal integer with no sign and no leading zero.
bool IsDecimal(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
  return text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A base from 2 to 36 at the front of `out`, consumed.
int TakeBase(std::string_view& out) {
  const std::size_t digits = out.find_first_not_of("0123456789");
  const std::string_view text = out.substr(0, digits);
  if (!IsDecimal(text) || text.size() > 2) Fail("no base", out);
  const int base = std::atoi(std::string(text).c_str());
  if (!IsValidBase(base)) Fail("base out of range", out);
  out.remove_prefix(text.size());
  return base;
}

// A fraction line and the answer line after it.
void CheckAnswer(std::string_view& out) {
  const std::string_view line = TakeLine(out);
  const std::size_t slash = line.find('/');
  if (slash == std::string_view::npos || !IsDecimal(line.substr(0, slash)) ||
      !IsDecimal(line.substr(slash + 1))) {
    Fail("not a fraction line", line);
  }
  const mpz_class num(std::string(line.substr(0, slash)));
  const mpz_class den(std::string(line.substr(slash + 1)));
  mpz_class g;
  mpz_gcd(g.get_mpz_t(), num.get_mpz_t(), den.get_mpz_t());
  if (g != 1 || den < 1 || num > den)
    Fail("fraction not reduced in 0..1", line);

  const int n = TakeBase(out);
  if (!Take(out, texts::kAnswer)) {  // which begins like kTooLong
    Expect(out, texts::kTooLong);
    Expect(out, std::to_string(kMaxExpansionDigits));
    Expect(out, texts::kTooLongEnd);
    Expect(out, texts::kLineEnd);
    return;
  }
  const std::string_view digits = TakeLine(out);
  Fraction back;
  std::size_t stop = 0;
  if (digits.empty() ||
      DigitsToFraction(n, digits, back, stop) != ReadStatus::kOk ||
      back.Num != num || back.Den != den) {
    Fail("answer does not read back as its fraction", digits);
  }
}

// A rejected character or token as shown: nothing that can move a
// terminal's cursor or change its state, no control byte and only
// well-formed UTF-8. Everything else written is checked exactly.
void CheckShown(std::string_view shown) {
  if (!texts::kUtf8) return;
  for (std::size_t pos = 0; pos < shown.size();) {
    const std::string_view c = Utf8CharAt(shown, pos);
    const auto lead = static_cast<unsigned char>(c[0]);
    const bool c1 = c.size() == 2 && lead == 0xC2 &&
                    static_cast<unsigned char>(c[1]) < 0xA0;
    if (lead < 0x20 || lead == 0x7F || c1 || (lead >= 0x80 && c.size() == 1)) {
      Fail("unsafe to show", shown);
    }
    pos += c.size();
  }
}

// An entry's diagnostic line, if `out` begins with one, consumed.
bool TakeDiagnostic(std::string_view& out) {
  if (Take(out, texts::kSecondMark)) {
    Expect(out, texts::kLineEnd);
    return true;
  }
  // The rejected byte, or the whole character it begins, shown safely: at
  // most 8 bytes (<C2><80> for a C1 control).
  const std::size_t rejected =
      out.substr(0, 8 + texts::kNotUsable.size()).find(texts::kNotUsable);
  if (rejected == std::string_view::npos || rejected < 1) return false;
  CheckShown(out.substr(0, rejected));
  out.remove_prefix(rejected + texts::kNotUsable.size());
  Expect(out, texts::kLineEnd);
  return true;
}

// After the number prompt: an empty entry (true), or one answered.
bool CheckEntry(std::string_view& out) {
  if (Take(out, texts::kLineEnd)) return true;
  if (!TakeDiagnostic(out)) CheckAnswer(out);
  return false;
}

void CheckOutput(std::string_view out) {
  for (std::string_view line : texts::kTitle) {
    Expect(out, line);
    Expect(out, texts::kLineEnd);
  }
  while (true) {
    Expect(out, texts::kBaseQuestion);
    Expect(out, texts::kBaseQuestionEnd);
    if (out.empty()) return;            // a base out of range, or input ended
    if (!Take(out, texts::kLineEnd)) {  // an invalid base token
      const std::string_view line = TakeLine(out);
      // Each byte of the token is shown in at most 4 (<XX>).
      if (!line.ends_with(texts::kNotUsable) ||
          line.size() - texts::kNotUsable.size() > 4 * kMaxTokenBytes) {
        Fail("not an invalid token line", line);
      }
      CheckShown(line.substr(0, line.size() - texts::kNotUsable.size()));
      Expect(out, texts::kLineEnd);
      continue;
    }
    do {
      TakeBase(out);
      Expect(out, texts::kNumberQuestion);
    } while (!CheckEntry(out) && Take(out, texts::kLineEnd));
  }
}

// What a run of the program wrote, and its status.
struct Run {
  std::string out;
  std::string err;
  int status = 0;
};

// Closes `file`, a memory stream, which sets `written` and `size` only then.
std::string Contents(std::FILE* file, char*& written, std::size_t& size) {
  (void)std::fclose(file);
  std::string contents(written, size);
  std::free(written);
  return contents;
}

// RunProgram with `argv` (the program's name first) and `input` on stdin.
Run RunWith(const std::vector<std::string>& argv, std::string input) {
  std::vector<const char*> pointers;
  pointers.reserve(argv.size());
  for (const std::string& argument : argv) pointers.push_back(argument.c_str());
  std::FILE* in = input.empty() ? std::fopen("/dev/null", "r")
                                : fmemopen(input.data(), input.size(), "r");
  char* out_bytes = nullptr;
  char* err_bytes = nullptr;
  std::size_t out_size = 0;
  std::size_t err_size = 0;
  std::FILE* out = open_memstream(&out_bytes, &out_size);
  std::FILE* err = open_memstream(&err_bytes, &err_size);
  Run run;
  run.status = RunProgram(static_cast<int>(pointers.size()), pointers.data(),
                          in, out, err);
  (void)std::fclose(in);
  run.out = Contents(out, out_bytes, out_size);
  run.err = Contents(err, err_bytes, err_size);
  return run;
}

// Where a diagnostic of a one-shot form stood: texts::kWhere, `label`, a
// line or an argument's position, texts::kWhereEnd; consumed.
std::uint64_t TakeWhere(std::string_view& err, std::string_view label) {
  Expect(err, texts::kWhere);
  Expect(err, label);
  const std::string_view number =
      err.substr(0, err.find_first_not_of("0123456789"));
  if (!IsDecimal(number) || number.size() > 19) Fail("no position", err);
  err.remove_prefix(number.size());
  Expect(err, texts::kWhereEnd);
  return std::stoull(std::string(number));
}

// The diagnostics of a one-shot form: where each stood, and the lines
// without it.
struct Diagnostics {
  std::vector<std::uint64_t> where;
  std::string lines;
};

// What a one-shot form wrote for `entries` of them: answers and diagnostics
// (each after `label` and its position) only, or with bases it cannot take
// a single line and status 2.
Diagnostics CheckOneShot(const Run& run, std::size_t entries,
                         std::string_view label) {
  Diagnostics diagnostics;
  if (run.status == 2) {
    if (!run.out.empty()) Fail("output after a refused base", run.out);
    std::string_view err = run.err;
    if (!TakeLine(err).ends_with(texts::kUnknownArgumentEnd) || !err.empty()) {
      Fail("not one refusal line", run.err);
    }
    return diagnostics;
  }
  std::size_t answered = 0;
  for (std::string_view out = run.out; !out.empty(); ++answered) {
    CheckAnswer(out);
  }
  for (std::string_view err = run.err; !err.empty();) {
    diagnostics.where.push_back(TakeWhere(err, label));
    const std::string_view line = err;
    if (!TakeDiagnostic(err)) Fail("not a diagnostic", err);
    diagnostics.lines += line.substr(0, line.size() - err.size());
  }
  const std::size_t rejected = diagnostics.where.size();
  if (run.status != (rejected > 0 ? 1 : 0)) Fail("wrong status", run.err);
  if (entries != SIZE_MAX && answered + rejected != entries) {
    Fail("not one line pair or diagnostic per entry", run.out);
  }
  return diagnostics;
}

// The one-shot forms on the same bytes: the first line's first two words as
// the bases, then each line an entry, as arguments (cut at a NUL, as C
// strings are) and as stdin.
void CheckOneShotForms(std::string_view input) {
  const std::size_t first_end = input.find('\n');
  if (first_end == std::string_view::npos) return;
  std::vector<std::string> argv = {"numerica"};
  std::string_view first = input.substr(0, first_end);
  for (int word = 0; word < 2; ++word) {
    const std::size_t start = first.find_first_not_of(' ');
    if (start == std::string_view::npos) return;
    first.remove_prefix(start);
    const std::size_t end = std::min(first.find(' '), first.size());
    argv.emplace_back(first.substr(0, end));
    first.remove_prefix(end);
  }
  const std::string_view rest = input.substr(first_end + 1);
  const Run piped = RunWith(argv, std::string(rest));
  // The lines' count holds when a line ends only at LF.
  const bool lf_only = rest.find_first_of(std::string_view("\r\x1a\0", 3)) ==
                       std::string_view::npos;
  std::size_t entries = 0;
  // Standard input skips a byte order mark at its start; arguments have none.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  const std::size_t start = texts::kUtf8 && rest.starts_with(kByteOrderMark)
                                ? kByteOrderMark.size()
                                : 0;
  for (std::size_t pos = start; pos < rest.size();) {
    const std::size_t end = std::min(rest.find('\n', pos), rest.size());
    argv.emplace_back(rest.substr(pos, end - pos));
    // Blanks and tabs alone are no entry.
    const std::string_view entry = argv.back().c_str();
    entries += entry.find_first_not_of(" \t") != std::string_view::npos ? 1 : 0;
    pos = end + 1;
  }
  const Run given = RunWith(argv, "");
  const Diagnostics given_diagnostics =
      CheckOneShot(given, entries, texts::kArgument);
  const Diagnostics piped_diagnostics =
      CheckOneShot(piped, lf_only ? entries : SIZE_MAX, {});
  if (!lf_only) return;
  if (piped.out != given.out || piped.status != given.status ||
      piped_diagnostics.lines != given_diagnostics.lines) {
    Fail("stdin answered otherwise than the arguments", rest);
  }
  // Line k of stdin is the argument after the program's name and the bases.
  if (given_diagnostics.where.size() != piped_diagnostics.where.size()) {
    Fail("not as many diagnostics on stdin as in the arguments", rest);
  }
  for (std::size_t i = 0; i < piped_diagnostics.where.size(); ++i) {
    if (given_diagnostics.where[i] != piped_diagnostics.where[i] + 2) {
      Fail("a diagnostic names another place", rest);
    }
  }
}

}  // namespace
}  // namespace numerica

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size > numerica::kMaxInputBytes) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const numerica::Run dialogue = numerica::RunWith({"numerica"}, input);
  if (dialogue.status != 0) numerica::Fail("non-zero status", "");
  numerica::CheckOutput(dialogue.out);
  numerica::CheckOneShotForms(input);
  return 0;
}
