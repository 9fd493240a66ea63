#include <cstdio>

#include "console/console.h"
#include "dialogue/command_line.h"

int main(int argc, char** argv) {
  numerica::PrepareStandardStreams();
  return numerica::RunProgram(argc, argv, stdin, stdout, stderr);
}
