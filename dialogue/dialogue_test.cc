/*
 * Checks that a dialogue whose every write fails ends with status 1 and one line on err that
 * carries the system's own reason for a full device.
 */
#include "dialogue/dialogue.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "dialogue/texts.h"

namespace numerica {
namespace {

// The system's words for a write to a full device.
std::string DiskFull() {
#ifdef _WIN32
  char* text = nullptr;
  (void)FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, ERROR_DISK_FULL, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string words(text != nullptr ? text : "");
  (void)LocalFree(text);
  while (!words.empty() && words.back() <= ' ') words.pop_back();
  return words;
#else
  return std::strerror(ENOSPC);
#endif
}

// Runs the dialogue with output into a file that cannot take it.
TEST(RunDialogue, ReportsOutputThatCannotBeWritten) {
  std::FILE* out = std::fopen("/dev/full", "w");
  if (out == nullptr) GTEST_SKIP() << "no /dev/full here";
  std::FILE* in = std::tmpfile();
  ASSERT_NE(in, nullptr);
  (void)std::fputs("10 2\n5\n\n0 0\n", in);
  std::rewind(in);
  std::FILE* err = std::tmpfile();
  EXPECT_EQ(RunDialogue(in, out, err, false), 1);
  std::rewind(err);
  char message[256] = {};
  ASSERT_NE(std::fgets(message, sizeof message, err), nullptr);
  EXPECT_EQ(std::string(message), std::string(texts::kOutputFailed) +
                                      DiskFull() +
                                      std::string(texts::kLineEnd));
  (void)std::fclose(in);
  (void)std::fclose(out);
  (void)std::fclose(err);
}

}  // namespace
}  // namespace numerica
