// The history files on real files in a directory of the test's own: both
// forms read, sessions at once, the cut beside another session's lines, and
// files that cannot be read or written.
#include "console/history.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

namespace numerica {
namespace {

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void Write(const std::string& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The lines "first" to "last" as numbers, and as a file holds them.
std::vector<std::string> Numbered(int first, int last) {
  std::vector<std::string> lines;
  for (int i = first; i <= last; ++i) lines.push_back(std::to_string(i));
  return lines;
}

std::string FileOf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  return text;
}

// The lines of a libedit history, oldest first.
std::vector<std::string> LinesOf(History* lines) {
  std::vector<std::string> all;
  HistEvent event;
  for (int got = history(lines, &event, H_LAST); got == 0;
       got = history(lines, &event, H_PREV)) {
    all.emplace_back(event.str);
  }
  return all;
}

// Each test in a directory of its own, removed with what it holds, made and
// used by an ordinary user even when the tests run as root, whom no file
// mode keeps out.
class HistoryFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ordinary_ = !was_root_ || seteuid(65534) == 0;  // nobody
    std::string name =
        (std::filesystem::temp_directory_path() / "numerica-history-XXXXXX")
            .string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir_ = name;
  }
  void TearDown() override {
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    if (was_root_ && ordinary_) {
      EXPECT_EQ(seteuid(0), 0);
    }
  }

  const bool was_root_ = geteuid() == 0;
  bool ordinary_ = false;
  std::string dir_;
};

// Waits until a thread of this process waits for a file's lock.
void WaitForALockWaiter() {
  const std::string waiter =
      " -> FLOCK  ADVISORY  WRITE " + std::to_string(getpid()) + " ";
  const std::time_t deadline = std::time(nullptr) + 120;
  while (Contents("/proc/locks").find(waiter) == std::string::npos) {
    ASSERT_LT(std::time(nullptr), deadline) << "no thread waits for the lock";
    (void)usleep(5000);
  }
}

// The file at `path`, locked as another session locks it.
int LockAsAnotherSession(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(flock(fd, LOCK_EX), 0);
  return fd;
}

TEST(HistoryDirectory, FollowsTheEnvironment) {
  const char* unset = nullptr;
  const struct {
    const char* named;  // NUMERICA_HISTORY
    const char* state;  // XDG_STATE_HOME
    const char* home;
    std::string dir;
  } cases[] = {
      {"/kept", "/state", "/home/a", "/kept"},
      {"", "/state", "/home/a", ""},
      {unset, "/state", "/home/a", "/state/numerica"},
      // Empty or relative, XDG_STATE_HOME is no directory: never /numerica.
      {unset, "", "/home/a", "/home/a/.local/state/numerica"},
      {unset, "state", "/home/a", "/home/a/.local/state/numerica"},
      {unset, unset, "/home/a", "/home/a/.local/state/numerica"},
      {unset, "", "", ""},
      {unset, unset, unset, ""},
  };
  const char* names[] = {"NUMERICA_HISTORY", "XDG_STATE_HOME", "HOME"};
  std::optional<std::string> found[std::size(names)];
  for (std::size_t i = 0; i < std::size(names); ++i) {
    if (const char* value = std::getenv(names[i])) found[i] = value;
  }
  auto set = [&names](std::size_t i, const char* value) {
    if (value != nullptr) {
      (void)setenv(names[i], value, 1);
    } else {
      (void)unsetenv(names[i]);
    }
  };
  for (const auto& c : cases) {
    set(0, c.named);
    set(1, c.state);
    set(2, c.home);
    EXPECT_EQ(HistoryDirectory(), c.dir)
        << (c.named ? c.named : "unset") << ", "
        << (c.state ? c.state : "unset") << ", " << (c.home ? c.home : "unset");
  }
  for (std::size_t i = 0; i < std::size(names); ++i) {
    set(i, found[i] ? found[i]->c_str() : nullptr);
  }
}

