// What the files of the Windows console share (console_windows.cc,
// child_windows.cc): the console's state, the Ctrl-C that its handler
// reports, and the writes and words of Windows itself.
#ifndef NUMERICA_CONSOLE_CONSOLE_WIN32_H_
#define NUMERICA_CONSOLE_CONSOLE_WIN32_H_

#include <windows.h>
// windows.h makes WriteConsole a macro for WriteConsoleA or WriteConsoleW;
// the console defines the program's own.
#undef WriteConsole

#include <cstdio>
#include <string>
#include <string_view>

#include "console/console.h"

namespace numerica {

struct Console {
  HANDLE in = INVALID_HANDLE_VALUE;
  HANDLE out = INVALID_HANDLE_VALUE;  // when the output is a console too
  std::FILE* out_file = nullptr;      // when it is not
  std::string pending;                // the start of a character still to come
  std::wstring wide;                  // reused from write to write
  std::string failure;                // why the last read or write failed
  HANDLE job = nullptr;               // holds the children of RunWork
  bool after_line_end = false;        // the last line read ended with Enter
};

// Whether Ctrl-C (or Ctrl-Break) has come since the last line began to be
// read, and the event that the handler sets when it comes.
bool InterruptCame();
HANDLE InterruptEvent();

// The system's own words for `error`, without the line end it comes with.
std::string SystemMessage(DWORD error);

// Writes `bytes` to `handle`, a file or pipe, whole.
bool WriteBytes(HANDLE handle, std::string_view bytes, std::string& failure);

}  // namespace numerica

#endif  // NUMERICA_CONSOLE_CONSOLE_WIN32_H_
