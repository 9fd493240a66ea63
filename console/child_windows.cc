// The child of an entry's work at the Windows console: this program started
// again, in a job that ends it with the program, with the request on its
// standard input and its answer on a pipe that the relay reads overlapped,
// waiting on the pipe and on the event that Ctrl-C sets at once.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/child.h"
#include "console/console_win32.h"

namespace numerica {

// The one argument that makes this program the child of RunWork.
constexpr std::string_view kWorkArgument = "--work-for-the-console";

struct Child {
  HANDLE process = nullptr;
  HANDLE in = nullptr;   // the request goes in here
  HANDLE out = nullptr;  // and the answer comes out here, overlapped
  std::thread feeder;    // writes the request while the answer comes
  OVERLAPPED reading = {};
  bool pending = false;  // a read waits in `reading`
  char block[1 << 16] = {};
};

namespace {

// This program's own .exe.
std::wstring OwnPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(),
                                            static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// The job that ends the children with the program, however it ends.
HANDLE WorkJob(Console& console) {
  if (console.job != nullptr) return console.job;
  console.job = CreateJobObjectW(nullptr, nullptr);
  if (console.job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  (void)SetInformationJobObject(console.job, JobObjectExtendedLimitInformation,
                                &limits, sizeof limits);
  return console.job;
}

// The pipe of the child's answer: the parent's end overlapped, so that the
// relay can wait on it and on Ctrl-C at once; an anonymous pipe cannot be.
bool AnswerPipe(HANDLE& parent_end, HANDLE& child_end) {
  static std::atomic<unsigned> made{0};
  const std::wstring name = L"\\\\.\\pipe\\numerica-" +
                            std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(made++);
  constexpr DWORD kPipeSize = 1 << 16;
  parent_end =
      CreateNamedPipeW(name.c_str(),
                       PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED |
                           FILE_FLAG_FIRST_PIPE_INSTANCE,
                       PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, kPipeSize, 0, nullptr);
  if (parent_end == INVALID_HANDLE_VALUE) return false;
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  child_end = CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inheritable,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (child_end == INVALID_HANDLE_VALUE) {
    (void)CloseHandle(parent_end);
    return false;
  }
  return true;
}

// Starts this program again as the child, with pipes for its standard
// streams and no console: Ctrl-C reaches this process alone. The child
// inherits the pipes' two ends and nothing else.
bool Start(Console& console, Child& child) {
  const std::wstring path = OwnPath();
  if (path.empty()) return false;
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE in_read = nullptr;
  HANDLE out_write = nullptr;
  constexpr DWORD kPipeSize = 1 << 16;
  if (CreatePipe(&in_read, &child.in, &inheritable, kPipeSize) == 0) {
    return false;
  }
  if (!AnswerPipe(child.out, out_write)) {
    (void)CloseHandle(in_read);
    (void)CloseHandle(child.in);
    return false;
  }
  (void)SetHandleInformation(child.in, HANDLE_FLAG_INHERIT, 0);
  HANDLE inherited[] = {in_read, out_write};
  SIZE_T size = 0;
  (void)InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> list_memory(size);
  auto* list =
      reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_memory.data());
  const bool listed =
      InitializeProcThreadAttributeList(list, 1, 0, &size) != 0 &&
      UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                inherited, sizeof inherited, nullptr,
                                nullptr) != 0;
  STARTUPINFOEXW startup = {};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = in_read;
  startup.StartupInfo.hStdOutput = out_write;
  startup.StartupInfo.hStdError = out_write;
  startup.lpAttributeList = listed ? list : nullptr;
  std::wstring command = L"\"" + path + L"\" ";
  command.append(kWorkArgument.begin(), kWorkArgument.end());
  PROCESS_INFORMATION started = {};
  const DWORD flags = DETACHED_PROCESS | CREATE_SUSPENDED |
                      (listed ? EXTENDED_STARTUPINFO_PRESENT : 0);
  const bool ok = CreateProcessW(path.c_str(), command.data(), nullptr, nullptr,
                                 TRUE, flags, nullptr, nullptr,
                                 &startup.StartupInfo, &started) != 0;
  if (listed) DeleteProcThreadAttributeList(list);
  (void)CloseHandle(in_read);
  (void)CloseHandle(out_write);
  if (!ok) {
    (void)CloseHandle(child.in);
    (void)CloseHandle(child.out);
    return false;
  }
  const HANDLE job = WorkJob(console);
  if (job != nullptr) (void)AssignProcessToJobObject(job, started.hProcess);
  (void)ResumeThread(started.hThread);
  (void)CloseHandle(started.hThread);
  child.process = started.hProcess;
  return true;
}

// Writes the request to the child's input and closes it. The thread holds
// its own copy of the request.
void Feed(HANDLE in, const std::string& request) {
  std::string ignored;
  (void)WriteBytes(in, request, ignored);
  (void)CloseHandle(in);
}

}  // namespace

