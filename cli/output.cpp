/*
 * Turns a stream of reports into one output format, counts them on the way, and settles the
 * process exit code at the end. Outputs are nested: each wrapper owns the next one and hands calls
 * inward, with the format innermost and the counting around it. OpenOutput assembles that chain
 * from the command line's choices, adding the diff and baseline filters outside the counting, so
 * the tally holds what they let through. Once the logs are walked, FinishOutput must run: it
 * finishes the chain first, then reads write errors and the tally from it to choose the code.
 */
#include "cli/output.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "cli/baseline.h"
#include "cli/diff.h"
#include "cli/errors.h"

namespace cli {

namespace outputs {

void Writer::Write(const std::string& text) {
  if (error_ || text.empty()) return;
  // A short write need not leave errno set; EIO stands in then, since a zero error_ would mean
  // that all went well.
  if (std::fwrite(text.data(), 1, text.size(), out_) != text.size()) error_ = errno ? errno : EIO;
}

// The stream is buffered, so a failure such as a full disk may show only here and not in Write.
void Writer::Flush() {
  if (error_) return;
  if (std::fflush(out_) != 0) error_ = errno ? errno : EIO;
}

// Any level besides "note" and "warning", the empty one included, ranks as an error, in line with
// how Counting::Message tallies.
int LevelRank(const std::string& level) { return level == "note" ? 2 : level == "warning" ? 1 : 0; }

}  // namespace outputs

namespace {

// A message of a walk with several tools, its text led by its tool
// ("Gcc: 'x' undeclared"), where line matchers take it as part of the text.
Report NamingTool(const Report& report) {
  Report named = report;
  // With no text the tool's name stands alone, so that no dangling ": " is printed.
  named.text = report.text.empty() ? report.tool : report.tool + ": " + report.text;
  return named;
}

// One line per message: the GNU form or a JSON object.
class LineOutput : public Output {
 public:
  LineOutput(bool json, const OutputOptions& options, std::FILE* out)
      : json_(json), options_(options), writer_(out) {}
  void BeginLog(const std::string& log, const std::string& tool) override {
    (void)tool;
    log_ = log;
  }
  void Message(const Report& report) override {
    std::string file = DisplayPath(report, options_.paths, options_.start_dir, &options_.path_map);
    if (json_) {
      line_ = FormatJson(report, log_, &file);
      // Inserts before the last character, which has to be the object's closing brace: {"a": 1}
      // becomes {"a": 1, "new_context": true}. This relies on FormatJson returning a non-empty
      // object without a trailing newline; the newline is added only below.
      if (options_.new_context_field && report.new_context) line_.insert(line_.size() - 1, ", \"new_context\": true");
    } else {
      // AppendGnu adds to the string, so the previous message has to be cleared first; the JSON
      // branch assigns instead.
      line_.clear();
      if (options_.name_tools)
        AppendGnu(line_, NamingTool(report), &file);
      else
        AppendGnu(line_, report, &file);
    }
    line_ += '\n';
    writer_.Write(line_);
  }
  void Finish() override { writer_.Flush(); }
  void Flush() override { writer_.Flush(); }
  int write_error() const override { return writer_.error(); }

 private:
  bool json_;
  OutputOptions options_;
  outputs::Writer writer_;
  std::string log_ = "-";
  std::string line_;  // the line being written, its room kept from one to the next
};

// Counts what passes on to the format, by level, and tells once per tool
// that a message with a line and no file is about the source buffer, which
// --source names.
class Counting : public Output {
 public:
  Counting(std::unique_ptr<Output> inner, bool source_given)
      : inner_(std::move(inner)), source_given_(source_given) {}
  void BeginLog(const std::string& log, const std::string& tool) override {
    tally_.logs.push_back(log);
    log_ = log;
    inner_->BeginLog(log, tool);
  }
  void Message(const Report& report) override {
    // A report without a level of its own gets one from its result. The view copies nothing, so
    // what Severity returns must outlive this statement.
    const std::string_view level =
        report.level.empty() ? std::string_view(Severity(report.result)) : std::string_view(report.level);
    ++(level == "note" ? tally_.notes : level == "warning" ? tally_.warnings : tally_.errors);
    if (!source_given_ && !report.file && report.line != 0) HintSource(report);
    inner_->Message(report);
  }
  void EndLog() override { inner_->EndLog(); }
  void Problem(const std::string& log, const std::string& tool, const std::string& problem) override {
    inner_->Problem(log, tool, problem);
  }
  void Finish() override { inner_->Finish(); }
  void Flush() override { inner_->Flush(); }
  // Only the baseline comparison is asked of the inner output; outside_diff keeps its -1 here, as
  // this class knows nothing of a diff.
  Tally tally() const override {
    Tally tally = tally_;
    tally.compared = inner_->compared();
    return tally;
  }
  std::optional<Compared> compared() const override { return inner_->compared(); }
  // Has to be forwarded, like side_failed: the base class answers 0 and false, which would hide a
  // failure further in from FinishOutput.
  int write_error() const override { return inner_->write_error(); }
  bool side_failed() const override { return inner_->side_failed(); }

