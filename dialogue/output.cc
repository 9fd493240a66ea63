/*
 * Gathers output in `pending` and sends it in blocks of at most 64 KiB. It goes through the
 * console when one is set, otherwise to the stream quoted or as text. The first failure is kept in
 * `failure`, and after it Send does nothing. Flush empties `pending` and flushes the stream; Show
 * does so only when `watched`.
 */
#include "dialogue/output.h"

#include <charconv>
#include <iterator>

#include "dialogue/texts.h"

namespace numerica {
namespace {

// Output is gathered up to this size and sent out in one write.
constexpr std::size_t kOutputBlock = 1 << 16;

// The empty check also guards `bytes.back()` below.
void Send(Output& out, std::string_view bytes) {
  if (bytes.empty() || !out.failure.empty()) return;
  if (out.console != nullptr) {
    if (!WriteConsole(*out.console, bytes)) {
      out.failure = ConsoleFailure(*out.console);
    }
  } else if (out.quotes) {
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
  // With 60000 bytes pending, 10000 more make 70000 > 65536: the pending bytes go out, and the
  // 10000 become the new pending. A text longer than 65536 is sent directly.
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
  // 20 chars hold UINT64_MAX, which has 20 digits, so to_chars always fits.
  char digits[20];
  const auto result =
      std::to_chars(std::begin(digits), std::end(digits), value);
  Write(out, std::string_view(digits,
                              static_cast<std::size_t>(result.ptr - digits)));
}

void Flush(Output& out) {
  Send(out, out.pending);
  out.pending.clear();
  // A console write flushes itself. Skipping the flush after a failure keeps the first reason.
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
  // The failure reasons collected here are never read.
  std::string ignored;
  (void)WriteText(err, text, ignored);
  (void)WriteQuoted(err, reason, ignored);
  (void)WriteText(err, texts::kLineEnd, ignored);
}

}  // namespace numerica
