// The conversions of the Windows console between the build's bytes (code
// page 932) and the UTF-16 that the console API speaks.
#ifndef NUMERICA_CONSOLE_CONSOLE_WINDOWS_H_
#define NUMERICA_CONSOLE_CONSOLE_WINDOWS_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace numerica {

// Appends `bytes` to `wide` as UTF-16 and returns how many bytes it took. A
// character cut at the very end (a lead byte, or with `typed` the start of a
// character that code page 932 lacks) is left for the next call when
// `more_follow`. A byte that is no character of the code page, such as a
// lead byte without a valid trail byte, is shown as <XX> (its value in
// hexadecimal). With `typed`, the bytes may carry characters that the code
// page lacks (see ReadConsoleLine), and each is shown as itself.
std::size_t AppendWide(std::string_view bytes, bool more_follow, bool typed,
                       std::wstring& wide);

// `wide` (typed at the console, or an argument) in the build's bytes, each
// character that the code page lacks carried as ReadConsoleLine describes.
std::string ToConsoleBytes(std::wstring_view wide);

// `bytes` from ToConsoleBytes as they go into a file or pipe: each character
// that the code page lacks as <U+XXXX>, with four hexadecimal digits at
// least. Every other byte as it is.
std::string ToVisibleBytes(std::string_view bytes);

}  // namespace numerica

#endif  // NUMERICA_CONSOLE_CONSOLE_WINDOWS_H_
