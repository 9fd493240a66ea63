// The one-shot forms on arbitrary bytes: the first line's first two words as
// the bases M and N, each other line an entry, given as arguments (`numerica
// M N ENTRY...`), on stdin (`numerica M N < lines`) and to the dialogue. Each
// form answers every entry with a line pair or rejects it with a diagnostic,
// its status follows its diagnostics, and where the forms read the same
// entries they write the same answers, byte for byte, and the same
// diagnostics in number and kind.
//
// A diagnostic is known by the text it ends with; what comes before that
// (the character, and whatever names the program or the entry's place) is
// checked only as safe to show. An entry made of nothing but blanks, tabs
// and a leading 0. may be skipped or answered, and the dialogue is compared
// only where no entry has a blank or tab at either end: the one-shot forms
// may skip those, the dialogue rejects them.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/input.h"
#include "dialogue/texts.h"
#include "fuzz/lines.h"
#include "fuzz/program.h"
#include "radix/digits.h"

namespace numerica {
namespace {

// Caps the entries, and the work of one input with them: each is answered
// up to three times, and how the forms split and hand over entries shows in
// short inputs; long entries are the other targets' concern. (campaign.sh
// reads this line.)
constexpr std::size_t kMaxInputBytes = 512;

// What the dialogue's prompt shows before an entry, and a one-shot entry
// may bring along.
constexpr std::string_view kEntryStart = "0.";
constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The kind of a diagnostic line, from the text it ends with: 'c' for a
// character that cannot be used, 'm' for a misplaced recurring mark; 0 for
// a line that is no diagnostic.
char DiagnosticKind(std::string_view line) {
  if (line.ends_with(texts::kNotUsable)) return 'c';
  if (line.ends_with(texts::kSecondMark)) return 'm';
  return 0;
}

// The kinds of the diagnostics on `err`, in order, each shown safely; Fail
// at a line that is none.
std::string DiagnosticKinds(std::string_view err) {
  std::string kinds;
  while (!err.empty()) {
    const std::string_view line = TakeLine(err);
    const char kind = DiagnosticKind(line);
    if (kind == 0) Fail("not a diagnostic", line);
    CheckShown(line.substr(
        0, line.find(kind == 'c' ? texts::kNotUsable : texts::kSecondMark)));
    kinds += kind;
  }
  return kinds;
}

std::string_view Trimmed(std::string_view text) {
  const std::size_t start = text.find_first_not_of(kBlanks);
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(kBlanks) - start + 1);
}

// Whether a one-shot form must answer or reject `entry`, whatever blanks and
// tabs around it it skips.
bool MustAnswer(std::string_view entry) {
  entry = Trimmed(entry);
  Take(entry, kEntryStart);
  return !Trimmed(entry).empty();
}

// `entry` as typed after the dialogue's prompt, or empty when the dialogue
// cannot be given the same: an entry it would end at, or one with a blank
// or tab at either end.
std::string_view AsInDialogue(std::string_view entry) {
  Take(entry, kEntryStart);
  return Trimmed(entry) == entry ? entry : std::string_view();
}

// How many entries a form must answer or reject, at least and at most.
struct Count {
  std::size_t fewest = 0;
  std::size_t most = 0;
};

// Whether a one-shot form refused its bases: then one refusal line, nothing
// on stdout and status 2.
bool Refused(const Run& run) {
  if (run.status != 2) return false;
  if (!run.out.empty()) Fail("output after a refused base", run.out);
  std::string_view err = run.err;
  if (!TakeLine(err).ends_with(texts::kUnknownArgumentEnd) || !err.empty()) {
    Fail("not one refusal line", run.err);
  }
  return true;
}

// The line pairs on `out`, each read back; how many.
std::size_t CheckAnswers(std::string_view out) {
  std::size_t answered = 0;
  for (; !out.empty(); ++answered) CheckAnswer(out);
  return answered;
}

// A form that answered `answered` entries and rejected `rejected`: status 1
// exactly after a diagnostic, and as many entries as `count` says when it is
// given.
void CheckCount(const Run& run, std::size_t answered, std::size_t rejected,
                const Count* count) {
  if (run.status != (rejected > 0 ? 1 : 0)) Fail("wrong status", run.err);
  if (count != nullptr && (answered + rejected < count->fewest ||
                           answered + rejected > count->most)) {
    Fail("not one line pair or diagnostic per entry", run.out);
  }
}

// A base argument as the dialogue reads it, or 0.
int DialogueBase(const std::string& argument) {
  // The dialogue reads a longer word as two tokens.
  if (argument.size() > kMaxTokenBytes) return 0;
  std::int32_t base = 0;
  return ParseBaseToken(argument.c_str(), base) == TokenKind::kInteger &&
                 IsValidBase(base)
             ? base
             : 0;
}

// Reads what the dialogue wrote for one pair of bases, the first m, and its
// entries, its title and prompts taken out: appends its answers to `answers`
// as the one-shot forms write them and the kinds of its diagnostics to
// `kinds`; returns how many line pairs.
std::size_t DialogueAnswers(std::string_view out, int m, std::string& answers,
                            std::string& kinds) {
  for (std::string_view line : texts::kTitle) {
    Expect(out, line);
    Expect(out, texts::kLineEnd);
  }
  const std::string bases =
      std::string(texts::kBaseQuestion) + std::string(texts::kBaseQuestionEnd);
  const std::string entry_question =
      std::to_string(m) + std::string(texts::kNumberQuestion);
  Expect(out, bases);
  std::size_t answered = 0;
  while (true) {
    Expect(out, texts::kLineEnd);
    Expect(out, entry_question);
    if (Take(out, texts::kLineEnd)) break;  // the empty entry after the last
    const std::string_view line = TakeLine(out);
    if (const char kind = DiagnosticKind(line); kind != 0) {
      kinds += kind;
      continue;
    }
    for (const std::string_view pair_line : {line, TakeLine(out)}) {
      answers += pair_line;
      answers += texts::kLineEnd;
    }
    ++answered;
  }
  Expect(out, bases);  // and the input ends
  if (!out.empty()) Fail("more after the entries", out);
  return answered;
}

// Gives the dialogue the bases m and n and the entries of `argv`, unless it
// cannot take them as the one-shot forms did (returns false). It must write
// the answers `given` wrote, byte for byte, and diagnostics of the `kinds`
// of `given`'s; sets `answered` to the number of line pairs.
bool SameAsDialogue(const std::vector<std::string>& argv, std::size_t first,
                    int m, int n, const Run& given, const std::string& kinds,
                    std::size_t& answered) {
  std::string input = std::to_string(m) + " " + std::to_string(n) + "\n";
  for (std::size_t at = first + 2; at < argv.size(); ++at) {
    if (argv[at].empty()) continue;
    const std::string_view entry = AsInDialogue(argv[at]);
    if (entry.empty()) return false;
    input += entry;
    input += '\n';
  }
  input += '\n';
  static const std::vector<std::string> alone = {"numerica"};
  static Run dialogue;  // kept, as the runs of CheckForms are
  RunWith(alone, input, dialogue);
  if (dialogue.status != 0 || !dialogue.err.empty()) {
    Fail("the dialogue failed", dialogue.err);
  }
  std::string answers;
  std::string dialogue_kinds;
  answered = DialogueAnswers(dialogue.out, m, answers, dialogue_kinds);
  if (answers != given.out || dialogue_kinds != kinds) {
    Fail("the arguments answered otherwise than the dialogue", input);
  }
  return true;
}

// The arguments of `numerica M N` from the first line's first two words;
// returns M's place in `argv`, or 0 when the line has no two words. A first
// word that the program would take for an option, or for the `--` that ends
// them, is given after a `--`, so that both forms take it for a base.
std::size_t TakeBases(std::string_view& input, std::vector<std::string>& argv) {
  const std::size_t line_end = input.find('\n');
  if (line_end == std::string_view::npos) return 0;
  std::string_view line = input.substr(0, line_end);
  const std::size_t first = argv.size();
  for (int word = 0; word < 2; ++word) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) return 0;
    line.remove_prefix(start);
    const std::size_t end = std::min(line.find(' '), line.size());
    argv.emplace_back(line.substr(0, end));
    line.remove_prefix(end);
  }
  input.remove_prefix(line_end + 1);
  if (argv[first].starts_with('-') || argv[first] == "/?") {
    argv.insert(argv.begin() + static_cast<std::ptrdiff_t>(first), "--");
    return first + 1;
  }
  return first;
}