// Files as they may be found: what is read, and the file after.
TEST_F(HistoryFile, ReadsBothForms) {
  const struct {
    std::string found;
    std::vector<std::string> lines;
    std::string after;
  } cases[] = {
      {"", {}, ""},
      {"10 3\n5\n", {"10 3", "5"}, "10 3\n5\n"},
      {"1\n\n2\n", {"1", "2"}, "1\n\n2\n"},  // empty lines passed over
      {"1\n2", {"1", "2"}, "1\n2\n"},        // ended, for the next line
      {FileOf(Numbered(1, 1000)), Numbered(1, 1000), FileOf(Numbered(1, 1000))},
      {FileOf(Numbered(1, 1200)), Numbered(201, 1200),
       FileOf(Numbered(201, 1200))},
      // libedit's form, read and rewritten in this program's: vis-encoded
      // blanks, backslashes and controls; outside a UTF-8 locale, every
      // byte above 0x7F as \M-.
      {"_HiStOrY_V2_\n10\\0403\n\\M-o\\M-=\\M-1\\0403\na\\134b\nx\\011y\n"
       "'3'3\n\\040\\040lead\ntrail\\040\n\\^Az\n",
       {"10 3", "\xEF\xBD\xB1 3", "a\\b", "x\ty", "'3'3", "  lead", "trail ",
        "\x01z"},
       "10 3\n\xEF\xBD\xB1 3\na\\b\nx\ty\n'3'3\n  lead\ntrail \n\x01z\n"},
      {"_HiStOrY_V2_\n\xEF\xBD\xB1\\0403\n",
       {"\xEF\xBD\xB1 3"},
       "\xEF\xBD\xB1 3\n"},
      {"_HiStOrY_V2_\n", {}, ""},
  };
  const std::string path = dir_ + "/numbers_history";
  for (const auto& c : cases) {
    Write(path, c.found);
    EXPECT_EQ(LoadHistoryFile(path), c.lines) << c.found;
    EXPECT_EQ(Contents(path), c.after) << c.found;
    EXPECT_EQ(LoadHistoryFile(path), c.lines) << "read again: " << c.found;
  }
  EXPECT_EQ(std::filesystem::directory_entry(path + ".new").exists(), false);
}

// Whatever libedit's H_SAVE writes, as the program wrote it before.
TEST_F(HistoryFile, ReadsWhatLibeditSaved) {
  const std::vector<std::string> lines = {
      "10 3", "\xEF\xBD\xB1 3", "a\\b\\0403", "x\ty", "6\r7", " ", "\xFF"};
  const std::string path = dir_ + "/bases_history";
  History* saved = history_init();
  HistEvent event;
  (void)history(saved, &event, H_SETSIZE, 100);
  for (const std::string& line : lines) {
    (void)history(saved, &event, H_ENTER, line.c_str());
  }
  ASSERT_GE(history(saved, &event, H_SAVE, path.c_str()), 0);
  history_end(saved);
  EXPECT_EQ(LoadHistoryFile(path), lines);
  EXPECT_EQ(Contents(path), FileOf(lines));
}

