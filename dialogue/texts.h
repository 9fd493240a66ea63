// Every text the program writes, and the line end: the one place to change
// for a console with another encoding.
#ifndef NUMERICA_DIALOGUE_TEXTS_H_
#define NUMERICA_DIALOGUE_TEXTS_H_

#include <string_view>

namespace numerica::texts {

inline constexpr std::string_view kLineEnd = "\n";

// Whether a lone LF ends an input line, as CR and CR LF do.
inline constexpr bool kLfEndsLine = true;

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
inline constexpr std::string_view kTooLongEnd =
    " 桁を超えるため表示できません";
// After a rejected byte or base token.
inline constexpr std::string_view kNotUsable = " は使えません";
inline constexpr std::string_view kSecondMark =
    "' は循環節の直前にだけつけてください";

// Standard error, before the system's reason.
inline constexpr std::string_view kOutputFailed =
    "numerica: 出力に書き込めません: ";
inline constexpr std::string_view kInputFailed =
    "numerica: 入力を読めません: ";

}  // namespace numerica::texts

#endif  // NUMERICA_DIALOGUE_TEXTS_H_
