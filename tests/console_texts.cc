// Writes every text of the program as the Windows console would show it:
// one line per text with its bytes, their UTF-16 conversion (little-endian)
// and that converted back, each in hexadecimal, for a test to compare with
// an independent codec.
#include <cstdio>
#include <string>
#include <string_view>

#include "console/console_windows.h"
#include "dialogue/texts.h"

namespace {

void PutHex(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) std::printf("%02x", bytes[i]);
}

void PutText(std::string_view text) {
  std::wstring wide;
  (void)numerica::AppendWide(text, false, false, wide);
  const std::string back = numerica::ToConsoleBytes(wide);
  PutHex(text.data(), text.size());
  std::printf(" ");
  PutHex(wide.data(), wide.size() * sizeof(wchar_t));
  std::printf(" ");
  PutHex(back.data(), back.size());
  std::printf("\n");
}

}  // namespace

int main() {
  using namespace numerica::texts;
  for (std::string_view line : kTitle) PutText(line);
  for (std::string_view line : kUsage) PutText(line);
  for (std::string_view text :
       {kBaseQuestion, kBaseQuestionEnd, kNumberQuestion, kAnswer, kTooLong,
        kTooLongEnd, kNotUsable, kSecondMark, kVersion, kUnknownArgument,
        kBadBase, kUnknownArgumentEnd, kOutputFailed, kInputFailed, kLineEnd}) {
    PutText(text);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
