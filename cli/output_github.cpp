// GitHub Actions workflow commands: one «::error file=…,line=…,col=…::text
// [code]» (::warning, ::notice for a note) line per message, escaped as the
// runner reads them.
#include "cli/output.h"

namespace cli::outputs {

namespace {

// The message part: '%', CR and LF, and what must not reach a terminal (the
// runner's log is one) as ShownOnTerminal shows it.
std::string EscapeData(const std::string& text) {
  std::string out;
  for (char c : ShownOnTerminal(text)) {
    switch (c) {
      case '%': out += "%25"; break;
      case '\r': out += "%0D"; break;
      case '\n': out += "%0A"; break;
      default: out += c;
    }
  }
  return out;
}

// A property value: as the message, and ':' and ',' that would end it.
std::string EscapeProperty(const std::string& text) {
  std::string out;
  for (char c : EscapeData(text)) {
    switch (c) {
      case ':': out += "%3A"; break;
      case ',': out += "%2C"; break;
      default: out += c;
    }
  }
  return out;
}

class GithubOutput : public Output {
 public:
  GithubOutput(const OutputOptions& options, std::FILE* out) : options_(options), writer_(out) {}

  void Message(const Report& report) override {
    std::string properties;
    std::string file = DisplayPath(report, options_.paths, options_.start_dir, &options_.path_map);
    if (report.file && !file.empty()) {
      properties = "file=" + EscapeProperty(file);
      if (report.line > 0) {
        properties += ",line=" + std::to_string(report.line);
        if (report.column > 0) properties += ",col=" + std::to_string(report.column);
      }
    }
    // Several tools: the annotation's title names the message's.
    if (options_.name_tools) properties += (properties.empty() ? "title=" : ",title=") + EscapeProperty(report.tool);
    const std::string level = LevelOf(report);
    const std::string command = level == "note" ? "notice" : level;
    std::string line = "::" + command + (properties.empty() ? "" : " ") + properties +
                       "::" + EscapeData(Readable(report, false)) + "\n";
    writer_.Write(line);
  }
  void Finish() override { writer_.Flush(); }
  int write_error() const override { return writer_.error(); }

 private:
  OutputOptions options_;
  Writer writer_;
};

}  // namespace

std::unique_ptr<Output> MakeGithub(const OutputOptions& options, std::FILE* out) {
  return std::make_unique<GithubOutput>(options, out);
}

}  // namespace cli::outputs
