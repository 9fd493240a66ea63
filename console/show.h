// The safe display of a rejected character or base token: what the program
// names must never act on the terminal as a control.
#ifndef NUMERICA_CONSOLE_SHOW_H_
#define NUMERICA_CONSOLE_SHOW_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace numerica {

// The UTF-8 character that begins at text[pos], if the text holds one there
// complete and well-formed; else that byte alone.
std::string_view Utf8CharAt(std::string_view text, std::size_t pos);

// The character of piped or redirected bytes that begins at text[pos], as a
// rejection names it: the whole UTF-8 character in the UTF-8 build, the byte
// alone in the Shift_JIS build (as that console always named it).
std::string_view CharAt(std::string_view text, std::size_t pos);

// `text`, a rejected character or base token, as it is safe and visible on
// a terminal: a C0 control byte or DEL in caret notation (^[ for ESC, ^? for
// DEL) and, in the UTF-8 build, a C1 control character or a byte that begins
// no well-formed character as <XX> per byte, and a space or format character
// other than the ASCII blank (U+00A0, U+200B, U+3000, U+FEFF...) as its code
// point, <U+FEFF>. On Windows, when the text is `quoted` from the console (or
// given as an argument), where it may carry characters that code page 932
// lacks (see ReadConsoleLine), a C1 control character and such a space or
// format character, in the code page or not, as its code point too:
// <U+009B>, <U+3000>; piped bytes as the Shift_JIS build shows them.
// Everything else as it is.
std::string ShowSafely(std::string_view text, bool quoted);

}  // namespace numerica

#endif  // NUMERICA_CONSOLE_SHOW_H_
