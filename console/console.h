// A person's console: where lines are typed and edited rather than piped in.
// One implementation per platform; the dialogue never knows which.
#ifndef NUMERICA_CONSOLE_CONSOLE_H_
#define NUMERICA_CONSOLE_CONSOLE_H_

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

// Writes `bytes` (in the build's encoding) to `file` outside the dialogue
// (the usage, a report on standard error): as bytes, or at a Windows console
// as the characters they stand for. A failed write through stdio shows in
// ferror(file).
void WriteText(std::FILE* file, std::string_view bytes);

// Which question a line answers; each keeps its own history of lines.
enum class Question { kBases, kEntry };

// Opens the console when both `in` and `out` are a person's terminal; null
// otherwise, and then the streams are read and written as plain bytes.
Console* OpenConsole(std::FILE* in, std::FILE* out);

// Gives the terminal back exactly as it was found.
void CloseConsole(Console* console);

// Shows `prompt` and sets `line` to the line typed for `question`, without
// its line end. Returns false at the end of input (Ctrl-D on an empty line),
// having moved the cursor to a fresh line. A line dropped with Ctrl-C is not
// returned: the prompt is shown again on a fresh line.
bool ReadConsoleLine(Console& console, std::string_view prompt,
                     Question question, std::string& line);

// Writes `bytes` (in the build's encoding) to the console and sends them out.
// Returns false on failure, with errno set.
bool WriteConsole(Console& console, std::string_view bytes);

}  // namespace numerica

#endif  // NUMERICA_CONSOLE_CONSOLE_H_