void CheckForms(std::string_view input) {
  // Local, not kept: arguments freed only at the next input would look like
  // a leak to libFuzzer, which then runs the input again. Room for every
  // line at once, rather than moving the arguments as the vector grows.
  std::vector<std::string> argv;
  argv.reserve(4 + static_cast<std::size_t>(
                       std::count(input.begin(), input.end(), '\n')));
  argv.emplace_back("numerica");
  const std::size_t first = TakeBases(input, argv);
  if (first == 0) return;
  // Kept from input to input, with what their strings have allocated.
  static Run piped;
  static Run given;
  RunWith(argv, input, piped);
  // Standard input skips a byte order mark at its start; arguments have
  // none.
  if (texts::kUtf8) Take(input, kByteOrderMark);
  // The entries as arguments are cut at a NUL, as C strings are.
  Count count;
  for (std::size_t pos = 0; pos < input.size();) {
    const std::size_t end = std::min(input.find('\n', pos), input.size());
    argv.emplace_back(input.substr(pos, end - pos));
    const std::string_view entry = argv.back().c_str();
    count.fewest += MustAnswer(entry) ? 1 : 0;
    count.most += entry.empty() ? 0 : 1;
    pos = end + 1;
  }
  RunWith(argv, "", given);

  // Bases the dialogue takes, the command line takes.
  const int m = DialogueBase(argv[first]);
  const int n = DialogueBase(argv[first + 1]);
  const bool refused = Refused(given);
  if (Refused(piped) != refused || (refused && m != 0 && n != 0)) {
    Fail("bases refused in one form, or bases the dialogue takes",
         given.err + piped.err);
  }
  if (refused) return;

  // Stdin reads the same entries when a line ends only at LF. Each answer
  // is then the dialogue's, byte for byte, or read back.
  const bool same_entries =
      texts::kLfEndsLine && input.find_first_of(std::string_view(
                                "\r\x1a\0", 3)) == std::string_view::npos;
  const std::string kinds = DiagnosticKinds(given.err);
  std::size_t answered = 0;
  if (!same_entries || m == 0 || n == 0 ||
      !SameAsDialogue(argv, first, m, n, given, kinds, answered)) {
    answered = CheckAnswers(given.out);
  }
  CheckCount(given, answered, kinds.size(), &count);
  if (!same_entries) {
    return CheckCount(piped, CheckAnswers(piped.out),
                      DiagnosticKinds(piped.err).size(), nullptr);
  }
  if (piped.out != given.out || piped.status != given.status ||
      DiagnosticKinds(piped.err) != kinds) {
    Fail("stdin answered otherwise than the arguments", input);
  }
}

}  // namespace
}  // namespace numerica

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size > numerica::kMaxInputBytes) return 0;
  numerica::CheckForms(
      std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
