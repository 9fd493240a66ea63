// Runs a piece of work of the test's choosing through RunWork at the
// console, as the dialogue runs an entry's work, so that a test can watch
// what the console shows while the work is silent: the busy text, and no
// trace of it once the answer comes. The same driver serves the POSIX
// terminal and the Windows console, where the work runs in the driver
// started again.
//
// The work writes each CHUNK (in the build's bytes) as it is, flushed, and
// after the k-th chunk (but the last) waits, silent, until the file GATE/k
// exists: the test makes it when it has seen the screen it expects. The
// busy text is the program's own. A chunk that is exactly DIE ends the work
// there, as a child that dies does: at once, with nothing more written. When
// RunWork returns, a last line says how it ended: "end: done",
// "end: cancelled" or "end: output failed".
//
// Usage: work_driver GATE CHUNK [CHUNK...]
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/console.h"
#include "console/work.h"
#include "dialogue/texts.h"

#ifdef _WIN32
#include "console/console_windows.h"
#endif

namespace {

// The gate and the chunks come in the request separated by NUL, which no
// argument holds.
constexpr char kBetween = '\0';
constexpr std::string_view kDie = "DIE";

std::string_view TakeField(std::string_view& request) {
  const std::size_t end = request.find(kBetween);
  const std::string_view field = request.substr(0, end);
  request.remove_prefix(end == std::string_view::npos ? request.size()
                                                      : end + 1);
  return field;
}

void WaitAtGate(const std::string& gate) {
  for (;;) {
    if (std::FILE* opened = std::fopen(gate.c_str(), "rb")) {
      (void)std::fclose(opened);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void ScriptedWork(std::string_view request, std::FILE* out) {
  const std::string gate(TakeField(request));
  for (int k = 1;; ++k) {
    const bool last = request.find(kBetween) == std::string_view::npos;
    const std::string_view chunk = TakeField(request);
    if (chunk == kDie) std::_Exit(3);
    if (!chunk.empty()) (void)std::fwrite(chunk.data(), 1, chunk.size(), out);
    (void)std::fflush(out);
    if (last) return;
    WaitAtGate(gate + "/" + std::to_string(k));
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

// The driver proper, with its arguments in the build's bytes.
int Drive(int argc, const char* const* argv) {
  if (const std::optional<int> status =
          numerica::ServeWork(argc, argv, ScriptedWork)) {
    return *status;
  }
  if (argc < 3) {
    (void)std::fputs("usage: work_driver GATE CHUNK [CHUNK...]\n", stderr);
    return 2;
  }
  std::string request = argv[1];
  for (int i = 2; i < argc; ++i) {
    request += kBetween;
    request += argv[i];
  }
  numerica::Console* console = numerica::OpenConsole(stdin, stdout);
  if (console == nullptr) {
    (void)std::fputs("work_driver: standard input is no console\n", stderr);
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

}  // namespace

#ifdef _WIN32
// The arguments in the build's bytes, as the program's own main takes them.
int wmain(int argc, wchar_t** argv) {
  numerica::PrepareStandardStreams();
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) {
    arguments.push_back(numerica::ToConsoleBytes(argv[i]));
  }
  std::vector<const char*> pointers;
  pointers.reserve(arguments.size());
  for (const std::string& argument : arguments) {
    pointers.push_back(argument.c_str());
  }
  return Drive(argc, pointers.data());
}
#else
int main(int argc, char** argv) {
  numerica::PrepareStandardStreams();
  return Drive(argc, argv);
}
#endif
