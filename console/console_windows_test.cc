#include "console/console_windows.h"

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"

namespace numerica {
namespace {

TEST(AppendWide, ShowsEveryByteOnce) {
  const struct {
    std::string bytes;
    bool more_follow;
    bool typed;
    std::wstring wide;
    std::size_t taken;
  } cases[] = {
      {"1\x82\xa0\r\n", false, false, L"1\u3042\r\n", 5},  // 1あ CR LF
      {"\xb1", false, false, L"\uff71", 1},                // half-width ｱ
      {"\x82 ", false, false, L"<82> ", 2},                // a lead byte alone
      {"1\x82", true, false, L"1", 1},             // its trail may follow
      {"1\x82", false, false, L"1<82>", 2},        // or never will
      {"\x81\x7f", false, false, L"<81>\x7f", 2},  // no trail byte
      {"", true, false, L"", 0},
      // A character that the code page lacks, typed or in an argument.
      {"\xff"
       "0000E9!",
       false, true, L"\u00e9!", 8},
      {"\xff"
       "01F600",
       false, true, L"\xd83d\xde00", 7},  // an emoji
      {"1\xff"
       "0000",
       true, true, L"1", 1},  // the rest to come
      {"1\xff"
       "0000",
       false, true, L"1<FF>0000", 6},  // or never
      {"\xff"
       "0000E9",
       false, false, L"<FF>0000E9", 7},  // piped bytes
      {"\xff"
       "0000e9",
       false, true, L"<FF>0000e9", 7},  // not the form
  };
  for (const auto& c : cases) {
    std::wstring wide = L"^";
    EXPECT_EQ(AppendWide(c.bytes, c.more_follow, c.typed, wide), c.taken)
        << c.bytes;
    EXPECT_EQ(wide, L"^" + c.wide) << c.bytes;
  }
}

TEST(ToConsoleBytes, GivesCodePage932AndCarriesWhatItLacks) {
  const struct {
    std::wstring wide;
    std::string bytes;
    std::string visible;  // in a file or pipe
  } cases[] = {
      {L"\u3042"
       L"1'",
       "\x82\xa0"
       "1'",
       "\x82\xa0"
       "1'"},
      {L"\uff11", "\x82\x50", "\x82\x50"},  // full-width １
      {L"\u00e9",
       "\xff"
       "0000E9",
       "<U+00E9>"},
      {L"\xd83d\xde00",
       "\xff"
       "01F600",
       "<U+1F600>"},  // an emoji
      {L"a\xd800"
       L"b",
       "a\xff"
       "00D800b",
       "a<U+D800>b"},  // a lone surrogate
      {L"?\x1a", "?\x1a", "?\x1a"},
      {L"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToConsoleBytes(c.wide), c.bytes) << c.visible;
    EXPECT_EQ(ToVisibleBytes(c.bytes), c.visible);
    std::wstring back;
    EXPECT_EQ(AppendWide(c.bytes, false, true, back), c.bytes.size());
    EXPECT_EQ(back, c.wide) << c.visible;
  }
}

TEST(TypedCharAt, GivesTheWholeCharacter) {
  const std::string line =
      "1\x82\xa0\xff"
      "0000E9"
      "\xb1"
      "2";
  const struct {
    std::size_t pos;
    std::string shown;
  } cases[] = {
      {0, "1"},
      {1, "\x82\xa0"},
      {3,
       "\xff"
       "0000E9"},
      {10, "\xb1"},
      {11, "2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TypedCharAt(line, c.pos), c.shown) << c.pos;
  }
}

}  // namespace
}  // namespace numerica
