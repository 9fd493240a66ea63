#include <cstdio>

#include "dialogue/command_line.h"
#include "console/console.h"

int main(int argc, char** argv) {
  numerica::PrepareStandardStreams();
  return numerica::RunProgram(argc, argv, stdin, stdout, stderr);
}
