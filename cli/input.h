// Reading logs and side files for a walk. The library decodes a log as it
// loads it (byte-order marks, UTF-16, terminal escapes, the prefix cut); here the user is told about input the parsers cannot read in full.
#pragma once
#include <string>

#include "cli/walk.h"
#include "host/doviriva.h"

namespace cli {

// The longest line rest a parser reads (GetLineText's maximum).
constexpr size_t kMaxLineRead = 0x7fff;

// Standard input, read at the first log that names it ("-"): every "-"
// walks the same text.
class StandardInput {
 public:
  // A host running the commands in its own process gives the text that
  // stands for standard input here (cli/library.cpp); null: fd 0 is read.
  static inline const std::string* given = nullptr;

  // A usage error when it cannot be read. No more than LogBound() bytes
  // are kept: past it, its whole lines within the bound (past_bound says so).
  const std::string* Text();
  const std::string& past_bound() const { return past_bound_; }

 private:
  bool read_ = false;
  std::string text_;
  std::string past_bound_;
};

// The most bytes of a log read (--max-log-bytes, else the library's bound).
size_t LogBound();
// --max-log-bytes N (0: the library's bound), for every log from here on.
void SetLogBound(size_t bytes);

// The problem of a log whose text went past LogBound(), `kept` bytes (its
// whole lines within the bound) kept: "standard input: longer than the N
// bytes a log may take (...): the walk read only its first M bytes ...".
std::string PastBound(const LogTask& log, size_t kept);

// The length of `text`'s whole lines (up to its last line feed).
size_t WholeLines(const char* text, size_t size);

// A log as given on the command line, to walk with `tool`.
LogTask LogToWalk(const std::string& name, const Tool* tool, StandardInput& standard_input);

// The log's output buffer. Notes about it (empty, NUL bytes, overlong
// lines) go to standard error; a usage error when it cannot be read.
// `strip_prefix` is cut from every line ("" nothing); `flags` are added
// to the load's (DV_CUT_CI).
dv_buffer LoadLog(const LogTask& log, const std::string& strip_prefix, int flags = 0);

// A --source, --other or --buffer buffer: the file's text when it exists,
// else empty.
dv_buffer LoadSideFile(const std::string& option, const std::string& path);

// A side file that is a directory, or exists but cannot be read, fails
// once, before any log.
void CheckSideFiles(const WalkOptions& options);

}  // namespace cli
