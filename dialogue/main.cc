#include <csignal>
#include <cstdio>

#include "dialogue/command_line.h"

int main(int argc, char** argv) {
  // A reader that has gone away is a write error to report, not a signal.
  (void)std::signal(SIGPIPE, SIG_IGN);
  return numerica::RunProgram(argc, argv, stdin, stdout, stderr);
}
