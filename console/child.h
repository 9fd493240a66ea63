// The child process of RunWork, one implementation per platform
// (child_posix.cc, child_windows.cc): what the relay in work.cc needs of the
// system, and nothing of the relay's rules.
#ifndef NUMERICA_CONSOLE_CHILD_H_
#define NUMERICA_CONSOLE_CHILD_H_

#include <string>
#include <string_view>

#include "console/console.h"
#include "console/work.h"

namespace numerica {

struct Child;  // the platform's handles of one child

enum class ChildStart {
  kStarted,      // the child runs; its output is to be awaited
  kNone,         // no child could be had: the work is to be done here
  kInterrupted,  // Ctrl-C came since the entry's line was read
};

// Starts a child that does work(request, its output).
ChildStart StartChild(Console& console, std::string_view request, Work work,
                      Child*& child);

enum class ChildEvent {
  kOutput,       // `bytes` holds what the child wrote
  kQuiet,        // nothing for `quiet`
  kEnded,        // the child has ended, or died, and said all it had
  kInterrupted,  // Ctrl-C came
};

// Waits for the child's output, at most `quiet` milliseconds (for ever if
// negative), or
// for Ctrl-C.
ChildEvent AwaitChild(Console& console, Child& child, int quiet,
                      std::string& bytes);

// Ends the child, at once and for good if it still runs, and frees it.
void EndChild(Child* child);

enum class Shown {
  kShown,
  kInterrupted,  // Ctrl-C came while the console did not take the bytes
  kFailed,       // ConsoleFailure says why
};

// Writes `bytes` to the console while Ctrl-C may stop the write: a terminal
// that is not read can hold a write up for ever.
Shown ShowWhileWorking(Console& console, std::string_view bytes);

// The console window's width in columns, or 0 when it cannot be known.
int WindowColumns(Console& console);

// The columns that `bytes`, in the build's bytes, take at the console.
int DisplayWidth(std::string_view bytes);

// What shows the busy text and what takes it away again, while it shows
// (both empty otherwise): a signal that stops the program takes it away
// first and shows it again when the program goes on; one that ends the
// program takes it away.
void NoteBusy(std::string_view show, std::string_view erase);

}  // namespace numerica

#endif  // NUMERICA_CONSOLE_CHILD_H_
