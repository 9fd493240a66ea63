// Every text the program writes, and the console's line end.
//
// The texts are written here once, in UTF-8. The Shift_JIS build compiles the
// code that includes this header with the compiler's execution character set
// set to CP932, so the same literals become CP932 bytes there.
#ifndef NUMERICA_DIALOGUE_TEXTS_H_
#define NUMERICA_DIALOGUE_TEXTS_H_

#include <string_view>

#include "console/encoding.h"

namespace numerica::texts {

inline constexpr std::string_view kTitle[] = {
    "ヌメリカ（小数）",
    "ｍ進法→ｎ進法",
    "",
    "循環小数の場合，循環節の直前に'をつけてください",
    "例 0.1234343434… は 0.12'34",
    "",
};
inline constexpr std::string_view kBaseQuestion =
    "何[2-36]進法から何[2-36]進法へ";
inline constexpr std::string_view kBaseQuestionEnd =
    "(範囲外の数を入れると終わり) [ｍ ｎ] ? ";
// After the base m.
inline constexpr std::string_view kNumberQuestion =
    "進法の数 (Enter のみを入れると終わり) ? 0.";
// After the base n, before the digits.
inline constexpr std::string_view kAnswer = "進法では 0.";
// After the base n, the limit and kTooLongEnd.
inline constexpr std::string_view kTooLong = "進法では ";
inline constexpr std::string_view kTooLongEnd = " 桁を超えるため表示できません";
// Shown at a person's console while an entry's work takes more than a
// moment, and taken away before the answer.
inline constexpr std::string_view kBusy = "計算中… (Ctrl-C で中止)";
// After a rejected byte or base token.
inline constexpr std::string_view kNotUsable = " は使えません";
inline constexpr std::string_view kSecondMark =
    "' は循環節の直前にだけつけてください";

// The command line. The version follows kVersion.
inline constexpr std::string_view kUsage[] = {
    "使い方: numerica [--help | --version]",
    "        numerica [--] ｍ ｎ [数...]",
    "ｍ進法の小数を既約分数とｎ進法の小数に正確に変換します。",
    "引数を付けずに起動すると、基数と数を対話形式で尋ねます。",
    "基数ｍ ｎ (2 から 36) に数を続けると、各数の既約分数とｎ進法の小数だけを",
    "書いて終了します。数を付けなければ、標準入力から一行に一つずつ読みます",
    "(空行は飛ばします)。数は 0. の後の桁で、0. から書いても構いません。",
    "数の前後の空白とタブは飛ばします。",
    "循環節の ' はシェルから守るため引用符で囲みます: numerica 10 2 \"0.'3\"",
    "読めない数は標準エラー出力に、標準入力の行なら numerica:2: のように",
    "行番号を、引数なら numerica:引数 4: のように位置を付けて示します。",
    "オプションは基数より前に置きます。-- より後と基数より後の引数は、",
    "オプションではなく基数や数として読みます。",
    "  --help     この使い方を表示して終了します",
    "  --version  バージョンを表示して終了します",
    "終了ステータス: 0 正常、1 読めない数か読み書きの失敗、2 引数の誤り",
};
inline constexpr std::string_view kVersion = "numerica ";
// Standard error: kUnknownArgument or kBadBase, the argument,
// kUnknownArgumentEnd; or kMissingBase, kUnknownArgumentEnd.
inline constexpr std::string_view kUnknownArgument =
    "numerica: 不明な引数です: ";
inline constexpr std::string_view kBadBase =
    "numerica: 基数は 2 から 36 の整数です: ";
inline constexpr std::string_view kMissingBase =
    "numerica: 変換先の基数ｎがありません";
inline constexpr std::string_view kUnknownArgumentEnd =
    "（使い方は numerica --help で表示します）";
// Standard error, before a diagnostic of the one-shot forms: kWhere, then
// the line of standard input, or kArgument and the argument's position,
// then kWhereEnd.
inline constexpr std::string_view kWhere = "numerica:";
inline constexpr std::string_view kArgument = "引数 ";
inline constexpr std::string_view kWhereEnd = ": ";

// Standard error, before the system's reason.
inline constexpr std::string_view kOutputFailed =
    "numerica: 出力に書き込めません: ";
inline constexpr std::string_view kInputFailed = "numerica: 入力を読めません: ";

// Catches a Shift_JIS build whose literals were left in UTF-8: ヌ is 83 6B
// in CP932 and E3 83 8C in UTF-8. clang-tidy reads that build with clang,
// which keeps literals in UTF-8; GCC's compile checks it.
#if !(defined(NUMERICA_SHIFT_JIS) && defined(__clang_analyzer__))
static_assert(static_cast<unsigned char>(kTitle[0][0]) == (kUtf8 ? 0xE3 : 0x83),
              "texts are not in the console's encoding");
#endif

}  // namespace numerica::texts

#endif  // NUMERICA_DIALOGUE_TEXTS_H_
