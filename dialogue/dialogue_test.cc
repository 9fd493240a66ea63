#include "dialogue/dialogue.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "dialogue/texts.h"

namespace numerica {
namespace {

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
                                      std::strerror(ENOSPC) +
                                      std::string(texts::kLineEnd));
  (void)std::fclose(in);
  (void)std::fclose(out);
  (void)std::fclose(err);
}

}  // namespace
}  // namespace numerica
