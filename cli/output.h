// Where reports go: one Output per invocation receives the reports of every
// log walked, in the order of the logs, and writes them in one format.
#pragma once
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/paths.h"
#include "cli/report.h"

namespace cli {

enum class Format { kGnu, kJson, kSarif, kGithub, kCheckstyle };

// --fail-on: exit 1 after a walk that found an error, or a warning or an
// error. Levels count, not results: a note never fails.
enum class FailOn { kNever, kWarning, kError };

// What parse and run print, and when the messages fail the command.
struct OutputChoice {
  Format format = Format::kGnu;
  // --paths; none: relative for the formats read on another machine (SARIF,
  // checkstyle), native for the others.
  std::optional<PathStyle> paths;
  FailOn fail_on = FailOn::kNever;
  PathMap path_map;  // --path-map, longest FROM first
};

// The file name style `choice` asks for.
PathStyle PathsOf(const OutputChoice& choice);

// What a format needs to know besides the reports.
struct OutputOptions {
  // File names as --paths asks. JSON keeps the report's file as it is and
  // writes the name in this style as "resolved_file".
  PathStyle paths = PathStyle::kNative;
  // The absolute directory the program started in: relative names are
  // relative to it.
  std::string start_dir;
  // --path-map: applied to a message's file before the style.
  PathMap path_map;
  // A source buffer was given (--source): a message with a line and no file
  // then has none to give, and no hint about --source is due.
  bool source_given = false;
};

// Messages counted by level, and the logs they came from.
struct Tally {
  int errors = 0;
  int warnings = 0;
  int notes = 0;
  std::vector<std::string> logs;  // as given to BeginLog
};

class Output {
 public:
  virtual ~Output() = default;
  // A log begins: its name as given ("-" for standard input) and the tool.
  virtual void BeginLog(const std::string& log, const std::string& tool) {
    (void)log;
    (void)tool;
  }
  virtual void Message(const Report& report) = 0;
  virtual void EndLog() {}
  // Everything has been walked: documents that hold all logs are written now.
  virtual void Finish() {}
  // What went through so far (the Outputs of MakeOutput count).
  virtual Tally tally() const { return {}; }
  // The errno of the first failed write to the stream, 0 while all went
  // well. Once a write failed, nothing more is written.
  virtual int write_error() const { return 0; }
};

// The output of one invocation in `format`; it counts what passes (tally)
// and, once per tool, tells on standard error how a message with a line and
// no file gets its file (unless options.source_given).
std::unique_ptr<Output> MakeOutput(Format format, const OutputOptions& options, std::FILE* out);

// The output of parse and run: on standard output, names relative to the
// current directory. `source_given`: --source was given.
std::unique_ptr<Output> OpenOutput(const OutputChoice& choice, bool source_given);

// The end of the output: a failed write (a reader that went away, as
// `| head` does, ends it quietly), the summary on a terminal, --fail-on.
// Returns the exit code, `code` being that of the walks.
int FinishOutput(Output& out, FailOn fail_on, int code);

// True when the tally holds a message that `fail_on` fails on.
bool FailOnHit(FailOn fail_on, const Tally& tally);

// "3 errors, 1 warning, 2 notes in build.log" ("2 logs" for several,
// "standard input" for "-").
std::string SummaryLine(const Tally& tally);

// The format pieces behind MakeOutput (cli/output.cpp, cli/formats_*.cpp).
namespace formats {

// Writes to a stream and remembers the first failure.
class Writer {
 public:
  explicit Writer(std::FILE* out) : out_(out) {}
  void Write(const std::string& text);
  void Flush();
  int error() const { return error_; }

 private:
  std::FILE* out_;
  int error_ = 0;
};

// Text for XML: well-formed UTF-8, characters XML does not allow (control
// bytes, U+FFFE, U+FFFF) replaced by U+FFFD, markup characters escaped; tab,
// CR and LF as character references so attribute values keep them.
std::string XmlEscape(const std::string& text);

std::unique_ptr<Output> MakeSarif(const OutputOptions& options, std::FILE* out);
std::unique_ptr<Output> MakeGithub(const OutputOptions& options, std::FILE* out);
std::unique_ptr<Output> MakeCheckstyle(const OutputOptions& options, std::FILE* out);

}  // namespace formats

}  // namespace cli
