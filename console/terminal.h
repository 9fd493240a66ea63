// What the files of the POSIX terminal share: the console's state and the
// procedures that one file offers the others.
//
// terminal.cc            open and close, the line editor, writes
// terminal_keys.cc       the keys as read: pastes, CR LF, the plain reader
// terminal_session.cc    signals, the modes as found, the one wait
// history.cc             the histories kept across runs
// editor_utf8.cc or      the editor's encoding: UTF-8, or CP932 through
//   editor_cp932.cc        iconv for the Shift_JIS build
// child_posix.cc         the child process of an entry's work
#ifndef NUMERICA_CONSOLE_TERMINAL_H_
#define NUMERICA_CONSOLE_TERMINAL_H_

#include <histedit.h>

#include <csignal>
#include <cstdio>
#include <cwchar>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/history.h"

namespace numerica {

struct EditorEncoding;  // the editor's encoding's own state

struct Console {
  std::FILE* in = nullptr;
  std::FILE* out = nullptr;
  EditLine* editor = nullptr;
  EditorEncoding* encoding = nullptr;
  LineHistory histories[2];  // by Question
  std::string prompt;        // what the editor shows, until the next read
  int failure = 0;           // errno of the last failed read or write
  // The terminal cannot move the cursor up (TERM unset or dumb), so libedit
  // cannot redraw a line that wraps: the plain reader takes the lines.
  bool plain = false;
  // Keys read from the terminal and not yet handed to the editor.
  std::wstring keys;
  std::size_t keys_taken = 0;
  std::mbstate_t decoding{};  // a character cut between two reads
  bool after_cr = false;      // an LF next is the rest of a CR LF
  int sequence = 0;           // where the keys stand in an escape sequence
};

// A line dropped with Ctrl-C, or input that has ended: either way the cursor
// goes to a fresh line before anything else is shown.
void NewLine(Console& console);

// The line redrawn at once, for a window of a new size or after the program
// was stopped and went on.
void Redraw(Console& console);

// --- terminal_session.cc

// Takes the signals for the session: Ctrl-C and a new window size wait,
// blocked, for the program to wait; the signals that end or stop it first
// give the terminal back as found. Remembers the terminal's modes as found.
bool TakeSession(Console& console);
void GiveSessionBack();

// The plain reader's modes: keys as typed, unechoed, Ctrl-C delivered,
// typed input never flushed, as in the editor's mode.
void SetPlainModes();

// Has the terminal mark pastes (bracketed paste), or no longer, as the line
// editor reads; the signals that end or stop the program unmark them first.
// Returns false if the write failed (console.failure says why).
bool MarkPastes(Console& console, bool marked);

// Whether Ctrl-C came since it was last taken; takes it.
bool TakeInterrupt();
// Whether the window's size changed, or the screen may have, since last
// taken; takes it.
bool TakeResize();

enum class Waited {
  kReady,        // `fd` can be read
  kQuiet,        // nothing came within the time given
  kInterrupted,  // Ctrl-C came (not taken)
  kSignal,       // another signal came, such as a new window size
  kFailed,       // errno says why
};

// The one wait of the session, the only place where Ctrl-C and a new window
// size get through: for `fd` to be readable, at most `most` milliseconds
// (for ever if negative).
Waited WaitFor(int fd, int most);

// Writes `bytes` to `fd` whole, while Ctrl-C may stop the write. Returns
// false if the write failed (errno says why) or Ctrl-C came.
bool WriteStoppable(int fd, std::string_view bytes);

// --- terminal_keys.cc

enum class Keys {
  kTaken,        // console.keys has keys to take
  kEnd,          // the end of input
  kInterrupted,  // Ctrl-C came (not taken)
  kFailed,       // console.failure says why
};

// Waits for keys typed, or for Ctrl-C, and adds what the terminal gives to
// the keys, with CR LF as one line end.
Keys TakeKeys(Console& console);

// Whether the terminal is inside a bracketed paste (between ESC [ 200 ~ and
// ESC [ 201 ~) once `bytes` have been read, the last `got` of them by the
// latest read, when it was `in_paste` before that read. A mark may be cut
// between two reads.
bool InPaste(bool in_paste, std::string_view bytes, std::size_t got);

// Follows the keys through escape sequences, so that the characters of one
// are never taken for text.
void FollowKey(Console& console, wchar_t c);
bool IsText(wchar_t c);

// Keys from UTF-8 into console.keys: a character cut at the end waits for
// the rest; bytes that begin no character are dropped, as libedit drops
// them.
void DecodeUtf8Keys(Console& console, std::string_view utf8);

// A line at a plain terminal, echoed as typed.
ConsoleRead ReadPlainLine(Console& console, std::string_view prompt,
                          std::string& utf8);

// --- editor_utf8.cc or editor_cp932.cc

// Opens the editor on the console's streams, speaking the terminal's
// encoding; CloseEditor frees what OpenEditor took.
EditLine* OpenEditor(Console& console);
void CloseEditor(Console& console);
// Keys from the terminal's bytes into console.keys.
void DecodeKeys(Console& console, std::string_view bytes);
// The build's bytes in the editor's UTF-8, and back.
std::string ToEditor(Console& console, std::string_view bytes);
std::string FromEditor(Console& console, std::string_view utf8);
// The stream that libedit draws on.
std::FILE* Drawn(Console& console);

}  // namespace numerica

#endif  // NUMERICA_CONSOLE_TERMINAL_H_
