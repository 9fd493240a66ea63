// Where the program's text goes: a stream, or a person's console, gathered
// into large blocks or sent at once where a person watches it.
#ifndef NUMERICA_DIALOGUE_OUTPUT_H_
#define NUMERICA_DIALOGUE_OUTPUT_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "console/console.h"

namespace numerica {

// Where text goes: a stream, or a person's console. Text is gathered and sent
// out in large blocks, or at once where a person is watching. The first
// failed write sets `failure`, taken where the write failed; later writes
// are not attempted.
struct Output {
  std::FILE* file = nullptr;
  Console* console = nullptr;  // written through when set
  bool watched = false;        // a person sees the text as it comes
  bool quotes = false;         // quotes what was given: see WriteQuoted
  std::string pending;         // written and not yet sent out
  char last_sent = '\n';       // tells whether the cursor is at a line start
  std::string failure;         // why a write failed; empty while none has
};

void Write(Output& out, std::string_view text);
void WriteLine(Output& out, std::string_view text = {});
void WriteInteger(Output& out, std::uint64_t value);

// Sends out what is pending, and flushes the stream.
void Flush(Output& out);

// Flush, when a person is watching; otherwise nothing.
void Show(Output& out);

// The last word of a run on `err`: `text`, then the system's `reason`, on
// one line. If `err` fails too, there is no one left to tell.
void ReportFailure(std::FILE* err, std::string_view text,
                   std::string_view reason);

}  // namespace numerica

#endif  // NUMERICA_DIALOGUE_OUTPUT_H_
