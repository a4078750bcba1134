// Diagnostics as JSON Lines, one per message, in the diagnostic format code
// review tools post as comments: message, location (path, start line and
// column), severity, source (the tool), code, and the parser's own text as
// the original output.
#include <nlohmann/json.hpp>

#include "cli/output.h"

namespace cli::outputs {

namespace {

using Json = nlohmann::ordered_json;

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
    Json d;
    d["message"] = report.text.empty() ? "(no message text)" : report.text;
    std::string path = DisplayPath(report, options_.paths, options_.start_dir);
    int32_t line = report.line, column = report.column;
    if (!report.file || path.empty()) {
      // No file: the message is placed in its log, at the line it was read from.
      Report in_log;
      in_log.file = log_ == "-" ? "<stdin>" : log_;
      path = DisplayPath(in_log, options_.paths, options_.start_dir);
      line = report.output_line;
      column = 0;
    }
    d["location"]["path"] = path;
    if (line > 0) {
      d["location"]["range"]["start"]["line"] = line;
      if (column > 0) d["location"]["range"]["start"]["column"] = column;
    }
    d["severity"] = DiagnosticSeverity(LevelOf(report));
    d["source"]["name"] = report.tool;
    if (report.code && !report.code->empty()) d["code"]["value"] = *report.code;
    if (report.message && !report.message->empty()) d["original_output"] = *report.message;
    writer_.Write(d.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n");
  }

  void Finish() override { writer_.Flush(); }
  int write_error() const override { return writer_.error(); }

 private:
  OutputOptions options_;
  Writer writer_;
  std::string log_ = "-";
};

}  // namespace

std::unique_ptr<Output> MakeRdjsonl(const OutputOptions& options, std::FILE* out) {
  return std::make_unique<RdjsonlOutput>(options, out);
}

}  // namespace cli::outputs