 private:
  void HintSource(const Report& report) {
    if (std::find(hinted_.begin(), hinted_.end(), report.tool) != hinted_.end()) return;
    hinted_.push_back(report.tool);
    const std::string where = log_ == "-" ? "standard input" : log_;
    // The hint is advice only: the code passed is kExitOk and the result is dropped, so the exit
    // code stays as it was.
    Complain("the " + report.tool + " messages with a line but no file are about the source buffer: --source " +
                 "FILE names it (first at " + where + " line " + std::to_string(report.output_line) + ")",
             kExitOk);
  }

  std::unique_ptr<Output> inner_;
  bool source_given_;
  Tally tally_;
  std::string log_ = "-";
  std::vector<std::string> hinted_;  // the tools told about --source
};

std::string Count(int n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// The format alone, without counting.
std::unique_ptr<Output> MakeWriter(OutputKind format, const OutputOptions& options, std::FILE* out) {
  std::unique_ptr<Output> written;
  // There is no default case: a new OutputKind needs its line here, or the null pointer returned
  // would be wrapped and then called.
  switch (format) {
    case OutputKind::kGnu: written = std::make_unique<LineOutput>(false, options, out); break;
    case OutputKind::kJson: written = std::make_unique<LineOutput>(true, options, out); break;
    case OutputKind::kSarif: written = outputs::MakeSarif(options, out); break;
    case OutputKind::kGithub: written = outputs::MakeGithub(options, out); break;
    case OutputKind::kCheckstyle: written = outputs::MakeCheckstyle(options, out); break;
    case OutputKind::kCodeClimate: written = outputs::MakeCodeClimate(options, out); break;
    case OutputKind::kRdjsonl: written = outputs::MakeRdjsonl(options, out); break;
    case OutputKind::kHtml: written = outputs::MakeHtml(options, out); break;
  }
  return written;
}

}  // namespace

std::unique_ptr<Output> MakeOutput(OutputKind format, const OutputOptions& options, std::FILE* out) {
  std::unique_ptr<Output> written = MakeWriter(format, options, out);
  // The summary goes inside the counting, so both see the same messages.
  if (!options.summary.path.empty()) written = outputs::WithSummary(std::move(written), options);
  return std::make_unique<Counting>(std::move(written), options.source_given);
}

PathStyle PathsOf(const OutputChoice& choice) {
  if (choice.paths) return *choice.paths;
  switch (choice.kind) {
    case OutputKind::kSarif:
    case OutputKind::kCheckstyle:
    case OutputKind::kCodeClimate:
    case OutputKind::kRdjsonl: return PathStyle::kRelative;
    default: return PathStyle::kNative;
  }
}

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable reads as "", the same as one set to nothing; std::string cannot be built
  // from a null pointer.
  return value ? value : "";
}

// --summary FILE, else GITHUB_STEP_SUMMARY for --format github (added to,
// as the runner collects every step's there), and the repository's links.
SummaryChoice SummaryOf(const OutputChoice& choice) {
  SummaryChoice summary;
  summary.limit = choice.summary_limit;
  if (!choice.summary.empty()) {
    summary.path = choice.summary;
  } else if (choice.kind == OutputKind::kGithub) {
    // Outside a GitHub step the variable is normally unset; the path is then empty and MakeOutput
    // adds no summary, whatever append says.
    summary.path = Environment("GITHUB_STEP_SUMMARY");
    summary.append = true;
  }
  summary.server = Environment("GITHUB_SERVER_URL");
  summary.repository = Environment("GITHUB_REPOSITORY");
  summary.sha = Environment("GITHUB_SHA");
  summary.workspace = Environment("GITHUB_WORKSPACE");
  return summary;
}

}  // namespace

