// One reported message as the command line carries and prints it: the
// library's record (dv_record) with its strings owned, so that it outlives
// the walk and travels between processes.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cli {

// What a report (SARIF, an analyzer's JSON or XML) says of a message
// beyond the record (dv_finding); "" and 0 where it says nothing.
struct Finding {
  std::string tool, tool_version, tool_uri, rule, help, help_uri;
  std::string fingerprints, partial_fingerprints, related;  // JSON text
  int32_t end_line = 0, end_column = 0;
};

struct Report {
  std::string tool;                    // base name, "Gcc"
  int result = 0;                      // 1 warning, 2 error
  std::optional<std::string> file;     // none when the message names no file
  int32_t line = 0;                    // 0 = none
  int32_t column = 0;                  // 0 = none
  std::optional<std::string> message;  // none when there is no text
  int32_t output_line = 0;             // 1-based line of the output cursor after the call
  // The message as a person reads it, worked out by the library from the
  // tool's own words: "error", "warning" or "note"; the tool's code of the
  // kind of message, without its brackets; the text without severity word
  // and code.
  std::string level;
  std::optional<std::string> code;
  std::string text;
  // A line that starts with this message's file, a colon and a blank
  // ("a.cpp: In instantiation of ...") came between the previous message and
  // this one: the message opens a new context instead of going on with the
  // one before.
  bool new_context = false;
  // The directory relative file names are relative to: make's directory at
  // output_line (dv_directory_at), else the directory the build ran in when
  // one was given; "" when neither.
  std::string directory;
  // Read from a report: what it says beyond the record. `tool` is then the
  // tool it names (the run's), else the report kind's.
  std::optional<Finding> finding;
};

// "warning" for 1, "error" for every other nonzero result.
const char* Severity(int result);

// The report's level; for a record without one, the level of its result.
std::string LevelOf(const Report& report);

// The text and, unless the text already ends with it, " [code]": the message
// as the line formats show it. Line breaks become blanks when `one_line`.
std::string Readable(const Report& report, bool one_line);

// GNU style, one line without its line feed: file:line:column: level: text
// [code], each part left out when the report lacks it (a column only with a
// line, ": text" without text). A report with a line and no file starts
// "line L[, column C]:". The file is `file` when given, else the report's.
// The line is ShownOnTerminal.
std::string FormatGnu(const Report& report, const std::string* file = nullptr);
// FormatGnu's line appended to `out`.
void AppendGnu(std::string& out, const Report& report, const std::string* file = nullptr);

// One JSON object on one line; bytes that are not UTF-8 become U+FFFD. The
// parser's fields stay exactly as it gave them; level, code, text and the
// log's name (`log`, as given) follow, then `resolved_file` when it is given
// and differs from the report's file.
std::string FormatJson(const Report& report, const std::string& log, const std::string* resolved_file = nullptr);

// `text` as a JSON string, in quotes, appended to `out`: escaped as the JSON
// library escapes it (every output format's JSON writes text so), bytes
// that are not UTF-8 as U+FFFD.
void AppendJsonString(std::string& out, std::string_view text);

// Text as it may reach a terminal: well-formed UTF-8 (ValidUtf8), and no
// byte that could steer the terminal: the C0 controls but tab, LF and CR,
// and DEL as \xHH, the C1 controls (U+0080..U+009F) as \u00HH. The gnu and
// github lines pass through it.
std::string ShownOnTerminal(std::string_view text);

// Text with every byte sequence that is not well-formed UTF-8 (stray or
// truncated sequences, overlong forms, surrogates, code points above
// U+10FFFF) replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

}  // namespace cli
