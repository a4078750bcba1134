#include "cli/input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/decode.h"

namespace cli {

namespace {

bool ReadAll(int fd, std::string* bytes) {
  char chunk[65536];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    bytes->append(chunk, static_cast<size_t>(n));
  }
}

std::string Plural(size_t n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

}  // namespace

bool ReadLogBytes(const std::string& path, std::string* bytes, std::string* error) {
  bytes->clear();
  if (path == "-") {
    if (ReadAll(STDIN_FILENO, bytes)) return true;
    *error = std::string("cannot read the log from standard input: ") + std::strerror(errno);
    return false;
  }
  const std::string what = "cannot read the log " + path + ": ";
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = what + std::strerror(errno);
    return false;
  }
  struct stat st;
  bool ok = fstat(fd, &st) == 0;
  if (ok && S_ISDIR(st.st_mode)) {
    close(fd);
    *error = what + "is a directory";
    return false;
  }
  ok = ok && ReadAll(fd, bytes);
  int why = errno;
  close(fd);
  if (!ok) *error = what + std::strerror(why);
  return ok;
}

bool CheckStripPrefix(const std::string& pattern, std::string* error) {
  std::string empty, why;
  if (host::StripLinePrefix(empty, pattern, &why)) return true;
  // RE2 names the fragment after ": "; the fragment shows its own wrapping.
  *error = "the pattern '" + pattern + "' does not compile: " + why.substr(0, why.find(": "));
  return false;
}

std::string PrepareLog(std::string bytes, const std::string& name, const std::string& strip_prefix,
                       std::vector<std::string>* notes) {
  host::DecodeNotes decoded;
  std::string text = host::DecodeLog(std::move(bytes), &decoded);
  if (!strip_prefix.empty()) host::StripLinePrefix(text, strip_prefix, nullptr);
  NoteLog(text, decoded.nuls, decoded.first_nul_line, name, notes);
  return text;
}

void NoteLog(std::string_view text, size_t nuls, size_t first_nul_line, const std::string& name,
             std::vector<std::string>* notes) {
  const std::string log = name == "-" ? "the log on standard input" : "the log " + name;
  if (text.empty()) {
    notes->push_back(log + " is empty");
    return;
  }
  size_t long_lines = 0, first_long_line = 0, line = 1;
  for (size_t start = 0; start <= text.size(); ++line) {
    size_t nl = text.find('\n', start);
    size_t end = nl == std::string_view::npos ? text.size() : nl;
    size_t length = end - start;
    if (length > 0 && text[end - 1] == '\r') --length;  // the host drops it
    if (length > kMaxLineRead && !long_lines++) first_long_line = line;
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  if (nuls)
    notes->push_back(log + " holds " + Plural(nuls, "NUL byte") + " (first on line " + std::to_string(first_nul_line) +
                     "): binary data, or UTF-16 without a byte-order mark? Each is read as '?'");
  if (long_lines)
    notes->push_back(log + " has " + Plural(long_lines, "line") + " longer than " + std::to_string(kMaxLineRead) +
                     " bytes (first: line " + std::to_string(first_long_line) + "); parsers read only the first " +
                     std::to_string(kMaxLineRead) + " bytes of a line");
}

}  // namespace cli
