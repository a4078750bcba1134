#include "cli/baseline.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "cli/errors.h"
#include "cli/fingerprint.h"

namespace cli {

namespace {

using Json = nlohmann::json;

std::optional<std::string> OptionalText(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  return std::nullopt;
}

// SARIF holds the fingerprints; JSON Lines hold the fields they are made of,
// and the fingerprints are worked out as for the messages of this run.
void AddJsonLine(const Json& line, Fingerprints& prints, std::multiset<std::string>& out) {
  Report r;
  r.tool = line.value("tool", "");
  r.level = line.value("level", "");
  r.result = line.value("result", 0);
  r.code = OptionalText(line.value("code", Json()));
  r.text = line.value("text", "");
  // The name as it was shown; its directory is already in it.
  r.file = OptionalText(line.value("resolved_file", Json()));
  if (!r.file) r.file = OptionalText(line.value("file", Json()));
  out.insert(prints.Next(r, line.value("log", "-")));
}

}  // namespace

std::multiset<std::string> ReadBaseline(const std::string& path, const OutputOptions& options) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("--baseline " + path + ": cannot be read");
  std::stringstream text;
  text << in.rdbuf();
  const std::string what = "--baseline " + path + ": not a json or sarif output of doviriva";
  std::multiset<std::string> out;
  const Json whole = Json::parse(text.str(), nullptr, false);
  if (!whole.is_discarded() && whole.is_object() && whole.contains("runs")) {
    if (!whole["runs"].is_array()) Fail(what);
    for (const Json& run : whole["runs"]) {
      if (!run.is_object() || !run.contains("results")) continue;
      for (const Json& result : run["results"]) {
        const Json print = result.value("partialFingerprints", Json::object()).value("doviriva/v1", Json());
        if (!print.is_string()) Fail(what + " (a result without its fingerprint)");
        out.insert(print.get<std::string>());
      }
    }
    return out;
  }
  // JSON Lines, one message a line; an empty file is an output without any.
  Fingerprints prints(options);
  std::istringstream lines(text.str());
  for (std::string line; std::getline(lines, line);) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    const Json object = Json::parse(line, nullptr, false);
    if (object.is_discarded() || !object.is_object() || !object.contains("tool") || !object.contains("text"))
      Fail(what);
    AddJsonLine(object, prints, out);
  }
  return out;
}

namespace {

class BaselineFilter : public Output {
 public:
  BaselineFilter(std::unique_ptr<Output> inner, std::multiset<std::string> baseline, const OutputOptions& options)
      : inner_(std::move(inner)), baseline_(std::move(baseline)), prints_(options) {}
  void BeginLog(const std::string& log, const std::string& tool) override {
    log_ = log;
    inner_->BeginLog(log, tool);
  }
  void Message(const Report& report) override {
    auto it = baseline_.find(prints_.Next(report, log_));
    if (it != baseline_.end()) {
      baseline_.erase(it);
      ++counts_.unchanged;
      return;
    }
    ++counts_.added;
    inner_->Message(report);
  }
  void EndLog() override { inner_->EndLog(); }
  void Finish() override { inner_->Finish(); }
  void Flush() override { inner_->Flush(); }
  void Problem(const std::string& log, const std::string& tool, const std::string& problem) override {
    inner_->Problem(log, tool, problem);
  }
  Tally tally() const override {
    Tally tally = inner_->tally();
    tally.compared = compared();
    return tally;
  }
  int write_error() const override { return inner_->write_error(); }
  bool side_failed() const override { return inner_->side_failed(); }
  std::optional<Compared> compared() const override {
    Compared c = counts_;
    c.fixed = static_cast<int>(baseline_.size());
    return c;
  }

 private:
  std::unique_ptr<Output> inner_;
  std::multiset<std::string> baseline_;  // the prints not yet seen in this run
  Fingerprints prints_;
  std::string log_ = "-";
  Compared counts_;
};

}  // namespace

std::unique_ptr<Output> FilterByBaseline(std::unique_ptr<Output> inner, std::multiset<std::string> baseline,
                                         const OutputOptions& options) {
  return std::make_unique<BaselineFilter>(std::move(inner), std::move(baseline), options);
}

}  // namespace cli
