// Where reports go: one Output per invocation receives the reports of every
// log walked, in the order of the logs, and writes them in one format.
#pragma once
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/paths.h"
#include "cli/report.h"

namespace cli {

enum class OutputKind { kGnu, kJson, kSarif, kGithub, kCheckstyle, kCodeClimate, kRdjsonl, kHtml };

// --fail-on: exit 1 after a walk that found an error, or a warning or an
// error. Levels count, not results: a note never fails.
enum class FailOn { kNever, kWarning, kError };

// --github-limit: the annotations of each level written at most; -1: all.
// GitHub shows 10 error, 10 warning and 10 notice annotations a step (and 50
// a job, all steps together) and drops the rest without a word.
struct GithubLimit {
  int errors = 10;
  int warnings = 10;
  int notes = 10;
};

// The Markdown job summary (cli/summary.cpp): where it goes and what it
// links to.
struct SummaryChoice {
  std::string path;     // "" = none
  bool append = false;  // GITHUB_STEP_SUMMARY collects every step's: add to it
  int limit = -1;       // --summary-limit: messages listed at most; -1 = all that fit
  // Links to each file and line at the commit: GITHUB_SERVER_URL,
  // GITHUB_REPOSITORY and GITHUB_SHA, the checkout in GITHUB_WORKSPACE
  // (else the starting directory). No links when one of the first three is
  // missing.
  std::string server, repository, sha, workspace;
};

// --filter-mode: which messages a diff lets through. A message without a
// file passes in every mode: it cannot be placed in or out of a change.
enum class FilterMode {
  kAdded,        // on a line the diff adds (the default)
  kDiffContext,  // on a line within one of the diff's hunks (new side)
  kFile,         // in a file the diff touches
  kNoFilter,     // every message
};

// What --diff, --diff-base and --filter-mode asked for (cli/diff.cpp).
struct DiffChoice {
  std::string file;  // --diff FILE, "-" for standard input; "" = none
  std::string base;  // --diff-base REF; "" = none
  FilterMode mode = FilterMode::kAdded;
  bool given() const { return !file.empty() || !base.empty(); }
};

// What parse and run print, and when the messages fail the command.
struct OutputChoice {
  OutputKind kind = OutputKind::kGnu;
  // --paths; none: relative for the formats read on another machine (SARIF,
  // checkstyle, codeclimate, rdjsonl), native for the others.
  std::optional<PathStyle> paths;
  FailOn fail_on = FailOn::kNever;
  // --max-warnings, --max-errors: exit 1 with more such messages; -1 = no limit.
  int max_warnings = -1;
  int max_errors = -1;
  // --baseline: an earlier json or sarif output; "" = none.
  std::string baseline;
  PathMap path_map;  // --path-map, longest FROM first
  // A log is walked with several tools: the gnu and github lines name the
  // tool of each message.
  bool name_tools = false;
  // JSON lines say "new_context": true for a message that opens a new
  // context, so that another format can be written from them as from the
  // walk (the library's callers, cli/library.cpp; the program never does).
  bool new_context_field = false;
  GithubLimit github_limit;  // --github-limit
  // --summary FILE, or GITHUB_STEP_SUMMARY with --format github.
  std::string summary;
  int summary_limit = -1;  // --summary-limit
  DiffChoice diff;  // --diff, --diff-base, --filter-mode
  bool stream = false;  // OutputOptions::stream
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
  // The gnu and github lines name each message's tool (OutputChoice).
  bool name_tools = false;
  bool new_context_field = false;  // OutputChoice
  GithubLimit github_limit;
  SummaryChoice summary;
  // The messages are written as they come (a walk while the log is
  // written): github's annotations in log order, still within their limits.
  bool stream = false;
};

// Messages against a baseline: new since it, in it and still there, in it
// and gone.
struct Compared {
  int added = 0;
  int unchanged = 0;
  int fixed = 0;
};

// Messages counted by level, and the logs they came from.
struct Tally {
  int errors = 0;
  int warnings = 0;
  int notes = 0;
  std::vector<std::string> logs;  // as given to BeginLog
  std::optional<Compared> compared;  // with --baseline
  int outside_diff = -1;             // with --diff: the messages it left out; -1 = no diff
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
  // A log could not be read, or its walk was stopped: the log as given, the
  // tool it was to be walked with ("" when none) and the problem, after the
  // log's messages.
  virtual void Problem(const std::string& log, const std::string& tool, const std::string& problem) {
    (void)log;
    (void)tool;
    (void)problem;
  }
  // Everything has been walked: documents that hold all logs are written now.
  virtual void Finish() {}
  // What was written so far reaches the reader now (a walk while the log is
  // written); documents written at the end have nothing to flush.
  virtual void Flush() {}
  // With --baseline: how the messages compare with it.
  virtual std::optional<Compared> compared() const { return std::nullopt; }
  // What went through so far (the Outputs of MakeOutput count).
  virtual Tally tally() const { return {}; }
  // The errno of the first failed write to the stream, 0 while all went
  // well. Once a write failed, nothing more is written.
  virtual int write_error() const { return 0; }
  // A file written beside the output (the job summary) could not be: it was
  // said on standard error, and the command fails.
  virtual bool side_failed() const { return false; }
};

// The output of one invocation in `format`; it counts what passes (tally)
// and, once per tool, tells on standard error how a message with a line and
// no file gets its file (unless options.source_given).
std::unique_ptr<Output> MakeOutput(OutputKind format, const OutputOptions& options, std::FILE* out);

// The output of parse and run: on standard output, names relative to the
// current directory, only the messages new since the baseline when one is
// given. `source_given`: --source was given.
std::unique_ptr<Output> OpenOutput(const OutputChoice& choice, bool source_given);

// The end of the output: a failed write (a reader that went away, as
// `| head` does, ends it quietly), the summary on a terminal, --fail-on.
// Returns the exit code, `code` being that of the walks.
int FinishOutput(Output& out, FailOn fail_on, int code);
// As above, and --max-warnings and --max-errors: past either, exit 1 and a
// line on standard error says which.
int FinishOutput(Output& out, const OutputChoice& choice, int code);

// True when the tally holds a message that `fail_on` fails on.
bool FailOnHit(FailOn fail_on, const Tally& tally);

// "3 errors, 1 warning, 2 notes in build.log" ("2 logs" for several,
// "standard input" for "-"); with a baseline "...; 2 new, 1 fixed, 4
// unchanged since the baseline", the counts before it being of new messages.
std::string SummaryLine(const Tally& tally);

// The format pieces behind MakeOutput (cli/output.cpp, cli/output_*.cpp).
namespace outputs {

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
std::unique_ptr<Output> MakeCodeClimate(const OutputOptions& options, std::FILE* out);
std::unique_ptr<Output> MakeRdjsonl(const OutputOptions& options, std::FILE* out);
std::unique_ptr<Output> MakeHtml(const OutputOptions& options, std::FILE* out);
// `inner` as it is, and the Markdown summary of what went through it written
// to options.summary.path at Finish.
std::unique_ptr<Output> WithSummary(std::unique_ptr<Output> inner, const OutputOptions& options);

// The rank of a level among errors (0), warnings (1) and notes (2).
int LevelRank(const std::string& level);

}  // namespace outputs

}  // namespace cli
