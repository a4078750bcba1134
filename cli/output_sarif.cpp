// SARIF 2.1.0 as code scanning reads it: one log per invocation, one run per
// tool parsed (the logs of one tool share a run), one result per message,
// each with a location, one rule per kind of message.
#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>

#include "cli/fingerprint.h"
#include "cli/output.h"

#ifndef DOVIRIVA_VERSION
#define DOVIRIVA_VERSION "unknown"
#endif
#ifndef DOVIRIVA_HOMEPAGE
#define DOVIRIVA_HOMEPAGE "https://doviriva.invalid/"
#endif

namespace cli::outputs {

namespace {

using Json = nlohmann::ordered_json;

constexpr char kSchema[] = "https://json.schemastore.org/sarif-2.1.0.json";
constexpr char kSourceRoot[] = "SRCROOT";

// An artifact location: absolute names as file URIs, relative ones as
// relative references against the starting directory.
Json ArtifactLocation(const std::string& path) {
  Json location;
  location["uri"] = ArtifactUri(path);
  if (location["uri"].get<std::string>().compare(0, 5, "file:") != 0) location["uriBaseId"] = kSourceRoot;
  return location;
}

std::string DirectoryUri(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return ArtifactUri(dir);
}

// A rule's friendly name: the letters and digits of its id, each run of them
// starting with a capital ("Gcc/-Wunused-variable": "GccWunusedVariable").
std::string FriendlyName(const std::string& id) {
  std::string name;
  bool start = true;
  for (unsigned char c : id) {
    if (!std::isalnum(c)) {
      start = true;
      continue;
    }
    name += static_cast<char>(start ? std::toupper(c) : c);
    start = false;
  }
  return name;
}

// The rule of a kind of message: its id and name, and the texts code
// scanning shows for it.
Json Rule(const std::string& id, const std::string& tool, const std::optional<std::string>& code,
          const std::string& level) {
  Json rule{{"id", id}, {"name", FriendlyName(id)}};
  if (code) {
    rule["shortDescription"]["text"] = tool + " " + *code;
    rule["fullDescription"]["text"] = "A message " + tool + " reports with the code " + *code + ".";
    rule["help"]["text"] = "The message says what " + tool + " found; the documentation of " + tool +
                           " describes " + *code + ".";
  } else {
    rule["shortDescription"]["text"] = tool + " " + level;
    rule["fullDescription"]["text"] = "A" + std::string(level == "error" ? "n " : " ") + level + " " + tool +
                                      " reports without a code.";
    rule["help"]["text"] = "The message says what " + tool + " found.";
  }
  rule["defaultConfiguration"]["level"] = level;
  return rule;
}

class SarifOutput : public Output {
 public:
  SarifOutput(const OutputOptions& options, std::FILE* out) : options_(options), writer_(out) {}

  void BeginLog(const std::string& log, const std::string& tool) override {
    log_ = log;
    current_ = 0;
    while (current_ < runs_.size() && runs_[current_].tool != tool) ++current_;
    if (current_ == runs_.size()) {
      runs_.emplace_back();
      runs_.back().tool = tool;
    }
    runs_[current_].logs.push_back(log);
    anchor_ = kNone;
  }

  void Message(const Report& report) override {
    if (current_ >= runs_.size())
      BeginLog("-", report.tool);
    else if (runs_[current_].tool != report.tool)
      EnterRun(report.tool);
    Run& run = runs_[current_];
    const std::string level = LevelOf(report);
    // A hierarchical id: the tool, then the code, or the level without one.
    const std::string rule = run.tool + "/" + (report.code ? *report.code : level);
    Json result;
    result["ruleId"] = rule;
    result["ruleIndex"] = RuleIndex(run, rule, report.code, level);
    result["level"] = level;
    const std::string text = report.text.empty() ? "(no message text)" : report.text;
    result["message"]["text"] = text;
    const std::optional<Json> file = FileLocation(report);
    Json physical = file && report.line > 0 ? *file : LogLocation(report);
    result["locations"] = Json::array({Json{{"physicalLocation", physical}}});
    if (file && report.line <= 0) {
      // A file without a line (a linker's "main.o: ..."): the log line is
      // where to look, the file goes with it.
      result["relatedLocations"] = Json::array(
          {Json{{"id", 1}, {"physicalLocation", *file}, {"message", {{"text", "The file the message names."}}}}});
    }
    // Code scanning follows an alert from run to run by this: the kind of
    // message, its file and its text, not its line, which moves when lines
    // above it do. The same message twice in a file is told apart by count.
    const Json& named = file ? *file : physical;
    const std::string uri = named.at("artifactLocation").at("uri");
    const std::string print = Fingerprint({rule, uri, report.text});
    result["partialFingerprints"]["doviriva/v1"] = print + ":" + std::to_string(++run.prints[print]);
    result["properties"] = Json{{"log", log_}, {"outputLine", report.output_line}};
    if (!file && report.line > 0) {
      // Located in the log: the line the tool named stays on record.
      result["properties"]["line"] = report.line;
      if (report.column > 0) result["properties"]["column"] = report.column;
    }
    run.results.push_back(std::move(result));
    Relate(run, level, report.new_context, physical, text);
  }

