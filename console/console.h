// A person's console: where lines are typed and edited rather than piped in.
// One implementation per platform; the dialogue never knows which.
#ifndef NUMERICA_CONSOLE_CONSOLE_H_
#define NUMERICA_CONSOLE_CONSOLE_H_

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace numerica {

struct Console;

// Readies the standard streams before anything is read or written: a write
// to a reader that has gone away is an error to report rather than a signal
// that ends the program, and on Windows the streams carry the program's
// bytes as they are, with no translation of line ends.
void PrepareStandardStreams();

// Whether `file` is a person's terminal (on Windows, a console), where the
// output is watched as it comes and should end at a line start.
bool IsTerminal(std::FILE* file);

// Writes `bytes` (in the build's encoding) to `file`, a stream that is not
// the dialogue's console: as bytes, or at a Windows console as the
// characters they stand for. Returns false if the write failed, and then
// sets `failure` to the system's reason, in the build's bytes, unless it
// holds one already: the first failure of a run is the one reported.
bool WriteText(std::FILE* file, std::string_view bytes, std::string& failure);

// As WriteText, for bytes that quote what the person gave (a typed line, an
// argument) or what the system said: on Windows they may hold characters
// that code page 932 lacks (see ReadConsoleLine), shown as themselves at a
// console and as <U+XXXX> anywhere else. The same as WriteText on a POSIX
// system.
bool WriteQuoted(std::FILE* file, std::string_view bytes, std::string& failure);

// The system's own words for the failure of the call just made, in the
// build's bytes: errno's on a POSIX system; on Windows, Windows' own for
// its last error, else the C runtime's for errno.
std::string LastFailure();

// Waits until `in`, a terminal that a person types at while the answers go
// into a pipe or file `out`, has something to read. Returns false, with the
// system's words in `failure`, when the reader of `out` goes away first, so
// that a closed pipe is reported at once rather than a line later. Returns
// true at once where that cannot be watched.
bool AwaitTyping(std::FILE* in, std::FILE* out, std::string& failure);

// Which question a line answers. At a POSIX terminal each keeps its own
// history of lines. The Windows console keeps one history for the program,
// the lines of both questions together: Up at the number question may bring
// back a base line, which is then on the screen, and Enter hands the program
// exactly that line, read as an entry like any other.
enum class Question { kBases, kEntry };

// Opens the console for reading when `in` is a person's console; null
// otherwise, and then the streams are read and written as plain bytes. A
// POSIX terminal's line editor needs `out` to be the terminal too; the
// Windows console reads from the console whatever `out` is, and writes to
// `out` as it is: characters to a console, bytes to a file or pipe. Puts the
// console's input into line input, echo and processed input (Ctrl-C as a
// key the program sees, not an input character).
Console* OpenConsole(std::FILE* in, std::FILE* out);

// Gives the console back exactly as it was found. On Windows, a Ctrl-C or
// Ctrl-Break outside ReadConsoleLine, or the console closing, gives it back
// too and then ends the program as Windows does.
void CloseConsole(Console* console);

enum class ConsoleRead {
  kLine,          // `line` holds the line typed
  kEnd,           // the end of input
  kInputFailed,   // reading failed; ConsoleFailure says why
  kOutputFailed,  // showing the prompt failed; ConsoleFailure says why
  kCancelled,     // Ctrl-C (or Ctrl-Break) dropped the line typed so far
};

// Shows `prompt` and sets `line` to the line typed for `question`, without
// its line end, in the build's bytes. At the end of input (Ctrl-D on an empty
// line at a POSIX terminal, Ctrl-Z and Enter at the Windows console), after
// a failed read and after a line dropped with Ctrl-C (or Ctrl-Break), the
// cursor is left at a fresh line; nothing of a dropped line is ever
// returned, and the caller asks its question again.
//
// On Windows a character that code page 932 lacks (é, an emoji) comes in
// `line` as the byte 0xFF and its code point in six upper-case hexadecimal
// digits; 0xFF begins no character of the code page, so no typed character
// reads as it. WriteConsole and WriteQuoted show it as the character at a
// console and as <U+XXXX> (four digits at least) in a file or pipe.
ConsoleRead ReadConsoleLine(Console& console, std::string_view prompt,
                            Question question, std::string& line);

// The whole character of a line from ReadConsoleLine that begins at
// line[pos], as a rejection names it: in the UTF-8 build the UTF-8
// character; on Windows the CP932 character, double-byte or not, or one that
// the code page lacks; at a POSIX Shift_JIS terminal the byte alone, as
// piped bytes are named.
std::string_view LineCharAt(std::string_view line, std::size_t pos);

// One character of the build's bytes and its code point.
struct CodedChar {
  std::string_view bytes;  // empty when there is no such character
  char32_t code = 0;
};

// On Windows, the character that begins at text[pos] when it is one of code
// page 932, or one that the code page lacks as ReadConsoleLine carries it:
// the console shows each as that character. Elsewhere none, as the bytes of
// a POSIX build are named by its own rules (see ShowSafely).
CodedChar CodedCharAt(std::string_view text, std::size_t pos);

// Writes `bytes` (in the build's encoding) to the console's output and sends
// them out. Returns false on failure; ConsoleFailure says why.
bool WriteConsole(Console& console, std::string_view bytes);

// Why the console's last read or write failed, in the system's own words
// and the build's bytes.
std::string ConsoleFailure(const Console& console);

}  // namespace numerica

#endif  // NUMERICA_CONSOLE_CONSOLE_H_
