#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/terminal.h"

namespace numerica {
namespace {

const std::string kStart = "\033[200~";
const std::string kEnd = "\033[201~";

// Whether each read, in turn, leaves the terminal inside a paste, as the
// reads of one batch are followed (from outside a paste).
std::vector<bool> AfterEachRead(const std::vector<std::string>& reads) {
  std::vector<bool> after;
  std::string bytes;
  bool in_paste = false;
  for (const std::string& read : reads) {
    bytes += read;
    in_paste = InPaste(in_paste, bytes, read.size());
    after.push_back(in_paste);
  }
  return after;
}

TEST(InPaste, FollowsTheMarksAcrossReads) {
  const struct {
    std::vector<std::string> reads;
    std::vector<bool> after;
  } cases[] = {
      {{"12"}, {false}},
      {{kStart + "12" + kEnd}, {false}},
      {{kStart + "12"}, {true}},
      {{kStart + "1", "2", "3"}, {true, true, true}},
      {{kStart + "1", "2" + kEnd + "3"}, {true, false}},
      {{"1" + kEnd}, {false}},  // the end of a paste begun before
      {{kStart + "1" + kEnd + "2" + kStart + "3"}, {true}},
      {{kStart + "1", kEnd + "2" + kStart + "3"}, {true, true}},
      {{kStart + "1", "2" + kStart + "3" + kEnd}, {true, false}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AfterEachRead(c.reads), c.after)
        << testing::PrintToString(c.reads);
  }
}

TEST(InPaste, FindsAMarkCutBetweenTwoReads) {
  // A paste begun, and one begun and ended, cut into two reads at every
  // place, marks too.
  const std::string begun = "1" + kStart + "23";
  const std::string whole = begun + kEnd + "4";
  const std::size_t text = 1 + kStart.size();  // where the pasted text starts
  const std::size_t after = whole.size() - 1;  // where the paste has ended
  for (const std::string& keys : {begun, whole}) {
    for (std::size_t cut = 1; cut < keys.size(); ++cut) {
      const std::vector<std::string> reads = {keys.substr(0, cut),
                                              keys.substr(cut)};
      const std::vector<bool> expected = {cut >= text && cut < after,
                                          keys == begun};
      EXPECT_EQ(AfterEachRead(reads), expected)
          << testing::PrintToString(reads);
    }
  }
}

}  // namespace
}  // namespace numerica
