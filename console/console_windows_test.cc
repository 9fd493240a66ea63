#include "console/console_windows.h"

#include <gtest/gtest.h>

#include <string>

namespace numerica {
namespace {

TEST(AppendWide, ShowsEveryByteOnce) {
  const struct {
    std::string bytes;
    bool more_follow;
    std::wstring wide;
    std::size_t taken;
  } cases[] = {
      {"1\x82\xa0\r\n", false, L"1\u3042\r\n", 5},  // 1あ CR LF
      {"\xb1", false, L"\uff71", 1},                // half-width ｱ
      {"\x82 ", false, L"<82> ", 2},                // a lead byte alone
      {"1\x82", true, L"1", 1},                     // its trail may follow
      {"1\x82", false, L"1<82>", 2},                // or never will
      {"\x81\x7f", false, L"<81>\x7f", 2},          // no trail byte
      {"", true, L"", 0},
  };
  for (const auto& c : cases) {
    std::wstring wide = L"^";
    EXPECT_EQ(AppendWide(c.bytes, c.more_follow, wide), c.taken) << c.bytes;
    EXPECT_EQ(wide, L"^" + c.wide) << c.bytes;
  }
}

TEST(ToConsoleBytes, GivesCodePage932) {
  EXPECT_EQ(ToConsoleBytes(L"\u3042"
                           L"1'"),
            "\x82\xa0"
            "1'");
  EXPECT_EQ(ToConsoleBytes(L"\uff15"), "\x82\x54");         // full-width ５
  EXPECT_EQ(ToConsoleBytes(L"\u00e9\xd83d\xde00"), "???");  // not in it
  EXPECT_EQ(ToConsoleBytes(L""), "");
}

}  // namespace
}  // namespace numerica