// Any line that can be typed comes back as it went in, but for those that
// the file cannot hold.
TEST_F(HistoryFile, AppendedLinesComeBack) {
  const std::vector<std::string> kept = {
      "10 3",
      "  lead",
      "trail ",
      "a\\b\\0403",
      "x\ty\x01\x1b[A",
      "6\r7",
      "\xEF\xBD\xB1 3",
      "\xFF\xFE",  // no UTF-8
      std::string("1\0"
                  "2",
                  3),  // NUL
      "_HiStOrY_V2_ ",
      std::string(70'000, '7'),  // more than one read
  };
  const std::string not_kept[] = {"", "5\n6", "\n", "_HiStOrY_V2_"};
  // The directories are made as the first line comes.
  const std::string path = dir_ + "/state/numerica/numbers_history";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    EXPECT_TRUE(AppendHistoryFile(path, kept[i])) << i;
    EXPECT_FALSE(AppendHistoryFile(path, not_kept[i % std::size(not_kept)]))
        << not_kept[i % std::size(not_kept)];
  }
  EXPECT_EQ(Contents(path), FileOf(kept));
  EXPECT_EQ(LoadHistoryFile(path), kept);
  struct stat made {};
  ASSERT_EQ(stat((dir_ + "/state").c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 0777, 0700u);
}

// Two sessions at once, each line written as it is entered: a third sees
// them all, in the order they were entered; a repeat in one session is kept
// once.
TEST_F(HistoryFile, SessionsAtOnceKeepEachOthersLines) {
  const struct {
    int session;
    const char* line;
  } typed[] = {{0, "10 3"}, {1, "10 2"}, {0, "5"}, {0, "5"},
               {1, "5"},    {1, "1"},    {0, "25"}};
  LineHistory sessions[3];
  for (LineHistory& session : sessions) {
    ASSERT_TRUE(NewHistory(session, dir_, Question::kEntry));
    LoadHistory(session);
  }
  for (const auto& t : typed) Remember(sessions[t.session], t.line);
  LineHistory third;
  ASSERT_TRUE(NewHistory(third, dir_, Question::kEntry));
  LoadHistory(third);
  EXPECT_EQ(LinesOf(third.lines),
            (std::vector<std::string>{"10 3", "10 2", "5", "1", "25"}));
  EXPECT_EQ(Contents(dir_ + "/numbers_history"), "10 3\n10 2\n5\n5\n1\n25\n");
  EXPECT_EQ(LinesOf(sessions[0].lines),
            (std::vector<std::string>{"10 3", "5", "25"}));
  for (LineHistory& session : sessions) CloseHistory(session);
  CloseHistory(third);
}

// The cut waits for a line another session is appending, and keeps it.
TEST_F(HistoryFile, CutWaitsForAnotherSessionsLine) {
  const std::string path = dir_ + "/numbers_history";
  Write(path, FileOf(Numbered(1, 1200)));
  const int other = LockAsAnotherSession(path);
  std::vector<std::string> loaded;
  std::thread cut([&] { loaded = LoadHistoryFile(path); });
  WaitForALockWaiter();
  EXPECT_EQ(write(other, "b\n", 2), 2);
  (void)close(other);
  cut.join();
  std::vector<std::string> lines = Numbered(202, 1200);
  lines.emplace_back("b");
  EXPECT_EQ(loaded, lines);
  EXPECT_EQ(Contents(path), FileOf(lines));
}

// A line that waits while another session's cut replaces the file goes into
// the new file, not the old one, which nobody reads again.
TEST_F(HistoryFile, LineWaitingForACutGoesIntoTheNewFile) {
  const std::string path = dir_ + "/numbers_history";
  Write(path, FileOf(Numbered(1, 1200)));
  const int other = LockAsAnotherSession(path);
  bool appended = false;
  std::thread append([&] { appended = AppendHistoryFile(path, "b"); });
  WaitForALockWaiter();
  // The other session's cut: a new file renamed over the old, under the old
  // one's lock.
  Write(path + ".new", FileOf(Numbered(201, 1200)));
  EXPECT_EQ(rename((path + ".new").c_str(), path.c_str()), 0);
  (void)close(other);
  append.join();
  EXPECT_TRUE(appended);
  std::vector<std::string> lines = Numbered(201, 1200);
  lines.emplace_back("b");
  EXPECT_EQ(Contents(path), FileOf(lines));
}

// What keeps a history file from being read or written.
enum class Obstacle {
  kUnwritableDirectory,  // and no file in it
  kFileInAnUnwritableDirectory,
  kUnwritableFile,
  kUnreadableFile,
  kDirectoryIsAFile,
  kFileIsADirectory,
  kFileIsAFifo,
};

// Makes the directory `dir` and its history file behind `obstacle`: where
// the file is a regular one, with the lines 1 to 1,001. Returns the file's
// path.
std::string PutInTheWay(Obstacle obstacle, const std::string& dir) {
  std::string path = dir + "/bases_history";
  if (obstacle == Obstacle::kDirectoryIsAFile) {
    Write(dir, "");
    return path;
  }
  EXPECT_EQ(mkdir(dir.c_str(), 0700), 0);
  switch (obstacle) {
    case Obstacle::kUnwritableDirectory:
      break;
    case Obstacle::kFileIsADirectory:
      EXPECT_EQ(mkdir(path.c_str(), 0700), 0);
      break;
    case Obstacle::kFileIsAFifo:
      EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
      break;
    default:
      Write(path, FileOf(Numbered(1, 1001)));
  }
  if (obstacle == Obstacle::kUnwritableDirectory ||
      obstacle == Obstacle::kFileInAnUnwritableDirectory) {
    EXPECT_EQ(chmod(dir.c_str(), 0500), 0);
  }
  if (obstacle == Obstacle::kUnwritableFile) {
    EXPECT_EQ(chmod(path.c_str(), 0400), 0);
  }
  if (obstacle == Obstacle::kUnreadableFile) {
    EXPECT_EQ(chmod(path.c_str(), 0200), 0);
  }
  return path;
}

// A file that cannot be read gives no lines, one that cannot be written
// takes none, quietly, and neither is harmed: a file that cannot be
// replaced is not cut.
TEST_F(HistoryFile, PassesOverWhatCannotBeReadOrWritten) {
  const std::vector<std::string> none;
  const struct {
    Obstacle obstacle;
    bool file;  // a regular file, which keeps its lines
    std::vector<std::string> loaded;
    bool appended;
  } cases[] = {
      {Obstacle::kUnwritableDirectory, false, none, false},
      {Obstacle::kFileInAnUnwritableDirectory, true, Numbered(2, 1001), true},
      {Obstacle::kUnwritableFile, true, Numbered(2, 1001), false},
      {Obstacle::kUnreadableFile, true, none, true},
      {Obstacle::kDirectoryIsAFile, false, none, false},
      {Obstacle::kFileIsADirectory, false, none, false},
      {Obstacle::kFileIsAFifo, false, none, false},
  };
  if (!ordinary_) GTEST_SKIP() << "root cannot act as an ordinary user";
  for (const auto& c : cases) {
    const int row = static_cast<int>(c.obstacle);
    const std::string sub = dir_ + "/" + std::to_string(row);
    const std::string path = PutInTheWay(c.obstacle, sub);
    EXPECT_EQ(LoadHistoryFile(path), c.loaded) << row;
    EXPECT_EQ(AppendHistoryFile(path, "b"), c.appended) << row;
    (void)chmod(sub.c_str(), 0700);
    (void)chmod(path.c_str(), 0600);
    std::vector<std::string> after = Numbered(1, 1001);
    if (c.appended) after.emplace_back("b");
    if (c.file) {
      EXPECT_EQ(Contents(path), FileOf(after)) << row;
    } else {
      EXPECT_FALSE(std::filesystem::is_regular_file(path)) << row;
    }
    EXPECT_FALSE(std::filesystem::exists(path + ".new")) << row;
  }
}

}  // namespace
}  // namespace numerica
