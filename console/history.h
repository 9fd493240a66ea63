// The histories of the lines typed at a POSIX terminal, one per question,
// and the files that keep them across runs. Every session at the terminal
// appends each line to its file as it is entered, under the file's lock
// (flock), so that sessions running at once keep each other's lines and a
// session ended by a signal loses none; the file is cut to its last lines
// as a session starts, under the same lock.
//
// A file holds the lines in UTF-8, oldest first, each ended by LF. A line
// that holds LF itself (typed after Ctrl-V) stays in the session's history
// only. A file that libedit's H_SAVE wrote (first line _HiStOrY_V2_, lines
// encoded with strvis) is read too, and rewritten in this form.
#ifndef NUMERICA_CONSOLE_HISTORY_H_
#define NUMERICA_CONSOLE_HISTORY_H_

#include <histedit.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace numerica {

// How many lines a history keeps, in the session and in its file.
inline constexpr std::size_t kHistoryLines = 1000;

// The history of one question.
struct LineHistory {
  History* lines = nullptr;  // libedit's, for Up and Down
  std::string file;          // where the lines are kept; empty if nowhere
};

// The directory of the histories: NUMERICA_HISTORY if set (set empty, none),
// else numerica/ under XDG_STATE_HOME if that is an absolute path, else
// ~/.local/state/numerica. Empty if none.
std::string HistoryDirectory();

// Makes `history` the empty history of `question`, to be kept in its file
// in `dir` (in none if `dir` is empty). Returns false if libedit cannot
// make it. Either way CloseHistory ends it.
bool NewHistory(LineHistory& history, const std::string& dir,
                Question question);

// Adds the lines of the history's file to the history (see
// LoadHistoryFile). A file that cannot be read is passed over.
void LoadHistory(LineHistory& history);

// Adds `line` (UTF-8, without its line end) to the history, unless it is
// empty or the same as the last line, and appends it to the history's file,
// creating the file and its directories if need be. A file that cannot be
// written is passed over.
void Remember(LineHistory& history, std::string_view line);

void CloseHistory(LineHistory& history);

// The last kHistoryLines lines (not empty ones) of the history file at
// `path`, oldest first; none if it cannot be read. Under the file's lock,
// leaves it holding just those lines in this program's form, where it can
// be written: so a line another session appends meanwhile is kept, after
// them.
std::vector<std::string> LoadHistoryFile(const std::string& path);

// Appends `line` (without its line end) to the history file at `path` under
// its lock, creating the file and its directories if need be. Returns
// whether it was written; a line that is empty, holds LF, or reads as the
// mark of libedit's form, is not.
bool AppendHistoryFile(const std::string& path, std::string_view line);

}  // namespace numerica

#endif  // NUMERICA_CONSOLE_HISTORY_H_
