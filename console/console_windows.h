// The conversions of the Windows console between the build's bytes (code
// page 932) and the UTF-16 that the console API speaks.
#ifndef NUMERICA_CONSOLE_CONSOLE_WINDOWS_H_
#define NUMERICA_CONSOLE_CONSOLE_WINDOWS_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace numerica {

// Appends `bytes` to `wide` as UTF-16 and returns how many bytes it took. A
// lead byte at the very end is left for the next call when `more_follow`
// (its trail byte may come with the next write). A byte that is no
// character of the code page, such as a lead byte without a valid trail
// byte, is shown as <XX> (its value in hexadecimal).
std::size_t AppendWide(std::string_view bytes, bool more_follow,
                       std::wstring& wide);

// `wide`, typed at the console, in the build's bytes; a character that the
// code page lacks becomes "?".
std::string ToConsoleBytes(std::wstring_view wide);

}  // namespace numerica

#endif  // NUMERICA_CONSOLE_CONSOLE_WINDOWS_H_
