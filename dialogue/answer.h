// The answer to one entry, and the output it goes to: shared by the dialogue,
// the one-shot forms of the command line and the child process that does an
// entry's work where Ctrl-C can stop it.
#ifndef NUMERICA_DIALOGUE_ANSWER_H_
#define NUMERICA_DIALOGUE_ANSWER_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "console/console.h"
#include "radix/fraction.h"

namespace numerica {

// Where text goes: a stream, or a person's console. Text is gathered and sent
// out in large blocks, or at once where a person is watching. The first
// failed write sets `failure`, taken where the write failed; later writes
// are not attempted.
struct Output {
  std::FILE* file = nullptr;
  Console* console = nullptr;  // written through when set
  bool watched = false;        // a person sees the text as it comes
  bool typed = false;          // holds what was typed: see WriteQuoted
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

// What AnswerEntry reuses from entry to entry, so that a long batch does not
// allocate per entry.
struct AnswerBuffers {
  std::string digits;
  std::string den_text;
  Fraction fraction;
};

// Answers `entry`, digits of base m with an optional recurring mark: the
// fraction line, shown at once, and the answer line in base n (or the line
// that says the expansion is too long) go to `out`. An entry that cannot be
// read gets its diagnostic line on `diagnostics` instead (which may be
// `out`), `where` first, naming the offending character as the person typed
// it when `typed`, and the function returns false.
bool AnswerEntry(int m, int n, std::string_view entry, bool typed,
                 std::string_view where, AnswerBuffers& buffers, Output& out,
                 Output& diagnostics);

// The work of one entry as a request in bytes, for a child process: the
// bases, then the entry as typed.
std::string EntryRequest(int m, int n, std::string_view entry);

// Answers the request of EntryRequest (a console's Work): the lines of
// AnswerEntry, diagnostics included, in the build's bytes to `out`. A
// request that is not one writes nothing.
void AnswerRequest(std::string_view request, std::FILE* out);

}  // namespace numerica

#endif  // NUMERICA_DIALOGUE_ANSWER_H_
