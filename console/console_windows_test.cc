#include "console/console_windows.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "console/show.h"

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

TEST(LineCharAt, GivesTheWholeCharacter) {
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
    EXPECT_EQ(LineCharAt(line, c.pos), c.shown) << c.pos;
  }
}

TEST(ShowSafely, NamesWhatTheConsoleWouldNotShow) {
  const std::string nbsp =
      "\xff"
      "0000A0";  // U+00A0, as typed
  const struct {
    std::string bytes;
    std::string typed;  // shown when typed, as ReadConsoleLine gives them
    std::string piped;  // shown when piped: as the Shift_JIS build does
  } cases[] = {
      {nbsp, "<U+00A0>", nbsp},
      {"\xff"
       "00200B",
       "<U+200B>",
       "\xff"
       "00200B"},
      {"\xff"
       "00FEFF",
       "<U+FEFF>",
       "\xff"
       "00FEFF"},
      {"\xff"
       "0E0001",
       "<U+E0001>",
       "\xff"
       "0E0001"},
      // C1 controls: to a terminal U+009B is CSI.
      {"\xff"
       "00009B",
       "<U+009B>",
       "\xff"
       "00009B"},
      {"\x80", "<U+0080>", "\x80"},  // U+0080, in the code page
      // The ideographic space, in the code page.
      {"\x81\x40", "<U+3000>", "\x81\x40"},
      {"1" + nbsp + "2", "1<U+00A0>2", "1" + nbsp + "2"},
      {"\xff"
       "0000E9",
       "\xff"
       "0000E9",
       "\xff"
       "0000E9"},                            // é shows
      {"\x82\xa0", "\x82\xa0", "\x82\xa0"},  // あ
      {"\x81\x41", "\x81\x41", "\x81\x41"},  // 、 just after the space
      {"\x83\x80", "\x83\x80", "\x83\x80"},  // ム: its trail byte is 0x80
      {"\x81", "\x81", "\x81"},              // a lead byte alone
      {"\x81\x1b", "\x81^[", "\x81^["},      // no character hides a control
      {"\xff"
       "0000a0",
       "\xff"
       "0000a0",
       "\xff"
       "0000a0"},  // not the form
      {" ", "<U+0020>", "<U+0020>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShowSafely(c.bytes, true), c.typed) << ToVisibleBytes(c.bytes);
    EXPECT_EQ(ShowSafely(c.bytes, false), c.piped) << ToVisibleBytes(c.bytes);
  }
}

// The console's reads as a test scripts them: each read gives the next
// piece, or fails with `error` when it is null. With `late`, a read's
// Ctrl-C comes from another thread a moment after the read has returned,
// as Windows calls the handler.
struct Script {
  std::vector<const wchar_t*> pieces;
  std::size_t interrupted_at = 0;  // the read during which Ctrl-C comes
  bool late = false;
  std::uint32_t error = 0;
  std::size_t reads = 0;
  Interrupt* interrupt = nullptr;
  std::thread handler;
};

bool ReadScripted(void* source, wchar_t* buffer, std::size_t size,
                  std::size_t& count, std::uint32_t& error) {
  Script& script = *static_cast<Script*>(source);
  const std::size_t read = script.reads++;
  Interrupt& interrupt = *script.interrupt;
  if (read == script.interrupted_at) {
    const auto press = [&interrupt, late = script.late] {
      if (late) Sleep(60);
      interrupt.came.store(true);
      interrupt.handled.store(true);
    };
    if (script.late) {
      script.handler = std::thread(press);
    } else {
      press();
    }
  }
  const wchar_t* piece =
      read < script.pieces.size() ? script.pieces[read] : L"";
  if (piece == nullptr) {
    error = script.error;
    return false;
  }
  const std::wstring_view text = piece;
  EXPECT_LE(text.size(), size);
  std::copy(text.begin(), text.end(), buffer);
  count = text.size();
  return true;
}

TEST(ReadTypedLine, DropsALineCutByCtrlCWhole) {
  constexpr std::size_t kNever = 99;
  const struct {
    const char* what;
    std::vector<const wchar_t*> pieces;
    std::size_t interrupted_at;
    bool late;
    Typed result;
    std::wstring typed;
    std::size_t reads;  // the line's end is read, and nothing after it
  } cases[] = {
      {"a line in pieces",
       {L"12", L"34\r\n", L"5\r\n"},
       kNever,
       false,
       Typed::kLine,
       L"1234\r\n",
       2},
      {"Ctrl-C as the console hands over a long line",
       {L"AAAA", L"0000", L"00\r\n", L"5\r\n"},
       1,
       false,
       Typed::kDroppedLine,
       L"",
       3},
      {"Ctrl-C with the line's last piece",
       {L"12", L"34\r\n", L"5\r\n"},
       1,
       false,
       Typed::kDroppedLine,
       L"",
       2},
      {"Ctrl-C ends a read with nothing, the handler after it",
       {L"", L"5\r\n"},
       0,
       true,
       Typed::kDropped,
       L"",
       1},
      {"the same, after a piece",
       {L"12", L"", L"5\r\n"},
       1,
       true,
       Typed::kDropped,
       L"",
       2},
      {"nothing at all: the end of input",
       {L""},
       kNever,
       false,
       Typed::kEnd,
       L"",
       1},
      {"Ctrl-Z with its line end",
       {L"\x1a\r\n"},
       kNever,
       false,
       Typed::kLine,
       L"\x1a\r\n",
       1},
      {"a failed read",
       {L"12", nullptr},
       kNever,
       false,
       Typed::kFailed,
       L"12",
       2},
      {"a read aborted by Ctrl-C",
       {L"12", nullptr},
       1,
       true,
       Typed::kDropped,
       L"",
       2},
  };
  for (const auto& c : cases) {
    Interrupt interrupt;
    Script script;
    script.pieces = c.pieces;
    script.interrupted_at = c.interrupted_at;
    script.late = c.late;
    script.error = c.interrupted_at == kNever ? 6 : 995;  // aborted
    script.interrupt = &interrupt;
    std::wstring typed;
    std::uint32_t error = 0;
    EXPECT_EQ(ReadTypedLine(ReadScripted, &script, interrupt, typed, error),
              c.result)
        << c.what;
    if (script.handler.joinable()) script.handler.join();
    EXPECT_EQ(typed, c.typed) << c.what;
    EXPECT_EQ(script.reads, c.reads) << c.what;
    if (c.result == Typed::kFailed) {
      EXPECT_EQ(error, 6U) << c.what;
    }
  }
}

TEST(NeedsLineEnd, EndsEveryLineThatNoEchoEnded) {
  const struct {
    Typed result;
    bool at_console;
    bool needed;
  } cases[] = {
      {Typed::kLine, true, false},        {Typed::kLine, false, false},
      {Typed::kDroppedLine, true, false},  // Enter's echo ended it
      {Typed::kDroppedLine, false, true},  // the prompt's line, in a file
      {Typed::kDropped, true, true},       // Ctrl-C before Enter
      {Typed::kDropped, false, true},     {Typed::kEnd, true, true},
      {Typed::kEnd, false, true},         {Typed::kFailed, true, true},
      {Typed::kFailed, false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NeedsLineEnd(c.result, c.at_console), c.needed)
        << static_cast<int>(c.result) << " " << c.at_console;
  }
}

}  // namespace
}  // namespace numerica
