// The editor's encoding in the Shift_JIS build. libedit works in the wide
// characters of the C.UTF-8 locale and the terminal speaks CP932, for which
// there is no locale: the keys are decoded from CP932, what libedit draws is
// encoded back, and the prompt and the line cross over through iconv.
#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "console/child.h"
#include "console/terminal.h"

namespace numerica {

struct EditorEncoding {
  iconv_t to_utf8 = reinterpret_cast<iconv_t>(-1);
  iconv_t to_cp932 = reinterpret_cast<iconv_t>(-1);
  std::FILE* drawn = nullptr;  // libedit's output, encoded on its way out
  std::string undrawn;         // the start of a character cut by the stream
  std::string undecoded;       // the start of a typed character cut likewise
};

namespace {

const auto kNoIconv = reinterpret_cast<iconv_t>(-1);

// Appends `text` converted through `cd` to `out`. Returns how many bytes of
// `text` were taken: all but the start of a character cut at its end. A
// character the other side lacks becomes `missing` when there is one, and
// is dropped otherwise.
std::size_t Convert(iconv_t cd, std::string_view text, std::string& out,
                    std::string_view missing = "?") {
  char* in = const_cast<char*>(text.data());  // iconv's type; not written
  std::size_t in_left = text.size();
  while (in_left > 0) {
    char buffer[256];
    char* converted = buffer;
    std::size_t room = sizeof buffer;
    const std::size_t result = iconv(cd, &in, &in_left, &converted, &room);
    out.append(buffer, static_cast<std::size_t>(converted - buffer));
    if (result != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    if (errno == EINVAL) break;  // cut short: the rest comes later
    out.append(missing);         // EILSEQ
    ++in;
    --in_left;
  }
  return text.size() - in_left;
}

// What libedit draws, in UTF-8, goes to the terminal in CP932.
ssize_t DrawCp932(void* cookie, const char* data, std::size_t size) {
  auto& console = *static_cast<Console*>(cookie);
  EditorEncoding& encoding = *console.encoding;
  encoding.undrawn.append(data, size);
  std::string cp932;
  encoding.undrawn.erase(0,
                         Convert(encoding.to_cp932, encoding.undrawn, cp932));
  const int fd = fileno(console.out);
  for (std::size_t sent = 0; sent < cp932.size();) {
    const ssize_t count = write(fd, cp932.data() + sent, cp932.size() - sent);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return -1;
    sent += static_cast<std::size_t>(count);
  }
  return static_cast<ssize_t>(size);
}

}  // namespace

EditLine* OpenEditor(Console& console) {
  console.encoding = new EditorEncoding;
  EditorEncoding& encoding = *console.encoding;
  encoding.to_utf8 = iconv_open("UTF-8", "CP932");
  encoding.to_cp932 = iconv_open("CP932", "UTF-8");
  if (encoding.to_utf8 == kNoIconv || encoding.to_cp932 == kNoIconv) {
    return nullptr;
  }
  encoding.drawn =
      fopencookie(&console, "w", {nullptr, DrawCp932, nullptr, nullptr});
  if (encoding.drawn == nullptr) return nullptr;
  return el_init_fd("numerica", console.in, encoding.drawn, stderr,
                    fileno(console.in), fileno(console.out), fileno(stderr));
}

void CloseEditor(Console& console) {
  EditorEncoding* encoding = console.encoding;
  if (encoding == nullptr) return;
  if (encoding->drawn != nullptr) (void)std::fclose(encoding->drawn);
  if (encoding->to_utf8 != kNoIconv) (void)iconv_close(encoding->to_utf8);
  if (encoding->to_cp932 != kNoIconv) (void)iconv_close(encoding->to_cp932);
  delete encoding;
  console.encoding = nullptr;
}

// Bytes that begin no character are dropped, as libedit drops bytes that are
// no UTF-8.
void DecodeKeys(Console& console, std::string_view bytes) {
  EditorEncoding& encoding = *console.encoding;
  encoding.undecoded.append(bytes);
  std::string utf8;
  encoding.undecoded.erase(
      0, Convert(encoding.to_utf8, encoding.undecoded, utf8, ""));
  DecodeUtf8Keys(console, utf8);
}

std::string ToEditor(Console& console, std::string_view bytes) {
  std::string utf8;
  (void)Convert(console.encoding->to_utf8, bytes, utf8);
  return utf8;
}

std::string FromEditor(Console& console, std::string_view utf8) {
  std::string cp932;
  (void)Convert(console.encoding->to_cp932, utf8, cp932);
  return cp932;
}

std::FILE* Drawn(Console& console) { return console.encoding->drawn; }

// A CP932 terminal gives each byte a column: a double-byte character takes
// two.
int DisplayWidth(std::string_view bytes) {
  return static_cast<int>(bytes.size());
}

}  // namespace numerica
