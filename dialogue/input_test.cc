/*
 * Tests the base-token parsers on tables of strings, and the stream readers on bytes written to a
 * temporary file. FileWith makes that file, and ReadAll repeats one read until `ended` is set,
 * collecting each result. The line-reading cases hold two sets of expectations, one of which is
 * picked by `texts::kLfEndsLine`, so the same table checks both builds.
 */
#include "dialogue/input.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dialogue/texts.h"

namespace numerica {
namespace {

// "$0000000FF" has nine hex digits, but the leading zero is not significant, so only eight count
// and it reads as 255. The minimum is written as -2147483647 - 1 because the literal 2147483648
// does not fit in a 32-bit int before it is negated.
TEST(ParseBaseToken, ReadsDecimalAndHexadecimalForms) {
  const struct {
    std::string token;
    std::int32_t value;
  } cases[] = {
      {"10", 10},
      {"+10", 10},
      {"-3", -3},
      {"010", 10},
      {"$A", 10},
      {"xa", 10},
      {"X1f", 31},
      {"0xA", 10},
      {"0XfF", 255},
      {"$FFFFFFFF", -1},
      {"$0000000FF", 255},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"", 0},
      {"00000000000000000000000000000010", 10},
  };
  for (const auto& c : cases) {
    // Starting at 12345 makes a call that returns kInteger without setting `value` fail the value
    // check.
    std::int32_t value = 12345;
    EXPECT_EQ(ParseBaseToken(c.token, value), TokenKind::kInteger) << c.token;
    EXPECT_EQ(value, c.value) << c.token;
  }
}

// "$123456789" has nine significant hex digits and is kTooLarge, while "$0000000FF", the same
// length, passes. Every case here must leave `value` at 12345.
TEST(ParseBaseToken, SortsOutTheRest) {
  const struct {
    std::string token;
    TokenKind kind;
  } cases[] = {
      {"abc", TokenKind::kInvalid},
      {"1.5", TokenKind::kInvalid},
      {"-", TokenKind::kInvalid},
      {"+", TokenKind::kInvalid},
      {"$", TokenKind::kInvalid},
      {"0x", TokenKind::kInvalid},
      {"+$5", TokenKind::kInvalid},
      {"-0x5", TokenKind::kInvalid},
      {"00x5", TokenKind::kInvalid},
      {"+-5", TokenKind::kInvalid},
      {"--5", TokenKind::kInvalid},
      {"$-5", TokenKind::kInvalid},
      {"$+5", TokenKind::kInvalid},
      {"0x0x5", TokenKind::kInvalid},
      {"$G", TokenKind::kInvalid},
      {"10a", TokenKind::kInvalid},
      {"\xEF\xBC\x91", TokenKind::kInvalid},
      {"99999999999", TokenKind::kTooLarge},
      {"2147483648", TokenKind::kTooLarge},
      {"-2147483649", TokenKind::kTooLarge},
      {"$123456789", TokenKind::kTooLarge},
      {"99999999999999999999999999999999", TokenKind::kTooLarge},
  };
  for (const auto& c : cases) {
    std::int32_t value = 12345;
    EXPECT_EQ(ParseBaseToken(c.token, value), c.kind) << c.token;
    EXPECT_EQ(value, 12345) << c.token;
  }
}

TEST(ParseLoneBaseToken, ReadsOneTokenWithBlanksAround) {
  // Thirty zeros plus "10" make 32 bytes, exactly kMaxTokenBytes, so they form one token. Plus
  // "010" they make 33 bytes, which are cut into two tokens and so are kInvalid.
  const std::string longest(30, '0');
  const struct {
    std::string text;
    TokenKind kind;
    std::int32_t value;  // when kInteger
  } cases[] = {
      {"10", TokenKind::kInteger, 10},
      {" 10", TokenKind::kInteger, 10},
      {"\t$A \r\n", TokenKind::kInteger, 10},
      {std::string("\0 0x10\x1A", 6), TokenKind::kInteger, 16},
      {"", TokenKind::kInteger, 0},  // as at the end of input
      {"  ", TokenKind::kInteger, 0},
      {" " + longest + "10 ", TokenKind::kInteger, 10},
      {longest + "010", TokenKind::kInvalid, 0},  // 33 bytes are two tokens
      {"1 0", TokenKind::kInvalid, 0},
      {"10\x1A"
       "2",
       TokenKind::kInvalid, 0},
      {"10\xC2\xA0", TokenKind::kInvalid, 0},  // no ASCII blank
      {" 1.5", TokenKind::kInvalid, 0},
      {"99999999999 ", TokenKind::kTooLarge, 0},
  };
  for (const auto& c : cases) {
    std::int32_t value = 12345;
    EXPECT_EQ(ParseLoneBaseToken(c.text, value), c.kind) << c.text;
    // The expected number counts only for kInteger; every other kind must leave the sentinel in
    // place.
    EXPECT_EQ(value, c.kind == TokenKind::kInteger ? c.value : 12345) << c.text;
  }
}

// A temporary file that holds `bytes`, ready to be read from the start.
std::FILE* FileWith(const std::string& bytes) {
  // Returns null when no temporary file can be made; callers turn that into a test failure.
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return nullptr;
  (void)std::fwrite(bytes.data(), 1, bytes.size(), file);
  // The write leaves the position at the end, so the file is rewound for reads to start at its
  // first byte.
  std::rewind(file);
  return file;
}

// Reads `bytes` with `read` until input has ended, collecting what each call
// gave; a read that meets the end gives an empty item.
template <typename Read>
std::vector<std::string> ReadAll(const std::string& bytes, Read read) {
  std::FILE* file = FileWith(bytes);
  if (file == nullptr) {
    ADD_FAILURE() << "no temporary file";
    return {};
  }
  // Only `file` is set, so this is not a console, and `lf_ends_line` keeps its build default.
  Input in{.file = file};
  std::vector<std::string> items;
  std::string item;
  // A do-while gives even empty input one item, the "" case. The cap of 20 items stops a read that
  // never sets `ended`.
  do {
    read(in, item);
    items.push_back(item);
  } while (!in.ended && items.size() < 20);
  (void)std::fclose(file);
  return items;
}

using Items = std::vector<std::string>;

// For "a\n\rb" where LF ends lines: LF ends "a", the CR that follows ends an empty line, and then
// "b" is read. Where only CR does, "a\n" is one line.
TEST(ReadLine, EndsLinesAtTheConsolesLineEnds) {
  const struct {
    std::string bytes;
    Items lines;         // where a lone LF ends a line
    Items lf_is_a_byte;  // where only CR does (the Shift_JIS console)
  } cases[] = {
      {"a\nb\rc\r\nd", {"a", "b", "c", "d"}, {"a\nb", "c", "d"}},
      {"a\r\rb\n\n", {"a", "", "b", "", ""}, {"a", "", "b\n\n"}},
      {"a\n\rb", {"a", "", "b"}, {"a\n", "b"}},
      {"a\x1A"
       "b\r",
       {"a"},
       {"a"}},  // 0x1A ends input for good
      {std::string("a\0b\r", 4),
       {std::string("a\0b", 3), ""},
       {std::string("a\0b", 3), ""}},
      {"", {""}, {""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadAll(c.bytes, ReadLine),
              texts::kLfEndsLine ? c.lines : c.lf_is_a_byte)
        << c.bytes;
  }
}

TEST(ReadLine, ReadsLongLinesWhole) {
  // 1 << 20 is 1048576 bytes with no line end, read as the last line as it stands.
  const std::string line(1 << 20, '7');
  EXPECT_EQ(ReadAll(line, ReadLine), Items{line});
}

// run33 is 32 ones and a "2": the cut gives the ones as one token and "2" as the next. 0x7F lies
// outside 0x00..0x20, so it stays inside "7\x7F8".
TEST(ReadToken, SkipsBlanksAcrossLinesAndCutsAt32Bytes) {
  const std::string run33 = std::string(32, '1') + "2";
  const struct {
    std::string bytes;
    Items tokens;
  } cases[] = {
      {" 10\t2 \r\n", {"10", "2", ""}},
      {"10\r\n\r2", {"10", "2"}},
      {"10\n\n  2", {"10", "2"}},
      {run33 + " 5", {std::string(32, '1'), "2", "5"}},
      {"\x01\x1F"
       "7\x7F"
       "8 9",
       {"7\x7F"
        "8",
        "9"}},
      {"7\x1A 8", {"7"}},
      {"\xE3\x81\x82 1", {"\xE3\x81\x82", "1"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadAll(c.bytes, ReadToken), c.tokens) << c.bytes;
  }
}

TEST(DiscardLine, StopsAfterTheLineEnd) {
  // DiscardLine must take the LF after the CR as part of the same line end; otherwise the next
  // read would give an empty line instead of "next".
  std::FILE* file = FileWith("rest of line\r\nnext\r");
  ASSERT_NE(file, nullptr);
  Input in{.file = file};
  std::string line;
  DiscardLine(in);
  ReadLine(in, line);
  EXPECT_EQ(line, "next");
  (void)std::fclose(file);
}

}  // namespace
}  // namespace numerica
