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

  // A usage error when it cannot be read.
  const std::string* Text();

 private:
  bool read_ = false;
  std::string text_;
};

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
