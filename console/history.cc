// The histories of a POSIX terminal, one of the base lines and one of the
// entries, kept across runs in files under the state directory.
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "console/terminal.h"

namespace numerica {
namespace {

constexpr const char* kHistoryFiles[] = {"bases_history", "numbers_history"};

std::string HistoryFile(const Console& console, int question) {
  return console.history_dir + "/" + kHistoryFiles[question];
}

// Creates `dir` and the directories above it that are missing, for the
// owner alone.
void MakeDirectories(const std::string& dir) {
  for (std::size_t slash = dir.find('/', 1); slash != std::string::npos;
       slash = dir.find('/', slash + 1)) {
    (void)mkdir(dir.substr(0, slash).c_str(), 0700);
  }
  (void)mkdir(dir.c_str(), 0700);
}

}  // namespace

// NUMERICA_HISTORY if set (set empty, none), else numerica/ under
// XDG_STATE_HOME, else ~/.local/state/numerica/.
std::string HistoryDirectory() {
  if (const char* named = std::getenv("NUMERICA_HISTORY")) return named;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state) {
    return std::string(state) + "/numerica";
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::string(home) + "/.local/state/numerica";
  }
  return {};
}

History* NewHistory() {
  History* history = history_init();
  if (history == nullptr) return nullptr;
  HistEvent event;
  (void)::history(history, &event, H_SETSIZE, 1000);
  (void)::history(history, &event, H_SETUNIQUE, 1);
  return history;
}

// A file that cannot be read or written is passed over without a word.
void LoadHistories(Console& console) {
  if (console.history_dir.empty()) return;
  for (int question = 0; question < 2; ++question) {
    HistEvent event;
    (void)::history(console.histories[question], &event, H_LOAD,
                    HistoryFile(console, question).c_str());
  }
}

void SaveHistories(Console& console) {
  if (console.history_dir.empty()) return;
  MakeDirectories(console.history_dir);
  for (int question = 0; question < 2; ++question) {
    HistEvent event;
    (void)::history(console.histories[question], &event, H_SAVE,
                    HistoryFile(console, question).c_str());
  }
}

void Remember(Console& console, Question question, std::string_view utf8) {
  if (utf8.empty()) return;
  HistEvent event;
  (void)::history(console.histories[static_cast<int>(question)], &event,
                  H_ENTER, std::string(utf8).c_str());
}

}  // namespace numerica
