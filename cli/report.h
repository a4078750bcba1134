// One reported message as the command line prints it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace cli {

// The message record as the parser left it.
struct Record {
  bool has_file = false;
  std::string file;
  int32_t line = 0;
  int32_t column = 0;
  bool has_message = false;
  std::string message;
};

struct Report {
  std::string tool;     // base name, "Gcc"
  int result = 0;       // 1 warning, 2 error
  Record record;        // the sink's fields after the call
  int output_line = 0;  // 1-based line of the output cursor after the call
  // The directory that make's «Entering directory» lines above output_line
  // establish ("" when none): host::MakeDirectories(log text).At(output_line).
  // Relative file names are resolved against it. Reports that travel between
  // processes must carry it.
  std::string directory;
};

// "warning" for 1, "error" for every other nonzero result.
const char* Severity(int result);

// GNU style, one line without its line feed: file:line:column: severity:
// message, each part left out when the record lacks it (a column only with a
// line, a line only with a file). The file is `file` when given, else the
// record's.
std::string FormatGnu(const Report& report, const std::string* file = nullptr);

// One JSON object on one line; bytes that are not UTF-8 become U+FFFD. The
// record stays exactly as reported; a `resolved_file` member follows when
// `resolved_file` is given and differs from the record's file.
std::string FormatJson(const Report& report, const std::string* resolved_file = nullptr);

// Text with every byte sequence that is not well-formed UTF-8 (stray or
// truncated sequences, overlong forms, surrogates, code points above
// U+10FFFF) replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

}  // namespace cli
