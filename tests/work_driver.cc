// Runs a piece of work of the test's choosing through RunWork at the
// terminal, as the dialogue runs an entry's work, so that a test can watch
// what the console shows while the work is silent: the busy text, and no
// trace of it once the answer comes.
//
// The work writes each CHUNK (in the build's bytes) as it is, flushed, and
// between two chunks waits, silent, until a byte can be read from the
// descriptor GATE (the test writes one when it has seen the screen it
// expects) or GATE is closed. The busy text is the program's own. When
// RunWork returns, a last line says how it ended: "end: done",
// "end: cancelled" or "end: output failed".
//
// Usage: work_driver GATE CHUNK [CHUNK...]
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "console/console.h"
#include "dialogue/texts.h"

namespace {

int gate = -1;

// The chunks come in the request separated by NUL, which no argument holds.
constexpr char kBetweenChunks = '\0';

void WaitAtGate() {
  char byte = 0;
  while (read(gate, &byte, 1) < 0 && errno == EINTR) {
  }
}

void ScriptedWork(std::string_view request, std::FILE* out) {
  for (;;) {
    const std::size_t end = request.find(kBetweenChunks);
    const std::string_view chunk = request.substr(0, end);
    if (!chunk.empty()) (void)std::fwrite(chunk.data(), 1, chunk.size(), out);
    (void)std::fflush(out);
    if (end == std::string_view::npos) return;
    WaitAtGate();
    request.remove_prefix(end + 1);
  }
}

std::string_view EndName(numerica::WorkEnd end) {
  switch (end) {
    case numerica::WorkEnd::kDone:
      return "done";
    case numerica::WorkEnd::kCancelled:
      return "cancelled";
    case numerica::WorkEnd::kOutputFailed:
      return "output failed";
  }
  return "unknown";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view gate_arg = argc > 2 ? argv[1] : "";
  const char* gate_end = gate_arg.data() + gate_arg.size();
  if (std::from_chars(gate_arg.data(), gate_end, gate).ptr != gate_end ||
      gate_arg.empty()) {
    (void)std::fputs("usage: work_driver GATE CHUNK [CHUNK...]\n", stderr);
    return 2;
  }
  std::string request = argv[2];
  for (int i = 3; i < argc; ++i) {
    request += kBetweenChunks;
    request += argv[i];
  }
  numerica::PrepareStandardStreams();
  numerica::Console* console = numerica::OpenConsole(stdin, stdout);
  if (console == nullptr) {
    (void)std::fputs("work_driver: standard input is no terminal\n", stderr);
    return 2;
  }
  const numerica::WorkEnd end = numerica::RunWork(
      *console, request, ScriptedWork, numerica::texts::kBusy);
  const std::string line = "end: " + std::string(EndName(end)) +
                           std::string(numerica::texts::kLineEnd);
  const bool written = numerica::WriteConsole(*console, line);
  numerica::CloseConsole(console);
  return written ? 0 : 1;
}
