#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "dialogue/dialogue.h"

int main() {
  // A reader that has gone away is a write error to report, not a signal.
  (void)std::signal(SIGPIPE, SIG_IGN);
  const bool terminal = isatty(fileno(stdout)) != 0;
  if (!terminal) {
    // A big buffer for pipes and files: a long batch pays few system calls.
    static char buffer[1 << 16];
    (void)std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);  // a hint
  }
  return numerica::RunDialogue(stdin, stdout, stderr, terminal);
}
