// GitHub Actions workflow commands: one «::error file=…,line=…,col=…::text
// [code]» (::warning, ::notice for a note) line per message, escaped as the
// runner reads them. GitHub turns only the first few of each level in a step
// into annotations, so errors come first, then warnings, then notes (log
// order within each), at most --github-limit of each, and standard error
// tells how many were left out.
#include "cli/output.h"

#include <array>
#include <vector>

#include "cli/errors.h"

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
  GithubOutput(const OutputOptions& options, std::FILE* out)
      : options_(options),
        limits_{options.github_limit.errors, options.github_limit.warnings, options.github_limit.notes},
        writer_(out) {}

  void Message(const Report& report) override {
    const int rank = LevelRank(LevelOf(report));
    const size_t at = static_cast<size_t>(rank);
    ++seen_[at];
    if (limits_[at] >= 0 && seen_[at] > limits_[at]) return;
    if (options_.stream)
      writer_.Write(Command(report));
    else
      kept_[at].push_back(Command(report));
  }

  void Finish() override {
    for (const std::vector<std::string>& level : kept_)
      for (const std::string& line : level) writer_.Write(line);
    writer_.Flush();
    // A reader that went away saw none of them: nothing to tell.
    if (writer_.error() == 0) TellLeftOut();
  }
  void Flush() override { writer_.Flush(); }
  int write_error() const override { return writer_.error(); }

 private:
  std::string Command(const Report& report) const {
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
    return "::" + command + (properties.empty() ? "" : " ") + properties + "::" + EscapeData(Readable(report, false)) +
           "\n";
  }

  // "doviriva: github: 50 of 60 warnings left out (...)" when any were.
  void TellLeftOut() const {
    static const char* const kNames[] = {"error", "warning", "note"};
    std::string parts;
    for (size_t i = 0; i < 3; ++i) {
      if (limits_[i] < 0 || seen_[i] <= limits_[i]) continue;
      const int out = seen_[i] - limits_[i];
      if (!parts.empty()) parts += ", ";
      parts += std::to_string(out) + " of " + std::to_string(seen_[i]) + " " + kNames[i] + (seen_[i] == 1 ? "" : "s");
    }
    if (parts.empty()) return;
    auto limit = [](int n) { return n < 0 ? std::string("none") : std::to_string(n); };
    Complain("github: " + parts + " left out: GitHub shows 10 annotations of each level a step (--github-limit " +
                 limit(limits_[0]) + "," + limit(limits_[1]) + "," + limit(limits_[2]) + " now; none writes them all)",
             kExitOk);
  }

  OutputOptions options_;
  std::array<int, 3> limits_;             // errors, warnings, notes; -1 = all
  std::array<int, 3> seen_{0, 0, 0};
  std::array<std::vector<std::string>, 3> kept_;  // the commands to write, by level
  Writer writer_;
};

}  // namespace

std::unique_ptr<Output> MakeGithub(const OutputOptions& options, std::FILE* out) {
  return std::make_unique<GithubOutput>(options, out);
}

}  // namespace cli::outputs