ChildStart StartChild(Console& console, std::string_view request, Work /*work*/,
                      Child*& child) {
  // A Ctrl-C since the line was read is meant for this work.
  if (InterruptCame()) return ChildStart::kInterrupted;
  auto* started = new Child;
  started->reading.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (started->reading.hEvent == nullptr || !Start(console, *started)) {
    if (started->reading.hEvent != nullptr) {
      (void)CloseHandle(started->reading.hEvent);
    }
    delete started;
    return ChildStart::kNone;
  }
  // The request goes in while the answer comes out: a long one fills the
  // pipe before the child has read it all.
  started->feeder = std::thread(Feed, started->in, std::string(request));
  child = started;
  return ChildStart::kStarted;
}

ChildEvent AwaitChild(Console& /*console*/, Child& child, int quiet,
                      std::string& bytes) {
  if (InterruptCame()) return ChildEvent::kInterrupted;
  DWORD got = 0;
  if (!child.pending) {
    (void)ResetEvent(child.reading.hEvent);
    if (ReadFile(child.out, child.block, sizeof child.block, nullptr,
                 &child.reading) == 0 &&
        GetLastError() != ERROR_IO_PENDING) {
      return ChildEvent::kEnded;  // the child has ended, or died
    }
    child.pending = true;
  }
  const HANDLE events[] = {child.reading.hEvent, InterruptEvent()};
  const DWORD wait = quiet < 0 ? INFINITE : static_cast<DWORD>(quiet);
  const DWORD woken = WaitForMultipleObjects(2, events, FALSE, wait);
  if (InterruptCame()) return ChildEvent::kInterrupted;
  if (woken == WAIT_TIMEOUT) return ChildEvent::kQuiet;
  child.pending = false;
  if (GetOverlappedResult(child.out, &child.reading, &got, FALSE) == 0 ||
      got == 0) {
    return ChildEvent::kEnded;
  }
  bytes.assign(child.block, got);
  return ChildEvent::kOutput;
}

void EndChild(Child* child) {
  (void)TerminateProcess(child->process, 1);  // nothing if it has ended
  (void)WaitForSingleObject(child->process, INFINITE);
  if (child->pending) {
    DWORD got = 0;
    (void)CancelIoEx(child->out, &child->reading);
    (void)GetOverlappedResult(child->out, &child->reading, &got, TRUE);
  }
  child->feeder.join();  // its write fails once the child has gone
  (void)CloseHandle(child->out);
  (void)CloseHandle(child->reading.hEvent);
  (void)CloseHandle(child->process);
  delete child;
}

Shown ShowWhileWorking(Console& console, std::string_view bytes) {
  return WriteConsole(console, bytes) ? Shown::kShown : Shown::kFailed;
}

int WindowColumns(Console& console) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (console.out == INVALID_HANDLE_VALUE ||
      GetConsoleScreenBufferInfo(console.out, &info) == 0) {
    return 0;
  }
  return info.dwSize.X;  // where a line wraps
}

// A CP932 console gives each byte a column: a double-byte character takes
// two.
int DisplayWidth(std::string_view bytes) {
  return static_cast<int>(bytes.size());
}

// No signal stops or ends the program with the busy text showing.
void NoteBusy(std::string_view /*show*/, std::string_view /*erase*/) {}

std::optional<int> ServeWork(int argc, const char* const* argv, Work work) {
  if (argc != 2 || argv[1] != kWorkArgument) return std::nullopt;
  std::string request;
  char block[1 << 16];
  for (std::size_t got = 0;
       (got = std::fread(block, 1, sizeof block, stdin)) > 0;) {
    request.append(block, got);
  }
  work(request, stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace numerica
