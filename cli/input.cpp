#include "cli/input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/errors.h"
#include "common/line_scan.h"

namespace cli {

namespace {

constexpr char kStdinName[] = "<stdin>";

// Reads `fd` to its end, or until it has given more than `bound` bytes
// (*past then, and the rest is not read).
bool ReadAll(int fd, std::string* bytes, size_t bound, bool* past) {
  char chunk[65536];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    const size_t room = bound - bytes->size();
    if (static_cast<size_t>(n) > room) {
      bytes->append(chunk, room);
      *past = true;
      return true;
    }
    bytes->append(chunk, static_cast<size_t>(n));
  }
}

size_t log_bound = 0;  // --max-log-bytes; 0: the library's

std::string Plural(size_t n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// Whether some line of text (its line feed aside) holds more than `limit`
// bytes: from each line start the last line feed within the next limit + 1
// bytes is the place to go on from, so that a log of short lines is crossed
// in steps of about `limit` bytes rather than line by line. A CR that ends a
// line counts here; the exact count below leaves it out.
bool AnyLineLongerThan(std::string_view text, size_t limit) {
  for (size_t start = 0; text.size() - start > limit;) {
    const void* lf = memrchr(text.data() + start, '\n', limit + 1);
    if (!lf) return true;
    start = static_cast<size_t>(static_cast<const char*>(lf) - text.data()) + 1;
  }
  return false;
}

// The notes for a log's text as the walk sees it, `nuls` NUL bytes (the
// first on line `first_nul_line`) having been read as '?'.
std::vector<std::string> NotesOn(std::string_view text, size_t nuls, size_t first_nul_line, const LogTask& task) {
  const std::string& name = task.name;
  if (text.empty() && task.command_output) return {"the command " + name + " printed nothing"};
  const std::string log = task.command_output ? "the output of " + name
                          : name == "-"       ? "the log on standard input"
                                              : "the log " + name;
  if (text.empty()) return {log + " is empty"};
  std::vector<std::string> notes;
  size_t long_lines = 0, first_long_line = 0, line = 1, start = 0;
  auto end_line = [&](size_t end) {
    size_t length = end - start;
    if (length > 0 && text[end - 1] == '\r') --length;  // a CR that ends the line is not counted
    if (length > kMaxLineRead && !long_lines++) first_long_line = line;
    start = end + 1;
    ++line;
    return true;
  };
  if (AnyLineLongerThan(text, kMaxLineRead)) {
    common::EachLineFeed(text, 0, text.size(), end_line);
    end_line(text.size());
  }
  if (nuls)
    notes.push_back(log + " holds " + Plural(nuls, "NUL byte") + " (first on line " + std::to_string(first_nul_line) +
                    "): binary data, or UTF-16 without a byte-order mark? Each is read as '?'");
  if (long_lines)
    notes.push_back(log + " has " + Plural(long_lines, "line") + " longer than " + std::to_string(kMaxLineRead) +
                    " bytes (first: line " + std::to_string(first_long_line) + "); parsers read only the first " +
                    std::to_string(kMaxLineRead) + " bytes of a line");
  return notes;
}

}  // namespace

const std::string* StandardInput::Text() {
  if (given) return given;
  if (!read_) {
    bool past = false;
    if (!ReadAll(STDIN_FILENO, &text_, LogBound(), &past))
      Fail(std::string("cannot read the log from standard input: ") + std::strerror(errno));
    if (past) {
      // A line cut in two would read as a message of its own.
      text_.resize(WholeLines(text_.data(), text_.size()));
      text_.shrink_to_fit();
      LogTask log;
      log.name = "-";
      past_bound_ = PastBound(log, text_.size());
    }
  }
  read_ = true;
  return &text_;
}

size_t LogBound() { return log_bound ? log_bound : dv_log_bound(); }

void SetLogBound(size_t bytes) {
  log_bound = bytes;
  dv_set_bounds(bytes, 0);
}

std::string PastBound(const LogTask& log, size_t kept) {
  const std::string what = log.command_output ? "the output of " + log.name
                           : log.name == "-"  ? std::string("standard input")
                                              : log.name;
  return what + ": longer than the " + std::to_string(LogBound()) + " bytes a log may take (" +
         (log_bound ? "--max-log-bytes" : "half of this machine's memory") + "): the walk read only its first " +
         std::to_string(kept) + " bytes (its whole lines within the bound)" +
         (log.command_output ? "; the command was stopped there" : "");
}

size_t WholeLines(const char* text, size_t size) {
  const void* lf = size ? memrchr(text, '\n', size) : nullptr;
  return lf ? static_cast<size_t>(static_cast<const char*>(lf) - text) + 1 : 0;
}

LogTask LogToWalk(const std::string& name, const Tool* tool, StandardInput& standard_input) {
  LogTask log;
  log.name = name;
  log.tool = tool;
  if (name == "-") {
    log.text = standard_input.Text();
    log.past_bound = standard_input.past_bound();
  }
  return log;
}

dv_buffer LoadLog(const LogTask& log, const std::string& strip_prefix, int flags) {
  const int kFlags = DV_DECODE | DV_SYSTEM | flags;
  // A log file goes straight into its buffer: one copy of a large log.
  dv_buffer b = log.text ? dv_buffer_from_text_cut(log.name == "-" ? kStdinName : log.name.c_str(), log.text->data(),
                                                   log.text->size(), kFlags, strip_prefix.c_str())
                         : dv_buffer_from_file_cut(log.name.c_str(), (log.path.empty() ? log.name : log.path).c_str(),
                                                   kFlags, strip_prefix.c_str());
  if (!b) Fail(std::string("cannot read the log ") + dv_last_error());
  size_t length = 0, first_nul_line = 0;
  const char* text = dv_buffer_text(b, &length);
  const size_t nuls = dv_buffer_nuls(b, &first_nul_line);
  for (const std::string& note : NotesOn(std::string_view(text, length), nuls, first_nul_line, log))
    Complain(note, kExitOk);
  return b;
}

dv_buffer LoadSideFile(const std::string& option, const std::string& path) {
  struct stat st;
  // A missing path, or one that is no regular file, becomes an empty buffer under its name rather
  // than a failure.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return dv_buffer_from_text(path.c_str(), "", 0, 0);
  dv_buffer b = dv_buffer_from_file(path.c_str(), path.c_str(), 0);
  if (!b) Fail("cannot read the " + option + " file " + dv_last_error());
  return b;
}

void CheckSideFiles(const WalkOptions& options) {
  std::vector<std::pair<std::string, std::string>> files;  // option, path
  if (options.source) files.emplace_back("--source", *options.source);
  if (options.other) files.emplace_back("--other", *options.other);
  for (const std::string& name : options.buffers) files.emplace_back("--buffer", name);
  for (const auto& [option, path] : files) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) continue;  // no such file: an empty buffer of that name
    // LoadSideFile would quietly give a directory an empty buffer, so it is refused here.
    if (S_ISDIR(st.st_mode)) Fail(option + " " + path + ": is a directory, not a file");
    if (!S_ISREG(st.st_mode)) continue;
    // Opening tests the permission to read. Only regular files get this far, as opening a FIFO
    // could block until a writer comes.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) Fail("cannot read the " + option + " file " + path + ": " + std::strerror(errno));
    std::fclose(f);
  }
}

}  // namespace cli
