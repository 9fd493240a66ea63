// Starts a program at this console as a parent may: with the console's line
// input (and with it echo) switched off, or with standard handles that the
// console cannot serve (its screen as standard input, its keyboard as
// standard output), when asked; standard input may be a pipe, passed on.
// Writes the console's modes before and after the program, and its exit
// status, one line each, for a test to compare; the line after the program
// starts on a line of its own, whatever the program left.
//
// Usage: console_parent.exe [--no-line-input] [--read-screen]
//                           [--write-keyboard] PROGRAM [ARGUMENTS...]
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <string_view>

namespace {

// Ctrl-C is for the program; this parent stays to report.
BOOL WINAPI Ignore(DWORD /*event*/) { return TRUE; }

void PutModes(const char* when, HANDLE in, HANDLE out) {
  DWORD in_mode = 0;
  DWORD out_mode = 0;
  (void)GetConsoleMode(in, &in_mode);
  (void)GetConsoleMode(out, &out_mode);
  std::printf("%s: input %04lx, output %04lx\n", when, in_mode, out_mode);
  (void)std::fflush(stdout);
}

// `handle`, for the program to inherit.
HANDLE Inherited(HANDLE handle) {
  HANDLE copy = nullptr;
  (void)DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy,
                        0, TRUE, DUPLICATE_SAME_ACCESS);
  return copy;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int first = 1;
  bool no_line_input = false;
  bool read_screen = false;
  bool write_keyboard = false;
  for (; first < argc && std::wstring_view(argv[first]).starts_with(L"--");
       ++first) {
    const std::wstring_view option = argv[first];
    no_line_input = no_line_input || option == L"--no-line-input";
    read_screen = read_screen || option == L"--read-screen";
    write_keyboard = write_keyboard || option == L"--write-keyboard";
  }
  if (first >= argc) return 2;
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  // The console's keyboard, whatever standard input is.
  const HANDLE keyboard = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD found = 0;
  if (GetConsoleMode(keyboard, &found) == 0) return 2;
  if (no_line_input) {
    (void)SetConsoleMode(keyboard,
                         found & ~(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
  }
  (void)SetConsoleCtrlHandler(Ignore, TRUE);
  std::wstring command;
  for (int i = first; i < argc; ++i) {
    if (!command.empty()) command += L' ';
    command += L'"';
    command += argv[i];
    command += L'"';
  }
  PutModes("before", keyboard, out);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = Inherited(read_screen ? out : in);
  startup.hStdOutput = Inherited(write_keyboard ? keyboard : out);
  startup.hStdError = Inherited(GetStdHandle(STD_ERROR_HANDLE));
  PROCESS_INFORMATION process = {};
  if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0,
                     nullptr, nullptr, &startup, &process) == 0) {
    return 2;
  }
  (void)WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  (void)GetExitCodeProcess(process.hProcess, &status);
  PutModes("\nafter", keyboard, out);
  std::printf("status: %08lx\n", status);
  (void)SetConsoleMode(keyboard, found);
  return 0;
}
