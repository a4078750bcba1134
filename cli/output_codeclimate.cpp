// Code Climate issues as GitLab's code quality report reads them: one JSON
// array per invocation, one issue per message with its description, check
// name, fingerprint, severity and location (path and first line).
#include "cli/fingerprint.h"
#include "cli/output.h"

namespace cli::outputs {

namespace {

// The five severities of the report, of which a message uses three.
const char* IssueSeverity(const std::string& level) {
  return level == "note" ? "info" : level == "warning" ? "minor" : "major";
}

class CodeClimateOutput : public Output {
 public:
  CodeClimateOutput(const OutputOptions& options, std::FILE* out)
      : options_(options), writer_(out), prints_(options) {}

  void BeginLog(const std::string& log, const std::string& tool) override {
    (void)tool;
    log_ = log;
  }

  void Message(const Report& report) override {
    // A message without a file is placed in its log, at the line it was
    // read from; one with a file and no line at the file's first line.
    std::string path = DisplayPath(report, options_.paths, options_.start_dir, &options_.path_map);
    int line = report.line > 0 ? report.line : 1;
    if (!report.file || path.empty()) {
      Report in_log;
      in_log.file = log_ == "-" ? "<stdin>" : log_;
      path = DisplayPath(in_log, options_.paths, options_.start_dir);
      line = report.output_line > 0 ? report.output_line : 1;
    }
    // One compact object, written member by member.
    issue_ = count_++ ? ",\n  " : "[\n  ";
    issue_ += "{\"type\":\"issue\",\"check_name\":";
    AppendJsonString(issue_, RuleId(report));
    issue_ += ",\"description\":";
    AppendJsonString(issue_, report.text.empty() ? "(no message text)" : report.text);
    issue_ += ",\"categories\":[\"Bug Risk\"],\"severity\":\"";
    issue_ += IssueSeverity(LevelOf(report));
    issue_ += "\",\"fingerprint\":";
    AppendJsonString(issue_, prints_.Next(report, log_));
    issue_ += ",\"location\":{\"path\":";
    AppendJsonString(issue_, path);
    issue_ += ",\"lines\":{\"begin\":" + std::to_string(line) + "}}}";
    writer_.Write(issue_);
  }

  void Finish() override {
    writer_.Write(count_ ? "\n]\n" : "[]\n");
    writer_.Flush();
  }

  int write_error() const override { return writer_.error(); }

 private:
  OutputOptions options_;
  Writer writer_;
  Fingerprints prints_;
  std::string log_ = "-";
  size_t count_ = 0;
  std::string issue_;  // the issue being written, its room kept
};

}  // namespace

std::unique_ptr<Output> MakeCodeClimate(const OutputOptions& options, std::FILE* out) {
  return std::make_unique<CodeClimateOutput>(options, out);
}

}  // namespace cli::outputs
