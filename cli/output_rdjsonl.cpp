// Diagnostics as JSON Lines, one per message, in the diagnostic format code
// review tools post as comments: message, location (path, start line and
// column), severity, source (the tool), code, and the parser's own text as
// the original output.
#include "cli/output.h"

namespace cli::outputs {

namespace {

const char* DiagnosticSeverity(const std::string& level) {
  return level == "note" ? "INFO" : level == "warning" ? "WARNING" : "ERROR";
}

class RdjsonlOutput : public Output {
 public:
  RdjsonlOutput(const OutputOptions& options, std::FILE* out) : options_(options), writer_(out) {}

  void BeginLog(const std::string& log, const std::string& tool) override {
    (void)tool;
    log_ = log;
  }

  void Message(const Report& report) override {
    std::string path = DisplayPath(report, options_.paths, options_.start_dir, &options_.path_map);
    int32_t line = report.line, column = report.column;
    if (!report.file || path.empty()) {
      // No file: the message is placed in its log, at the line it was read from.
      Report in_log;
      in_log.file = log_ == "-" ? "<stdin>" : log_;
      path = DisplayPath(in_log, options_.paths, options_.start_dir);
      line = report.output_line;
      column = 0;
    }
    // One compact object, written member by member.
    line_ = "{\"message\":";
    AppendJsonString(line_, report.text.empty() ? "(no message text)" : report.text);
    line_ += ",\"location\":{\"path\":";
    AppendJsonString(line_, path);
    if (line > 0) {
      line_ += ",\"range\":{\"start\":{\"line\":" + std::to_string(line);
      if (column > 0) line_ += ",\"column\":" + std::to_string(column);
      line_ += "}}";
    }
    line_ += "},\"severity\":\"";
    line_ += DiagnosticSeverity(LevelOf(report));
    line_ += "\",\"source\":{\"name\":";
    AppendJsonString(line_, report.tool);
    line_ += "}";
    if (report.code && !report.code->empty()) {
      line_ += ",\"code\":{\"value\":";
      AppendJsonString(line_, *report.code);
      line_ += "}";
    }
    if (report.message && !report.message->empty()) {
      line_ += ",\"original_output\":";
      AppendJsonString(line_, *report.message);
    }
    line_ += "}\n";
    writer_.Write(line_);
  }

  void Finish() override { writer_.Flush(); }
  void Flush() override { writer_.Flush(); }
  int write_error() const override { return writer_.error(); }

 private:
  OutputOptions options_;
  Writer writer_;
  std::string log_ = "-";
  std::string line_;  // the line being written, its room kept
};

}  // namespace

std::unique_ptr<Output> MakeRdjsonl(const OutputOptions& options, std::FILE* out) {
  return std::make_unique<RdjsonlOutput>(options, out);
}

}  // namespace cli::outputs
