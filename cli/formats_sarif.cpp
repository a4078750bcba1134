// SARIF 2.1.0: one log per invocation, one run per tool parsed (the logs of
// one tool share a run), one result per message.
#include <nlohmann/json.hpp>

#include <cctype>

#include "cli/output.h"

#ifndef DOVIRIVA_VERSION
#define DOVIRIVA_VERSION "unknown"
#endif
#ifndef DOVIRIVA_HOMEPAGE
#define DOVIRIVA_HOMEPAGE "https://doviriva.invalid/"
#endif

namespace cli::formats {

namespace {

using Json = nlohmann::ordered_json;

constexpr char kSchema[] = "https://json.schemastore.org/sarif-2.1.0.json";
constexpr char kSourceRoot[] = "SRCROOT";

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Every byte but the unreserved ones and '/' as %XX: the result is a valid
// URI path whatever the name holds (spaces, ':', '\\', non-UTF-8 bytes).
std::string EncodePath(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (Unreserved(c) || c == '/') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// «C:/...»: a drive's root. «C:name» (relative to a drive's current
// directory) has no file URI and stays a relative reference.
bool HasDriveRoot(const std::string& path) {
  return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && path[2] == '/';
}

// An artifact location: absolute names as file URIs, relative ones as
// relative references against the starting directory.
Json ArtifactLocation(const std::string& path) {
  Json location;
  if (path.compare(0, 2, "//") == 0) {
    location["uri"] = "file:" + EncodePath(path);  // //server/share/...
  } else if (!path.empty() && path[0] == '/') {
    location["uri"] = "file://" + EncodePath(path);
  } else if (HasDriveRoot(path)) {
    location["uri"] = std::string("file:///") + path[0] + ":" + EncodePath(path.substr(2));
  } else {
    location["uri"] = EncodePath(path);
    location["uriBaseId"] = kSourceRoot;
  }
  return location;
}

std::string DirectoryUri(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return "file://" + EncodePath(dir);
}

class SarifOutput : public Output {
 public:
  SarifOutput(const OutputOptions& options, std::FILE* out) : options_(options), writer_(out) {}

  void BeginLog(const std::string& log, const std::string& tool) override {
    log_ = log;
    current_ = 0;
    while (current_ < runs_.size() && runs_[current_].tool != tool) ++current_;
    if (current_ == runs_.size()) runs_.push_back(Run{tool, {}, Json::array()});
    runs_[current_].logs.push_back(log);
  }

  void Message(const Report& report) override {
    if (current_ >= runs_.size()) BeginLog("-", report.tool);
    Run& run = runs_[current_];
    const char* level = Severity(report.result);
    Json result;
    // A hierarchical id: the run's one rule (the tool) and the severity.
    result["ruleId"] = run.tool + "/" + level;
    result["ruleIndex"] = 0;
    result["level"] = level;
    result["message"]["text"] = report.message && !report.message->empty() ? *report.message : "(no message text)";
    std::string file = DisplayPath(report, options_.paths, options_.start_dir);
    if (report.file && !file.empty()) {
      Json physical;
      physical["artifactLocation"] = ArtifactLocation(file);
      if (report.line > 0) {
        physical["region"]["startLine"] = report.line;
        if (report.column > 0) physical["region"]["startColumn"] = report.column;
      }
      result["locations"] = Json::array({Json{{"physicalLocation", physical}}});
    }
    result["properties"] = Json{{"log", log_}, {"outputLine", report.output_line}};
    run.results.push_back(std::move(result));
  }

  void Finish() override {
    Json runs = Json::array();
    for (const Run& run : runs_) {
      Json rules = Json::array(
          {Json{{"id", run.tool}, {"shortDescription", {{"text", "A message in " + run.tool + " output"}}}}});
      Json driver{{"name", "doviriva"},
                  {"fullName", "doviriva, " + run.tool + " output parser"},
                  {"version", DOVIRIVA_VERSION},
                  {"semanticVersion", DOVIRIVA_VERSION},
                  {"informationUri", DOVIRIVA_HOMEPAGE},
                  {"rules", rules}};
      Json entry{{"tool", {{"driver", driver}}},
                 {"automationDetails", {{"id", "doviriva/" + run.tool + "/"}}},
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
  struct Run {
    std::string tool;
    std::vector<std::string> logs;
    Json results;
  };
  OutputOptions options_;
  Writer writer_;
  std::vector<Run> runs_;
  size_t current_ = static_cast<size_t>(-1);  // index of the run of the log being walked
  std::string log_;
};

}  // namespace

std::unique_ptr<Output> MakeSarif(const OutputOptions& options, std::FILE* out) {
  return std::make_unique<SarifOutput>(options, out);
}

}  // namespace cli::formats
