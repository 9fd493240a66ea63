/*
 * Reads an entry's digits in base m into a fraction, then writes that fraction in decimal and its
 * expansion in base n, or a diagnostic when the entry cannot be read. EntryRequest packs the bases
 * and entry into one request for a child process, and AnswerRequest unpacks it and runs
 * AnswerEntry, sending answers and diagnostics to the same stream.
 */
#include "dialogue/answer.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include "console/show.h"
#include "dialogue/texts.h"
#include "radix/digits.h"
#include "radix/radix_text.h"
#include "radix/reader.h"
#include "radix/writer.h"

namespace numerica {

bool AnswerEntry(int m, int n, std::string_view entry, bool quoted,
                 std::string_view where, AnswerBuffers& buffers, Output& out,
                 Output& diagnostics) {
  std::size_t stop = 0;
  const ReadStatus status = DigitsToFraction(m, entry, buffers.fraction, stop);
  // The position label goes out once, only on failure, so each diagnostic line starts with it.
  if (status != ReadStatus::kOk) Write(diagnostics, where);
  switch (status) {
    case ReadStatus::kNotADigit:
      // Given at a console or as an argument, the character as the person
      // gave it; piped,
      // by the build's rule for bytes.
      Write(diagnostics,
            ShowSafely(quoted ? LineCharAt(entry, stop) : CharAt(entry, stop),
                       quoted));
      WriteLine(diagnostics, texts::kNotUsable);
      return false;
    case ReadStatus::kSecondMark:
      WriteLine(diagnostics, texts::kSecondMark);
      return false;
    case ReadStatus::kOk:
      break;
  }
  const Fraction& f = buffers.fraction;
  // Numerator and denominator are both written in base 10, whatever m is.
  IntegerTexts(f.Num, f.Den, 10, buffers.digits, buffers.den_text);
  Write(out, buffers.digits);
  Write(out, "/");
  Write(out, buffers.den_text);
  WriteLine(out);
  Show(out);  // a long expansion may take a moment; show the fraction first

  WriteInteger(out, static_cast<std::uint64_t>(n));
  if (FractionToDigits(n, f, buffers.digits)) {
    Write(out, texts::kAnswer);
    WriteLine(out, buffers.digits);
  } else {
    Write(out, texts::kTooLong);
    WriteInteger(out, kMaxExpansionDigits);
    WriteLine(out, texts::kTooLongEnd);
  }
  return true;
}

// For m 10, n 2 and entry "5" the request is "10 2\n5", with no line end after the entry.
std::string EntryRequest(int m, int n, std::string_view entry) {
  std::string request = std::to_string(m);
  request += ' ';
  request += std::to_string(n);
  request += '\n';
  request += entry;
  return request;
}

void AnswerRequest(std::string_view request, std::FILE* out) {
  const std::size_t line_end = request.find('\n');
  if (line_end == std::string_view::npos) return;
  const char* const end = request.data() + line_end;
  int m = 0;
  int n = 0;
  const auto [after_m, m_error] = std::from_chars(request.data(), end, m);
  // The first number must stop at a single space before the second.
  if (m_error != std::errc{} || after_m == end || *after_m != ' ') return;
  const auto [after_n, n_error] = std::from_chars(after_m + 1, end, n);
  // The second number must end exactly at the line end, so "10 2x" is not a request and nothing is
  // written.
  if (n_error != std::errc{} || after_n != end || !IsValidBase(m) ||
      !IsValidBase(n)) {
    return;
  }
  Output answer;
  answer.file = out;
  // A person watches: the fraction is shown while the answer is worked out.
  answer.watched = true;
  AnswerBuffers buffers;
  (void)AnswerEntry(m, n, request.substr(line_end + 1), true, {}, buffers,
                    answer, answer);
  Flush(answer);
}

}  // namespace numerica
