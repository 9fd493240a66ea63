#include "console/show.h"

#include <gtest/gtest.h>

#include <string>

#include "console/encoding.h"

namespace numerica {
namespace {

TEST(Utf8CharAt, GivesAWholeCharacterOrOneByte) {
  const struct {
    std::string text;
    std::size_t pos;
    std::string shown;
  } cases[] = {
      {"1A", 1, "A"},
      {"\xEF\xBC\x95"
       "1",
       0, "\xEF\xBC\x95"},                          // ５
      {"1\xE3\x81\x82", 1, "\xE3\x81\x82"},         // あ
      {"\xC3\xA9", 0, "\xC3\xA9"},                  // é
      {"\xF0\x9F\x98\x80", 0, "\xF0\x9F\x98\x80"},  // an emoji
      {"\xE3\x81", 0, "\xE3"},                      // cut short
      {"\xE3"
       "12",
       0, "\xE3"},                      // no continuation
      {"\x81\x82", 0, "\x81"},          // no lead byte
      {"\xC0\xAF", 0, "\xC0"},          // overlong
      {"\xE0\x80\x80", 0, "\xE0"},      // overlong
      {"\xED\xA0\x80", 0, "\xED"},      // a surrogate
      {"\xF4\x90\x80\x80", 0, "\xF4"},  // beyond U+10FFFF
      {"\xE3\x81\xC0", 0, "\xE3"},      // a bad third byte
      {"\xF0\x80\x80\x80", 0, "\xF0"},  // overlong
      {"\xF5\x80\x80\x80", 0, "\xF5"},  // no lead byte above F4
      {"\xFF", 0, "\xFF"},
      {"\x82\xa0", 0, "\x82"},  // Shift_JIS あ
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8CharAt(c.text, c.pos), c.shown) << c.text;
  }
}

TEST(ShowSafely, LeavesNoControlForTheTerminal) {
  const struct {
    std::string text;
    std::string utf8;       // shown by the UTF-8 build
    std::string shift_jis;  // shown by the Shift_JIS build
  } cases[] = {
      {"A", "A", "A"},
      {" ", "<U+0020>", "<U+0020>"},
      {"1 2", "1<U+0020>2", "1<U+0020>2"},
      {std::string(1, '\0'), "^@", "^@"},
      {"\t", "^I", "^I"},
      {"\x1b[2J", "^[[2J", "^[[2J"},
      {"\x1f", "^_", "^_"},
      {"\x7f", "^?", "^?"},
      {"\x80", "<80>", "\x80"},
      {"\xc2\x9b", "<C2><9B>", "\xc2\x9b"},  // U+009B, a C1 control
      {"\xc3\x84", "\xc3\x84", "\xc3\x84"},  // Ä: C3 is no C1 lead
      // Characters that show nothing, named by their code points.
      {"\xc2\xa0", "<U+00A0>", "\xc2\xa0"},
      {"\xe2\x80\x8b", "<U+200B>", "\xe2\x80\x8b"},
      {"\xe3\x80\x80", "<U+3000>", "\xe3\x80\x80"},  // the ideographic space
      {"\xef\xbb\xbf", "<U+FEFF>", "\xef\xbb\xbf"},
      {"\xf3\xa0\x80\x81", "<U+E0001>", "\xf3\xa0\x80\x81"},
      {"\xe2\x80\xaf", "<U+202F>", "\xe2\x80\xaf"},      // the last of a range
      {"\xe2\x80\xb0", "\xe2\x80\xb0", "\xe2\x80\xb0"},  // ‰ just after it
      {"\xe3\x81\x82", "\xe3\x81\x82", "\xe3\x81\x82"},  // あ
      {"\xe3\x81", "<E3><81>", "\xe3\x81"},              // cut short
      {"\x82\xa0", "<82><A0>", "\x82\xa0"},              // Shift_JIS あ
      {"a\x7f\xff", "a^?<FF>", "a^?\xff"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShowSafely(c.text, false), texts::kUtf8 ? c.utf8 : c.shift_jis)
        << c.text;
  }
}

}  // namespace
}  // namespace numerica