  // A log that could not be read or whose walk was stopped: a notification
  // of its run's invocation, which did not succeed then.
  void Problem(const std::string& log, const std::string& tool, const std::string& problem) override {
    size_t i = 0;
    while (i < runs_.size() && runs_[i].tool != tool) ++i;
    if (tool.empty() && !runs_.empty()) i = 0;  // no tool: the first run tells
    if (i == runs_.size()) {
      runs_.emplace_back();
      runs_.back().tool = tool.empty() ? "none" : tool;
    }
    Report named;
    named.file = log == "-" ? "<stdin>" : log;
    Json where{{"physicalLocation",
                {{"artifactLocation", ArtifactLocation(DisplayPath(named, options_.paths, options_.start_dir))}}}};
    runs_[i].notifications.push_back(
        Json{{"level", "error"}, {"message", {{"text", problem}}}, {"locations", Json::array({where})}});
  }

  void Finish() override {
    Json runs = Json::array();
    for (Run& run : runs_) {
      Json invocation{{"executionSuccessful", run.notifications.empty()}};
      if (!run.notifications.empty()) invocation["toolExecutionNotifications"] = run.notifications;
      Json driver{{"name", "doviriva"},
                  {"fullName", "doviriva, " + run.tool + " output parser"},
                  {"version", DOVIRIVA_VERSION},
                  {"semanticVersion", DOVIRIVA_VERSION},
                  {"informationUri", DOVIRIVA_HOMEPAGE},
                  {"rules", run.rules}};
      Json entry{{"tool", {{"driver", driver}}},
                 {"automationDetails", {{"id", "doviriva/" + run.tool + "/"}}},
                 {"invocations", Json::array({invocation})},
                 {"originalUriBaseIds", {{kSourceRoot, {{"uri", DirectoryUri(options_.start_dir)}}}}},
                 {"results", run.results},
                 {"properties", {{"parser", run.tool}, {"logs", run.logs}}}};
      runs.push_back(std::move(entry));
    }
    Json doc{{"$schema", kSchema}, {"version", "2.1.0"}, {"runs", runs}};
    writer_.Write(doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
    writer_.Flush();
  }

  int write_error() const override { return writer_.error(); }

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);

  struct Run {
    std::string tool;
    std::vector<std::string> logs;
    Json results = Json::array();
    Json rules = Json::array();
    std::map<std::string, size_t> rule_index;  // rule id -> index in rules
    std::map<std::string, int> prints;         // fingerprint -> results that have it
    Json notifications = Json::array();        // the problems of its logs
  };

  // The index of `rule` in the run's rules, added at its first result.
  static size_t RuleIndex(Run& run, const std::string& rule, const std::optional<std::string>& code,
                          const std::string& level) {
    auto [it, added] = run.rule_index.emplace(rule, run.rules.size());
    if (added) run.rules.push_back(Rule(rule, run.tool, code, level));
    return it->second;
  }

  // A log walked with several tools: a message of another tool than the
  // one before goes to that tool's run, which gets the log too.
  void EnterRun(const std::string& tool) {
    current_ = 0;
    while (current_ < runs_.size() && runs_[current_].tool != tool) ++current_;
    if (current_ == runs_.size()) {
      runs_.emplace_back();
      runs_.back().tool = tool;
    }
    std::vector<std::string>& logs = runs_[current_].logs;
    if (logs.empty() || logs.back() != log_) logs.push_back(log_);
    anchor_ = kNone;
  }

  // The message's file, at its line and column where it has them; none
  // when the message names no file.
  std::optional<Json> FileLocation(const Report& report) const {
    std::string file = DisplayPath(report, options_.paths, options_.start_dir, &options_.path_map);
    if (!report.file || file.empty()) return std::nullopt;
    Json physical;
    physical["artifactLocation"] = ArtifactLocation(file);
    if (report.line > 0) {
      physical["region"]["startLine"] = report.line;
      if (report.column > 0) physical["region"]["startColumn"] = report.column;
    }
    return physical;
  }

  // The log itself, at the line the message was read from: the location of
  // a message without a file, or without a line.
  Json LogLocation(const Report& report) const {
    Json physical;
    Report log;
    log.file = log_ == "-" ? "<stdin>" : log_;
    physical["artifactLocation"] = ArtifactLocation(DisplayPath(log, options_.paths, options_.start_dir));
    if (report.output_line > 0) physical["region"]["startLine"] = report.output_line;
    return physical;
  }

  // The notes right after an error or a warning explain it: those at
  // another place are its related locations as well. A note that opens a
  // new context (the instantiation a later error is in) ends the run.
  void Relate(Run& run, const std::string& level, bool new_context, const Json& physical, const std::string& text) {
    if (level != "note") {
      anchor_ = run.results.size() - 1;
      anchor_place_ = physical;
      return;
    }
    if (new_context) anchor_ = kNone;
    if (anchor_ == kNone || physical == anchor_place_) return;
    Json& related = run.results[anchor_]["relatedLocations"];
    if (related.is_null()) related = Json::array();
    related.push_back(Json{{"id", related.size() + 1}, {"physicalLocation", physical}, {"message", {{"text", text}}}});
  }

  OutputOptions options_;
  Writer writer_;
  std::vector<Run> runs_;
  size_t current_ = kNone;  // index of the run of the log being walked
  std::string log_;
  size_t anchor_ = kNone;  // the last error or warning of the log in its run's results, while notes follow it
  Json anchor_place_;
};

}  // namespace

std::unique_ptr<Output> MakeSarif(const OutputOptions& options, std::FILE* out) {
  return std::make_unique<SarifOutput>(options, out);
}

}  // namespace cli::outputs