std::unique_ptr<Output> OpenOutput(const OutputChoice& choice, bool source_given) {
  OutputOptions options;
  options.paths = PathsOf(choice);
  options.source_given = source_given;
  options.path_map = choice.path_map;
  options.name_tools = choice.name_tools;
  options.new_context_field = choice.new_context_field;
  options.github_limit = choice.github_limit;
  options.summary = SummaryOf(choice);
  options.stream = choice.stream;
  std::error_code ec;
  // The error_code overload does not throw: if the current directory cannot be found, start_dir is
  // empty.
  options.start_dir = std::filesystem::current_path(ec).string();
  std::unique_ptr<Output> out = MakeOutput(choice.kind, options, stdout);
  // The diff is read before the baseline: the baseline's counts are of
  // every message, the diff's choice among the new ones.
  if (choice.diff.given()) {
    std::string root;
    DiffFiles diff = LoadDiff(choice.diff, options.start_dir, &root);
    // The wrapper added last gets each message first: baseline, then diff, then counting, then the
    // format. LoadDiff fills root in a statement of its own, so root is complete before it is
    // moved.
    out = FilterByDiff(std::move(out), std::move(diff), choice.diff.mode, std::move(root), options);
  }
  if (choice.baseline.empty()) return out;
  // Fingerprints name files as SARIF does, whatever this run's format.
  OutputOptions prints = options;
  // Differs from PathsOf for gnu without --paths: names are printed native but fingerprinted
  // relative. The same options serve reading the baseline and filtering against it, so both sides
  // name files alike.
  prints.paths = choice.paths.value_or(PathStyle::kRelative);
  // A multiset keeps duplicates: a fingerprint that occurs twice in the baseline stays two
  // entries.
  std::multiset<std::string> baseline = ReadBaseline(choice.baseline, prints);
  return FilterByBaseline(std::move(out), std::move(baseline), prints);
}

int FinishOutput(Output& out, FailOn fail_on, int code) {
  // Must come before the checks below, as formats that hold all logs in one document write it only
  // now and may fail doing so.
  out.Finish();
  // A closed pipe leaves the code alone. For other errors std::max raises it to at least
  // kExitUsage without lowering a higher one from the walks.
  if (int error = out.write_error(); error != 0 && error != EPIPE)
    code = Complain(std::string("cannot write the output: ") + std::strerror(error), std::max(code, kExitUsage));
  if (out.side_failed()) code = std::max(code, kExitUsage);
  const Tally tally = out.tally();
  if (isatty(STDERR_FILENO) && !standard_error_sink) std::fprintf(stderr, "%s\n", SummaryLine(tally).c_str());
  // Only a clean code turns into kExitFound, so a failed walk or write is never masked by messages
  // found.
  if (code == kExitOk && FailOnHit(fail_on, tally)) return kExitFound;
  return code;
}

int FinishOutput(Output& out, const OutputChoice& choice, int code) {
  code = FinishOutput(out, choice.fail_on, code);
  // After a failure the limits are not checked, and the failure's code stands.
  if (code != kExitOk && code != kExitFound) return code;
  const Tally tally = out.tally();
  auto past = [&](int count, int limit, const char* what, const char* option) {
    // The limit itself is still allowed: with 5, five errors pass and a sixth is past it. With 0,
    // a single one is too many.
    if (limit < 0 || count <= limit) return false;
    Complain(Count(count, what) + ", more than " + option + " " + std::to_string(limit), kExitOk);
    return true;
  };
  // Both checks run before the || below; joined directly, too many errors would skip the line
  // about warnings.
  const bool errors = past(tally.errors, choice.max_errors, "error", "--max-errors");
  const bool warnings = past(tally.warnings, choice.max_warnings, "warning", "--max-warnings");
  return errors || warnings ? kExitFound : code;
}

bool FailOnHit(FailOn fail_on, const Tally& tally) {
  switch (fail_on) {
    case FailOn::kError: return tally.errors > 0;  // notes never fail
    case FailOn::kWarning: return tally.errors + tally.warnings > 0;
    case FailOn::kNever: break;
  }
  return false;
}

std::string SummaryLine(const Tally& tally) {
  std::string where;
  // A lone log is named; otherwise the number is given, which reads "0 logs" when none was begun.
  if (tally.logs.size() == 1)
    where = tally.logs[0] == "-" ? "standard input" : tally.logs[0];
  else
    where = Count(static_cast<int>(tally.logs.size()), "log");
  std::string line = Count(tally.errors, "error") + ", " + Count(tally.warnings, "warning") + ", " +
                     Count(tally.notes, "note") + " in " + where;
  if (tally.compared)
    line += "; " + std::to_string(tally.compared->added) + " new, " + std::to_string(tally.compared->fixed) +
            " fixed, " + std::to_string(tally.compared->unchanged) + " unchanged since the baseline";
  // Zero is still printed when there is a diff; only -1 means that none was given.
  if (tally.outside_diff >= 0) line += "; " + std::to_string(tally.outside_diff) + " outside the diff";
  return line;
}

}  // namespace cli
