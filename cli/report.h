// One reported message as the command line carries and prints it: the
// library's record (dv_record) with its strings owned, so that it outlives
// the walk and travels between processes.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cli {

struct Report {
  std::string tool;                    // base name, "Gcc"
  int result = 0;                      // 1 warning, 2 error
  std::optional<std::string> file;     // none when the message names no file
  int32_t line = 0;                    // 0 = none
  int32_t column = 0;                  // 0 = none
  std::optional<std::string> message;  // none when there is no text
  int32_t output_line = 0;             // 1-based line of the output cursor after the call
  // The directory relative file names are relative to: make's directory at
  // output_line (dv_directory_at), else the directory the build ran in when
  // one was given; "" when neither.
  std::string directory;
};

// "warning" for 1, "error" for every other nonzero result.
const char* Severity(int result);

// GNU style, one line without its line feed: file:line:column: severity:
// message, each part left out when the report lacks it (a column only with a
// line, a line only with a file). The file is `file` when given, else the
// report's.
std::string FormatGnu(const Report& report, const std::string* file = nullptr);

// One JSON object on one line; bytes that are not UTF-8 become U+FFFD. The
// fields stay exactly as the parser gave them; a `resolved_file` member
// follows when `resolved_file` is given and differs from the report's file.
std::string FormatJson(const Report& report, const std::string* resolved_file = nullptr);

// Text with every byte sequence that is not well-formed UTF-8 (stray or
// truncated sequences, overlong forms, surrogates, code points above
// U+10FFFF) replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

}  // namespace cli
