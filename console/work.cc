// The relay of an entry's work at a console, written once for both
// platforms over the child of child.h: the child's output as it comes, the
// busy text while it is silent, and Ctrl-C. The rules are in work.h.
#include "console/work.h"

#include <cstdio>
#include <string>

#include "console/child.h"
#include "console/encoding.h"

namespace numerica {
namespace {

// How the relay stands as the child's output has left the screen.
struct Relay {
  std::string_view busy;
  std::string erase;          // takes the busy text away again
  bool at_line_start = true;  // the line was read, so the cursor is at one
  bool busy_shown = false;
};

Shown ShowBusy(Console& console, Relay& relay) {
  const int width = DisplayWidth(relay.busy);
  if (!relay.at_line_start || width >= WindowColumns(console)) {
    return Shown::kShown;
  }
  // Blanks over it and the cursor back at the line start: that works on any
  // terminal, even one that knows no escape sequences.
  relay.erase.assign(static_cast<std::size_t>(width) + 2, ' ');
  relay.erase.front() = '\r';
  relay.erase.back() = '\r';
  relay.busy_shown = true;
  NoteBusy(relay.busy, relay.erase);
  return ShowWhileWorking(console, relay.busy);
}

Shown HideBusy(Console& console, Relay& relay) {
  if (!relay.busy_shown) return Shown::kShown;
  relay.busy_shown = false;
  NoteBusy({}, {});
  return ShowWhileWorking(console, relay.erase);
}

Shown ShowOutput(Console& console, Relay& relay, std::string_view bytes) {
  const Shown hidden = HideBusy(console, relay);
  if (hidden != Shown::kShown) return hidden;
  relay.at_line_start = bytes.back() == '\n';
  return ShowWhileWorking(console, bytes);
}

// The end of the work: the busy text taken away and the cursor at a line
// start, even after an answer cut short.
WorkEnd Finish(Console& console, Relay& relay, WorkEnd end) {
  if (HideBusy(console, relay) == Shown::kFailed) return WorkEnd::kOutputFailed;
  if (!relay.at_line_start && !WriteConsole(console, texts::kLineEnd)) {
    return WorkEnd::kOutputFailed;
  }
  return end;
}

// No child to be had: the work is done here, and its output shown after.
WorkEnd WorkHere(Console& console, std::string_view request, Work work) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return WorkEnd::kOutputFailed;
  work(request, file);
  std::string answer;
  std::rewind(file);
  char block[1 << 16];
  for (std::size_t got = 0; (got = std::fread(block, 1, sizeof block, file));) {
    answer.append(block, got);
  }
  (void)std::fclose(file);
  Relay relay;
  if (!answer.empty() && !WriteConsole(console, answer)) {
    return WorkEnd::kOutputFailed;
  }
  relay.at_line_start = answer.empty() || answer.back() == '\n';
  return Finish(console, relay, WorkEnd::kDone);
}

}  // namespace

WorkEnd RunWork(Console& console, std::string_view request, Work work,
                std::string_view busy) {
  Child* child = nullptr;
  switch (StartChild(console, request, work, child)) {
    case ChildStart::kStarted:
      break;
    case ChildStart::kNone:
      return WorkHere(console, request, work);
    case ChildStart::kInterrupted:
      return WorkEnd::kCancelled;
  }
  Relay relay;
  relay.busy = busy;
  WorkEnd end = WorkEnd::kDone;
  for (bool working = true; working;) {
    std::string bytes;
    const int quiet = relay.busy_shown ? -1 : kBusyAfter;
    Shown shown = Shown::kShown;
    switch (AwaitChild(console, *child, quiet, bytes)) {
      case ChildEvent::kOutput:
        shown = ShowOutput(console, relay, bytes);
        break;
      case ChildEvent::kQuiet:
        shown = ShowBusy(console, relay);
        break;
      case ChildEvent::kEnded:
        working = false;
        break;
      case ChildEvent::kInterrupted:
        shown = Shown::kInterrupted;
        break;
    }
    if (shown != Shown::kShown) {
      end = shown == Shown::kInterrupted ? WorkEnd::kCancelled
                                         : WorkEnd::kOutputFailed;
      working = false;
    }
  }
  EndChild(child);
  if (end == WorkEnd::kOutputFailed) {
    (void)HideBusy(console, relay);
    NoteBusy({}, {});
    return end;
  }
  return Finish(console, relay, end);
}

}  // namespace numerica
