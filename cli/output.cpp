#include "cli/output.h"

#include <cerrno>

namespace cli {

namespace formats {

void Writer::Write(const std::string& text) {
  if (error_ || text.empty()) return;
  if (std::fwrite(text.data(), 1, text.size(), out_) != text.size()) error_ = errno ? errno : EIO;
}

void Writer::Flush() {
  if (error_) return;
  if (std::fflush(out_) != 0) error_ = errno ? errno : EIO;
}

}  // namespace formats

namespace {

// One line per message: the GNU form or a JSON object.
class LineOutput : public Output {
 public:
  LineOutput(bool json, const OutputOptions& options, std::FILE* out)
      : json_(json), options_(options), writer_(out) {}
  void Message(const Report& report) override {
    std::string file = DisplayPath(report, options_.paths, options_.start_dir);
    std::string line = json_ ? FormatJson(report, &file) : FormatGnu(report, &file);
    line += '\n';
    writer_.Write(line);
  }
  void Finish() override { writer_.Flush(); }
  int write_error() const override { return writer_.error(); }

 private:
  bool json_;
  OutputOptions options_;
  formats::Writer writer_;
};

// Counts what passes on to the format.
class Counting : public Output {
 public:
  explicit Counting(std::unique_ptr<Output> inner) : inner_(std::move(inner)) {}
  void BeginLog(const std::string& log, const std::string& tool) override {
    tally_.logs.push_back(log);
    inner_->BeginLog(log, tool);
  }
  void Message(const Report& report) override {
    ++(report.result == 1 ? tally_.warnings : tally_.errors);
    inner_->Message(report);
  }
  void EndLog() override { inner_->EndLog(); }
  void Finish() override { inner_->Finish(); }
  Tally tally() const override { return tally_; }
  int write_error() const override { return inner_->write_error(); }

 private:
  std::unique_ptr<Output> inner_;
  Tally tally_;
};

std::string Count(int n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

}  // namespace

const std::vector<std::string>& FormatNames() {
  static const std::vector<std::string> kNames = {"gnu", "json", "sarif", "github", "checkstyle"};
  return kNames;
}

std::unique_ptr<Output> MakeOutput(const OutputOptions& options, std::FILE* out) {
  std::unique_ptr<Output> format;
  if (options.format == "gnu") format = std::make_unique<LineOutput>(false, options, out);
  if (options.format == "json") format = std::make_unique<LineOutput>(true, options, out);
  if (options.format == "sarif") format = formats::MakeSarif(options, out);
  if (options.format == "github") format = formats::MakeGithub(options, out);
  if (options.format == "checkstyle") format = formats::MakeCheckstyle(options, out);
  if (!format) return nullptr;
  return std::make_unique<Counting>(std::move(format));
}

const std::vector<std::string>& FailOnNames() {
  static const std::vector<std::string> kNames = {"never", "warning", "error"};
  return kNames;
}

bool FailOnHit(const std::string& fail_on, const Tally& tally) {
  if (fail_on == "error") return tally.errors > 0;
  if (fail_on == "warning") return tally.errors + tally.warnings > 0;
  return false;
}

std::string SummaryLine(const Tally& tally) {
  std::string where;
  if (tally.logs.size() == 1)
    where = tally.logs[0] == "-" ? "standard input" : tally.logs[0];
  else
    where = Count(static_cast<int>(tally.logs.size()), "log");
  return Count(tally.errors, "error") + ", " + Count(tally.warnings, "warning") + " in " + where;
}

}  // namespace cli
