// The console's encoding and line end: one place for the facts that the
// console, the reading rules and the texts all depend on.
#ifndef NUMERICA_CONSOLE_ENCODING_H_
#define NUMERICA_CONSOLE_ENCODING_H_

#include <string_view>

namespace numerica::texts {

#ifdef NUMERICA_SHIFT_JIS
// The console of code page 932: lines end with CR LF, and input lines end at
// CR (with an LF directly after it); a lone LF is an ordinary byte.
inline constexpr bool kUtf8 = false;
inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr bool kLfEndsLine = false;
#else
inline constexpr bool kUtf8 = true;
inline constexpr std::string_view kLineEnd = "\n";
inline constexpr bool kLfEndsLine = true;  // as CR and CR LF do
#endif

}  // namespace numerica::texts

#endif  // NUMERICA_CONSOLE_ENCODING_H_
