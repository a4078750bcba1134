// One reported message as the command line prints it.
#pragma once
#include <string>

#include <cstdint>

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
};

// "warning" for 1, "error" for every other nonzero result.
const char* Severity(int result);

// GNU style, one line without its line feed: file:line:column: severity:
// message, each part left out when the record lacks it (a column only with a
// line, a line only with a file).
std::string FormatGnu(const Report& report);

// One JSON object on one line; bytes that are not UTF-8 become U+FFFD.
std::string FormatJson(const Report& report);

}  // namespace cli
