// The editor's encoding in the UTF-8 build: the terminal speaks libedit's
// own, so the bytes pass as they are.
#include <cwchar>
#include <string>

#include "console/child.h"
#include "console/terminal.h"

namespace numerica {

EditLine* OpenEditor(Console& console) {
  return el_init("numerica", console.in, console.out, stderr);
}

void CloseEditor(Console& /*console*/) {}

void DecodeKeys(Console& console, std::string_view bytes) {
  DecodeUtf8Keys(console, bytes);
}

std::string ToEditor(Console& /*console*/, std::string_view bytes) {
  return std::string(bytes);
}

std::string FromEditor(Console& /*console*/, std::string_view utf8) {
  return std::string(utf8);
}

std::FILE* Drawn(Console& console) { return console.out; }

// As the terminal counts them, in the C.UTF-8 locale that the console sets.
int DisplayWidth(std::string_view bytes) {
  std::wstring wide(bytes.size(), L'\0');
  const std::size_t count =
      std::mbstowcs(wide.data(), std::string(bytes).c_str(), wide.size());
  const int width = count == static_cast<std::size_t>(-1)
                        ? -1
                        : wcswidth(wide.c_str(), count);
  return width < 0 ? static_cast<int>(bytes.size()) : width;
}

}  // namespace numerica
