// Feeds arbitrary bytes to the whole dialogue and checks that what it writes
// is made only of the dialogue's own lines: every fraction reduced and
// between 0 and 1, every answer reading back as its fraction.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/show.h"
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

// After the number prompt: an empty entry (true), or one answered.
bool CheckEntry(std::string_view& out) {
  if (Take(out, texts::kLineEnd)) return true;
  if (Take(out, texts::kSecondMark)) {
    Expect(out, texts::kLineEnd);
    return false;
  }
  // The rejected byte, or the whole character it begins, shown safely: at
  // most 8 bytes (<C2><80> for a C1 control).
  const std::size_t rejected =
      out.substr(0, 8 + texts::kNotUsable.size()).find(texts::kNotUsable);
  if (rejected != std::string_view::npos && rejected >= 1) {
    CheckShown(out.substr(0, rejected));
    out.remove_prefix(rejected + texts::kNotUsable.size());
    Expect(out, texts::kLineEnd);
    return false;
  }
  CheckAnswer(out);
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
  std::string input(reinterpret_cast<const char*>(data), size);
  std::FILE* in = input.empty() ? std::fopen("/dev/null", "r")
                                : fmemopen(input.data(), input.size(), "r");
  char* written = nullptr;
  std::size_t written_size = 0;
  std::FILE* out = open_memstream(&written, &written_size);
  std::FILE* err = std::fopen("/dev/null", "w");
  const int status = numerica::RunDialogue(in, out, err, false);
  (void)std::fclose(in);
  (void)std::fclose(out);
  (void)std::fclose(err);
  if (status != 0) numerica::Fail("non-zero status", "");
  numerica::CheckOutput(std::string_view(written, written_size));
  std::free(written);
  return 0;
}
