#include "fuzz/program.h"

#include <sys/types.h>

#include <cstdio>
#include <cstdlib>

#include "dialogue/command_line.h"

namespace numerica {
namespace {

// Standard input: bytes read from the front of a view.
struct Source {
  std::string_view bytes;
  std::size_t taken = 0;
};

ssize_t ReadSource(void* cookie, char* buffer, std::size_t size) {
  auto& source = *static_cast<Source*>(cookie);
  const std::string_view rest = source.bytes.substr(source.taken, size);
  rest.copy(buffer, rest.size());
  source.taken += rest.size();
  return static_cast<ssize_t>(rest.size());
}

// Only a rewind, at the start of each run; the new offset goes back in
// `offset`.
int SeekSource(void* cookie, off64_t* offset, int whence) {
  if (whence != SEEK_SET || *offset != 0) return -1;
  static_cast<Source*>(cookie)->taken = 0;
  *offset = 0;
  return 0;
}

// Standard output or error: bytes appended to the current run's string.
struct Sink {
  std::string* bytes = nullptr;
};

ssize_t WriteSink(void* cookie, const char* bytes, std::size_t size) {
  static_cast<Sink*>(cookie)->bytes->append(bytes, size);
  return static_cast<ssize_t>(size);
}

struct Streams {
  Source source;
  Sink out_sink;
  Sink err_sink;
  std::FILE* in = nullptr;
  std::FILE* out = nullptr;
  std::FILE* err = nullptr;
};

std::FILE* OpenSink(Sink& sink) {
  std::FILE* file =
      fopencookie(&sink, "w", {nullptr, WriteSink, nullptr, nullptr});
  if (file == nullptr) std::abort();
  return file;
}

// Made at the first run and kept to the end of the process.
Streams& TheStreams() {
  static Streams* const streams = [] {
    auto* s = new Streams;
    s->in = fopencookie(&s->source, "r",
                        {ReadSource, nullptr, SeekSource, nullptr});
    if (s->in == nullptr) std::abort();
    s->out = OpenSink(s->out_sink);
    s->err = OpenSink(s->err_sink);
    return s;
  }();
  return *streams;
}

}  // namespace

void RunWith(const std::vector<std::string>& argv, std::string_view input,
             Run& run) {
  Streams& s = TheStreams();
  std::vector<const char*> pointers;
  pointers.reserve(argv.size());
  for (const std::string& argument : argv) pointers.push_back(argument.c_str());
  // The rewind also drops what the last run left read ahead, and its end.
  s.source = {input, 0};
  std::rewind(s.in);
  run.out.clear();
  run.err.clear();
  s.out_sink.bytes = &run.out;
  s.err_sink.bytes = &run.err;
  run.status = RunProgram(static_cast<int>(pointers.size()), pointers.data(),
                          s.in, s.out, s.err);
  (void)std::fflush(s.out);
  (void)std::fflush(s.err);
}

}  // namespace numerica
