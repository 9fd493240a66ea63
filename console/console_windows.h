// The conversions of the Windows console between the build's bytes (code
// page 932) and the UTF-16 that the console API speaks.
#ifndef NUMERICA_CONSOLE_CONSOLE_WINDOWS_H_
#define NUMERICA_CONSOLE_CONSOLE_WINDOWS_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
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

// A Ctrl-C (or Ctrl-Break) as the console's control handler reports it, from
// a thread of its own.
struct Interrupt {
  std::atomic<bool> came{false};     // the key was pressed
  std::atomic<bool> handled{false};  // and the handler is done with it
};

// One read of typed characters: up to `size` of them into `buffer`, their
// number in `count`. Returns false when the read failed, with the system's
// code in `error`.
using ReadChars = bool (*)(void* source, wchar_t* buffer, std::size_t size,
                           std::size_t& count, std::uint32_t& error);

enum class Typed {
  kLine,         // `typed` holds the line, with its line end
  kEnd,          // nothing came: the end of input
  kDropped,      // Ctrl-C cut the line short, before its line end
  kDroppedLine,  // Ctrl-C dropped the line, its line end read too
  kFailed,       // reading failed; `error` says why
};

// Reads one line as typed into `typed`, a piece at a time through `read`.
// After a Ctrl-C that `interrupt` reports the line is dropped whole: the rest
// of it, which the console may hold already, is read up to its line end and
// thrown away, and `typed` is left empty. A read that gives nothing waits a
// moment for the handler, which may come just after it: Windows ends the
// read at the key and calls the handler on another thread.
Typed ReadTypedLine(ReadChars read, void* source, Interrupt& interrupt,
                    std::wstring& typed, std::uint32_t& error);

// Whether a line end must follow a read that ended as `result`, so that the
// next question, or a report, starts a line of its own. At the console
// (`at_console`) the echo of Enter has ended the line already; in a file
// nothing has.
bool NeedsLineEnd(Typed result, bool at_console);

}  // namespace numerica

#endif  // NUMERICA_CONSOLE_CONSOLE_WINDOWS_H_
