// The console reading rules: whole lines, and base tokens read across lines.
#ifndef NUMERICA_DIALOGUE_INPUT_H_
#define NUMERICA_DIALOGUE_INPUT_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "console/encoding.h"

namespace numerica {

// Input seen byte by byte, with one byte of look-ahead: standard input, or
// the lines typed at a person's console, handed over one at a time with
// FeedLine. In the UTF-8 build a byte order mark at the very start of the
// stream is skipped. Input ends at the end of the stream, at a read error or at
// the byte 0x1A, or when EndInput says so; once ended, every later read sees
// the end again.
struct Input {
  std::FILE* file = nullptr;  // null at a console
  // The console's current line and its CR, or bytes read ahead of the
  // stream; read before anything more.
  std::string typed{};
  std::size_t taken = 0;  // how much of `typed` is read
  int ahead = -1;         // the byte looked at and not yet taken, or -1
  bool after_cr = false;  // a line just ended at CR: an LF next belongs to it
  bool ended = false;
  bool started = false;  // whether the first byte has been read
  // Whether a lone LF ends a line, as CR and CR LF do: in the UTF-8 build,
  // and wherever a terminal turns Enter into LF.
  bool lf_ends_line = texts::kLfEndsLine;
  std::string failure{};  // why reading `file` failed, which ends input too
};

// At a console: the next line typed, without its line end, to be read on
// from where the last one was taken.
void FeedLine(Input& in, std::string_view line);

// At a console: whether every byte fed has been taken and input goes on, so
// that a read needs another line typed.
bool NeedsLine(const Input& in);

// Whether bytes have been read from the stream and not yet taken, so that a
// wait on the stream itself would miss them. (A terminal in its ordinary
// mode gives a line a read, so stdio holds none of the next line.)
bool HasBuffered(const Input& in);

// Ends input: the console's input has ended.
void EndInput(Input& in);

// Sets `line` to the bytes up to the next line end (CR, CR LF, or a lone LF
// where `lf_ends_line`) and consumes the line end. Empty once input has
// ended; a last line without a line end is read as it stands.
void ReadLine(Input& in, std::string& line);

// Consumes the rest of the current line and its line end.
void DiscardLine(Input& in);

// Skips bytes 0x00..0x20 across lines, then sets `token` to the bytes up to
// the next such byte, at most kMaxTokenBytes of them; a longer run is cut and
// its rest is the next token. The byte that ends a token stays unread.
// `token` is empty when input ends before a token begins, or at a console
// when the lines fed run out first (NeedsLine).
inline constexpr std::size_t kMaxTokenBytes = 32;
void ReadToken(Input& in, std::string& token);

enum class TokenKind {
  kInteger,   // `value` is set
  kTooLarge,  // an integer of the right form that does not fit in 32 bits
  kInvalid,   // not an integer of the forms below
};

// Reads a base token: decimal digits with an optional + or -, or hexadecimal
// digits of either case after $, x, X, 0x or 0X (at most 8 significant ones,
// read as a 32-bit two's-complement pattern, so $FFFFFFFF is -1). Leading
// zeros are allowed; a sign and a prefix do not combine. An empty token, the
// end of input, reads as 0. `value` is untouched unless kInteger.
TokenKind ParseBaseToken(std::string_view token, std::int32_t& value);

// Reads `text` as ReadToken and ParseBaseToken read a line that holds one
// base token: bytes 0x00..0x20 around it are skipped, and a text of two
// tokens is kInvalid (a run longer than kMaxTokenBytes is two). `value` is
// untouched unless kInteger.
TokenKind ParseLoneBaseToken(std::string_view text, std::int32_t& value);

}  // namespace numerica

#endif  // NUMERICA_DIALOGUE_INPUT_H_
