// An entry's work at a person's console, where Ctrl-C can stop it. The one
// contract of both platforms:
//
// - The work runs in a child process, which Ctrl-C (or Ctrl-Break) stops
//   from the moment the entry's line has been read, even inside one long
//   GMP call. Whatever the child has not shown is dropped, and no work for
//   the request goes on after RunWork returns.
// - The child's output is shown as it comes. After kBusyAfter without any,
//   the busy text is shown, only where the cursor stands at a line start
//   (output that stopped mid-line gets none) and only where its display
//   width is less than the window's, so that it never wraps.
// - The busy text is gone before anything else is shown: output, the next
//   question, a report, or the shell's prompt.
// - The cursor always ends at a line start, also when Ctrl-C stops the work
//   or the child dies in the middle of a line.
// - With no child to be had, the work is done in this process, its output
//   shown once it is done; Ctrl-C cannot stop it then.
#ifndef NUMERICA_CONSOLE_WORK_H_
#define NUMERICA_CONSOLE_WORK_H_

#include <cstdio>
#include <optional>
#include <string_view>

#include "console/console.h"

namespace numerica {

// The work of one entry: reads `request` and writes the answer, in the
// build's bytes, to `out`.
using Work = void (*)(std::string_view request, std::FILE* out);

enum class WorkEnd {
  kDone,          // everything the work wrote has been shown
  kCancelled,     // Ctrl-C stopped it; the cursor is at a line start
  kOutputFailed,  // showing its output failed; ConsoleFailure says why
};

// How long the work may be silent before the busy text shows, in
// milliseconds. (<chrono> cannot be had: its texts do not compile to CP932.)
inline constexpr int kBusyAfter = 1000;

// Runs work(request, out) as the contract above says, showing `busy` (in
// the build's bytes) while it is silent. On Windows the child is this
// program started again, which does the work that its main hands to
// ServeWork; `work` must be that one.
WorkEnd RunWork(Console& console, std::string_view request, Work work,
                std::string_view busy);

// Called first by main, with its arguments in the build's bytes. Where the
// child of RunWork is this program started again (Windows), this is that
// child: it reads the request on standard input, writes what `work` writes
// to standard output, and returns the status to exit with. Anywhere else,
// and for any other arguments, it returns nothing and main goes on.
std::optional<int> ServeWork(int argc, const char* const* argv, Work work);

}  // namespace numerica

#endif  // NUMERICA_CONSOLE_WORK_H_
