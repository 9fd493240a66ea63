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
namespace {

// Output is gathered up to this size and sent out in one write.
constexpr std::size_t kOutputBlock = 1 << 16;

void Send(Output& out, std::string_view bytes) {
  if (bytes.empty() || !out.failure.empty()) return;
  if (out.console != nullptr) {
    if (!WriteConsole(*out.console, bytes)) {
      out.failure = ConsoleFailure(*out.console);
    }
  } else if (out.typed) {
    (void)WriteQuoted(out.file, bytes, out.failure);
  } else {
    // A Windows console that only shows the answers still needs its
    // characters, not the bytes.
    (void)WriteText(out.file, bytes, out.failure);
  }
  out.last_sent = bytes.back();
}

}  // namespace

void Write(Output& out, std::string_view text) {
  if (out.pending.size() + text.size() > kOutputBlock) {
    Send(out, out.pending);
    out.pending.clear();
    if (text.size() > kOutputBlock) return Send(out, text);  // a long answer
  }
  out.pending.append(text);
}

void WriteLine(Output& out, std::string_view text) {
  Write(out, text);
  Write(out, texts::kLineEnd);
}

void WriteInteger(Output& out, std::uint64_t value) {
  char digits[20];
  const auto result =
      std::to_chars(std::begin(digits), std::end(digits), value);
  Write(out, std::string_view(digits,
                              static_cast<std::size_t>(result.ptr - digits)));
}

void Flush(Output& out) {
  Send(out, out.pending);
  out.pending.clear();
  if (out.console == nullptr && out.failure.empty() &&
      std::fflush(out.file) != 0) {
    out.failure = LastFailure();
  }
}

void Show(Output& out) {
  if (out.watched) Flush(out);
}

void ReportFailure(std::FILE* err, std::string_view text,
                   std::string_view reason) {
  std::string ignored;
  (void)WriteText(err, text, ignored);
  (void)WriteQuoted(err, reason, ignored);
  (void)WriteText(err, texts::kLineEnd, ignored);
}

bool AnswerEntry(int m, int n, std::string_view entry, bool typed,
                 std::string_view where, AnswerBuffers& buffers, Output& out,
                 Output& diagnostics) {
  std::size_t stop = 0;
  const ReadStatus status = DigitsToFraction(m, entry, buffers.fraction, stop);
  if (status != ReadStatus::kOk) Write(diagnostics, where);
  switch (status) {
    case ReadStatus::kNotADigit:
      // Typed at a console, the character as the person typed it; piped,
      // by the build's rule for bytes.
      Write(diagnostics,
            ShowSafely(typed ? LineCharAt(entry, stop) : CharAt(entry, stop),
                       typed));
      WriteLine(diagnostics, texts::kNotUsable);
      return false;
    case ReadStatus::kSecondMark:
      WriteLine(diagnostics, texts::kSecondMark);
      return false;
    case ReadStatus::kOk:
      break;
  }
  const Fraction& f = buffers.fraction;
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
  if (m_error != std::errc{} || after_m == end || *after_m != ' ') return;
  const auto [after_n, n_error] = std::from_chars(after_m + 1, end, n);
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
