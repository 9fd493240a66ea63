// Feeds arbitrary bytes to the whole dialogue and checks that what it writes
// is made only of the dialogue's own lines: every fraction reduced and
// between 0 and 1, every answer reading back as its fraction. The one-shot
// forms have their own target, command_line_fuzz.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/input.h"
#include "dialogue/texts.h"
#include "fuzz/lines.h"
#include "fuzz/program.h"

namespace numerica {
namespace {

// Caps every entry, and the work of one input with it: longer entries show
// nothing that shorter ones do not, at many times the cost. (campaign.sh
// reads this line.)
constexpr std::size_t kMaxInputBytes = 1024;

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

}  // namespace
}  // namespace numerica

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size > numerica::kMaxInputBytes) return 0;
  // Kept from input to input, with what its strings have allocated.
  static const std::vector<std::string> argv = {"numerica"};
  static numerica::Run dialogue;
  numerica::RunWith(argv,
                    std::string_view(reinterpret_cast<const char*>(data), size),
                    dialogue);
  if (dialogue.status != 0 || !dialogue.err.empty()) {
    numerica::Fail("a failure reported", dialogue.err);
  }
  numerica::CheckOutput(dialogue.out);
  return 0;
}
