// SARIF 2.1.0 as code scanning reads it: one log per invocation, one run per
// tool parsed (the logs of one tool share a run), one result per message,
// each with a location, one rule per kind of message.
#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>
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

// JSON written member by member in the document's two-space layout, so that
// a result never becomes a tree. The members of an object or the items of an array whose mark stands at
// `indent`: one per line, two further in, separated by commas.
class Members {
 public:
  // `before`: members written already, by another Members of the object.
  Members(std::string& out, int indent, int before = 0) : out_(out), indent_(indent), count_(before) {}
  // The next member's start, its key when given: its value goes on from here.
  std::string& Next(std::string_view key = {}) {
    out_ += count_++ ? ",\n" : "\n";
    out_.append(static_cast<size_t>(indent_ + 2), ' ');
    if (!key.empty()) {
      AppendJsonString(out_, key);
      out_ += ": ";
    }
    return out_;
  }
  int inner() const { return indent_ + 2; }
  int count() const { return count_; }
  void String(std::string_view key, std::string_view value) { AppendJsonString(Next(key), value); }
  void Number(std::string_view key, long long value) { Next(key) += std::to_string(value); }

 protected:
  std::string& out_;
  int indent_;

 private:
  int count_;
};

// An object or an array, opened where it is made and closed where it ends.
class Pretty : public Members {
 public:
  Pretty(std::string& out, int indent, char open) : Members(out, indent), close_(open == '{' ? '}' : ']') {
    out_ += open;
  }
  Pretty(const Pretty&) = delete;
  Pretty& operator=(const Pretty&) = delete;
  ~Pretty() {
    if (count()) {
      out_ += '\n';
      out_.append(static_cast<size_t>(indent_), ' ');
    }
    out_ += close_;
  }
  // {"text": value} under `key`.
  void Text(std::string_view key, std::string_view text) {
    Pretty message(Next(key), inner(), '{');
    message.String("text", text);
  }

 private:
  char close_;
};

// Where results stand in the document: the runs at 4, their members at 6,
// the results at 8; a physicalLocation's value in a result at 14.
constexpr int kResultIndent = 8;
constexpr int kLocationIndent = kResultIndent + 6;

// A physical location: a file or a log, at a line and column where they are
// above 0 (the members ArtifactLocation and the region give).
std::string PhysicalLocation(const std::string& path, int32_t line, int32_t column, int32_t end_line = 0,
                             int32_t end_column = 0) {
  std::string out;
  {
    Pretty physical(out, kLocationIndent, '{');
    {
      Pretty location(physical.Next("artifactLocation"), physical.inner(), '{');
      const std::string uri = ArtifactUri(path);
      location.String("uri", uri);
      if (uri.compare(0, 5, "file:") != 0) location.String("uriBaseId", kSourceRoot);
    }
    if (line > 0) {
      Pretty region(physical.Next("region"), physical.inner(), '{');
      region.Number("startLine", line);
      if (column > 0) region.Number("startColumn", column);
      // A report's region goes on to where it ends.
      if (end_line >= line) region.Number("endLine", end_line);
      if (end_column > 0 && (end_line > line || end_column >= column)) region.Number("endColumn", end_column);
    }
  }
  return out;
}

// JSON a report gave (a related location, its fingerprints) in the
// document's layout, its mark standing at `indent`.
std::string Relaid(const Json& value, int indent) {
  std::string out = value.dump(2, ' ', false, Json::error_handler_t::replace);
  const std::string pad(static_cast<size_t>(indent), ' ');
  for (size_t at = out.find('\n'); at != std::string::npos; at = out.find('\n', at + 1)) out.insert(at + 1, pad);
  return out;
}

// A result's related location.
std::string RelatedEntry(size_t id, const std::string& physical, const std::string& text) {
  std::string out;
  {
    Pretty entry(out, kResultIndent + 4, '{');
    entry.Number("id", static_cast<long long>(id));
    entry.Next("physicalLocation") += physical;
    entry.Text("message", text);
  }
  return out;
}

// One result, written but for its related locations, which the notes after
// it may still add to.
struct Result {
  std::string head;  // the members before the related locations
  std::string tail;  // the members after them
  std::vector<std::string> related;
  bool related_first = false;  // they stand between head and tail, not after the tail

  std::string Written() const {
    std::string out(static_cast<size_t>(kResultIndent), ' ');
    out += '{';
    out += head;
    std::string related_member;
    if (!related.empty()) {
      related_member = ",\n" + std::string(static_cast<size_t>(kResultIndent + 2), ' ') + "\"relatedLocations\": [";
      for (size_t i = 0; i < related.size(); ++i) {
        related_member += i ? ",\n" : "\n";
        related_member.append(static_cast<size_t>(kResultIndent + 4), ' ');
        related_member += related[i];
      }
      related_member += "\n" + std::string(static_cast<size_t>(kResultIndent + 2), ' ') + "]";
    }
    if (related_first) out += related_member;
    out += tail;
    if (!related_first) out += related_member;
    out += "\n";
    out.append(static_cast<size_t>(kResultIndent), ' ');
    out += '}';
    return out;
  }
};

// The results of one run, kept out of memory until the document is written:
// in a temporary file, or in a string where no file can be made.
class Spool {
 public:
  Spool() : file_(std::tmpfile()) {}
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;
  ~Spool() {
    if (file_) std::fclose(file_);
  }
  void Add(const std::string& result) {
    const std::string_view sep = count_++ ? ",\n" : "";
    if (file_) {
      ok_ = ok_ && std::fwrite(sep.data(), 1, sep.size(), file_) == sep.size() &&
            std::fwrite(result.data(), 1, result.size(), file_) == result.size();
    } else {
      text_ += sep;
      text_ += result;
    }
  }
  size_t count() const { return count_; }
  // What was added, in order, to `writer`; false when the file failed.
  bool CopyTo(Writer& writer) {
    if (!file_) {
      writer.Write(text_);
      return true;
    }
    if (!ok_ || std::fflush(file_) != 0) return false;
    std::rewind(file_);
    std::string chunk(1 << 16, '\0');
    for (size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), file_)) > 0;) {
      chunk.resize(n);
      writer.Write(chunk);
      chunk.resize(1 << 16);
    }
    return !std::ferror(file_);
  }

 private:
  std::FILE* file_;
  std::string text_;
  size_t count_ = 0;
  bool ok_ = true;
};

class SarifOutput : public Output {
  static constexpr size_t kNone = static_cast<size_t>(-1);

 public:
  SarifOutput(const OutputOptions& options, std::FILE* out) : options_(options), writer_(out) {}

  void BeginLog(const std::string& log, const std::string& tool) override {
    CloseAnchor();
    log_ = log;
    current_ = RunOf(tool);
    runs_[current_]->logs.push_back(log);
  }

  void Message(const Report& report) override {
    if (current_ >= runs_.size()) {
      BeginLog("-", report.tool);
    } else if (runs_[current_]->tool != report.tool) {
      // A report names the tools of its findings: the run of the report
      // kind itself gives way to theirs.
      if (report.finding) runs_[current_]->handed_over = true;
      EnterRun(report.tool);
    }
    Run& run = *runs_[current_];
    const std::string level = LevelOf(report);
    const Finding* finding = report.finding ? &*report.finding : nullptr;
    if (finding && !run.driver) run.driver = *finding;
    // A hierarchical id: the tool, then the code, or the level without one.
    // A report's finding keeps its rule's own id.
    std::string rule = run.tool + "/" + (report.code ? *report.code : level);
    if (finding && !finding->rule.empty())
      rule = finding->rule;
    else if (finding && report.code)
      rule = *report.code;
    const size_t rule_index = RuleIndex(run, rule, report.code, level, finding);
    const std::string text = report.text.empty() ? "(no message text)" : report.text;
    const std::string file = DisplayPath(report, options_.paths, options_.start_dir, &options_.path_map);
    const bool has_file = report.file && !file.empty();
    const std::string log_file = LogFile();
    // Where it is: its file at its line, else the log at the line the
    // message was read from.
    std::string physical =
        has_file && report.line > 0
            ? PhysicalLocation(file, report.line, report.column, finding ? finding->end_line : 0,
                               finding ? finding->end_column : 0)
            : PhysicalLocation(log_file, report.output_line, 0);
    Result result;
    {
      Members head(result.head, kResultIndent);
      head.String("ruleId", rule);
      head.Number("ruleIndex", static_cast<long long>(rule_index));
      head.String("level", level);
      {
        Pretty message(head.Next("message"), head.inner(), '{');
        message.String("text", text);
      }
      Pretty locations(head.Next("locations"), head.inner(), '[');
      Pretty item(locations.Next(), locations.inner(), '{');
      item.Next("physicalLocation") += physical;
    }
    if (has_file && report.line <= 0) {
      // A file without a line (a linker's "main.o: ..."): the log line is
      // where to look, the file goes with it.
      result.related_first = true;
      result.related.push_back(RelatedEntry(1, PhysicalLocation(file, 0, 0), "The file the message names."));
    }
    if (finding && !finding->related.empty()) {
      // The report's own related locations, as it gave them.
      const Json related = Json::parse(finding->related, nullptr, false);
      if (related.is_array())
        for (const Json& entry : related)
          if (entry.is_object()) result.related.push_back(Relaid(entry, kResultIndent + 4));
    }
    // Code scanning follows an alert from run to run by this: the kind of
    // message, its file and its text, not its line, which moves when lines
    // above it do. The same message twice in a file is told apart by count.
    const std::string print = Fingerprint({rule, ArtifactUri(has_file ? file : log_file), report.text});
    {
      Members members(result.tail, kResultIndent, 1);  // after the head's
      // A report's own fingerprints stay, doviriva's beside them.
      if (finding && !finding->fingerprints.empty()) {
        const Json prints = Json::parse(finding->fingerprints, nullptr, false);
        if (prints.is_object() && !prints.empty()) members.Next("fingerprints") += Relaid(prints, members.inner());
      }
      {
        Pretty prints(members.Next("partialFingerprints"), members.inner(), '{');
        if (finding && !finding->partial_fingerprints.empty()) {
          const Json theirs = Json::parse(finding->partial_fingerprints, nullptr, false);
          if (theirs.is_object())
            for (const auto& [key, value] : theirs.items())
              if (key != "doviriva/v1" && value.is_string()) prints.String(key, value.get<std::string>());
        }
        prints.String("doviriva/v1", print + ":" + std::to_string(++run.prints[print]));
      }
      Pretty properties(members.Next("properties"), members.inner(), '{');
      properties.String("log", log_);
      properties.Number("outputLine", report.output_line);
      if (!has_file && report.line > 0) {
        // Located in the log: the line the tool named stays on record.
        properties.Number("line", report.line);
        if (report.column > 0) properties.Number("column", report.column);
      }
    }
    Relate(run, level, report.new_context, std::move(physical), text, std::move(result));
  }

  // A log that could not be read or whose walk was stopped: a notification
  // of its run's invocation, which did not succeed then.
  void Problem(const std::string& log, const std::string& tool, const std::string& problem) override {
    size_t i = 0;
    while (i < runs_.size() && runs_[i]->tool != tool) ++i;
    if (tool.empty() && !runs_.empty()) i = 0;  // no tool: the first run tells
    if (i == runs_.size()) {
      runs_.push_back(std::make_unique<Run>());
      runs_.back()->tool = tool.empty() ? "none" : tool;
    }
    Report named;
    named.file = log == "-" ? "<stdin>" : log;
    Json where{{"physicalLocation",
                {{"artifactLocation", ArtifactLocation(DisplayPath(named, options_.paths, options_.start_dir))}}}};
    runs_[i]->notifications.push_back(
        Json{{"level", "error"}, {"message", {{"text", problem}}}, {"locations", Json::array({where})}});
  }

  // The document: everything but the results made as one tree, each run's
  // results copied from its spool into their place.
  void Finish() override {
    CloseAnchor();
    Json runs = Json::array();
    std::vector<size_t> written;  // the runs in the document
    for (size_t i = 0; i < runs_.size(); ++i) {
      Run& run = *runs_[i];
      if (run.handed_over && run.results.count() == 0 && run.notifications.empty()) continue;
      written.push_back(i);
      Json invocation{{"executionSuccessful", run.notifications.empty()}};
      if (!run.notifications.empty()) invocation["toolExecutionNotifications"] = run.notifications;
      Json driver{{"name", "doviriva"},
                  {"fullName", "doviriva, " + run.tool + " output parser"},
                  {"version", DOVIRIVA_VERSION},
                  {"semanticVersion", DOVIRIVA_VERSION},
                  {"informationUri", DOVIRIVA_HOMEPAGE},
                  {"rules", run.rules}};
      if (run.driver && !run.driver->tool_version.empty() &&
          run.driver->tool_uri.find(':') != std::string::npos) {
        // Read from a report that says which tool made it, its version and
        // home: the run is that tool's own, as it named itself. Else the
        // run is doviriva's, named after the tool (properties.parser).
        driver = Json{{"name", run.tool},
                      {"version", run.driver->tool_version},
                      {"informationUri", run.driver->tool_uri},
                      {"rules", run.rules}};
      }
      Json entry{{"tool", {{"driver", driver}}},
                 {"automationDetails", {{"id", "doviriva/" + run.tool + "/"}}},
                 {"invocations", Json::array({invocation})},
                 {"originalUriBaseIds", {{kSourceRoot, {{"uri", DirectoryUri(options_.start_dir)}}}}},
                 {"results", Placeholder(i)},
                 {"properties", {{"parser", run.tool}, {"logs", run.logs}}}};
      runs.push_back(std::move(entry));
    }
    Json doc{{"$schema", kSchema}, {"version", "2.1.0"}, {"runs", runs}};
    const std::string skeleton = doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    size_t at = 0;
    for (size_t i : written) {
      const std::string mark = Json(Placeholder(i)).dump();  // as the skeleton writes it
      const size_t place = skeleton.find(mark, at);
      writer_.Write(skeleton.substr(at, place - at));
      if (runs_[i]->results.count() == 0) {
        writer_.Write("[]");
      } else {
        writer_.Write("[\n");
        if (!runs_[i]->results.CopyTo(writer_)) spool_failed_ = true;
        writer_.Write("\n" + std::string(static_cast<size_t>(kResultIndent - 2), ' ') + "]");
      }
      at = place + mark.size();
    }
    writer_.Write(skeleton.substr(at));
    writer_.Flush();
  }

  int write_error() const override { return spool_failed_ && !writer_.error() ? EIO : writer_.error(); }

 private:
  struct Run {
    std::string tool;
    std::vector<std::string> logs;
    Spool results;
    Json rules = Json::array();
    std::unordered_map<std::string, size_t> rule_index;  // rule id -> index in rules
    std::unordered_map<std::string, int> prints;         // fingerprint -> results that have it
    Json notifications = Json::array();                  // the problems of its logs
    std::optional<Finding> driver;  // read from a report: the tool it names
    bool handed_over = false;       // a report kind's run whose findings went to their tools' runs
  };

  // Where run i's results go in the skeleton: a string no text of a run can
  // hold (control characters are escaped there).
  static std::string Placeholder(size_t i) { return "\x01results " + std::to_string(i) + "\x01"; }

  // The run of `tool`, made at its first log.
  size_t RunOf(const std::string& tool) {
    size_t i = 0;
    while (i < runs_.size() && runs_[i]->tool != tool) ++i;
    if (i == runs_.size()) {
      runs_.push_back(std::make_unique<Run>());
      runs_.back()->tool = tool;
    }
    return i;
  }

  // The index of `rule` in the run's rules, added at its first result.
  static size_t RuleIndex(Run& run, const std::string& rule, const std::optional<std::string>& code,
                          const std::string& level, const Finding* finding) {
    auto [it, added] = run.rule_index.emplace(rule, run.rules.size());
    if (added) {
      run.rules.push_back(Rule(rule, run.tool, code, level));
      // A report's rule keeps its own id, named after the tool and the id
      // (a name must differ from the id), with its own help and page.
      if (finding) {
        const std::string name = FriendlyName(run.tool + "/" + rule);
        if (name != rule)
          run.rules.back()["name"] = name;
        else
          run.rules.back().erase("name");
        if (!finding->help.empty()) run.rules.back()["help"]["text"] = finding->help;
        if (finding->help_uri.find(':') != std::string::npos) run.rules.back()["helpUri"] = finding->help_uri;
      }
    }
    return it->second;
  }

  // A log walked with several tools: a message of another tool than the
  // one before goes to that tool's run, which gets the log too.
  void EnterRun(const std::string& tool) {
    CloseAnchor();
    current_ = RunOf(tool);
    std::vector<std::string>& logs = runs_[current_]->logs;
    if (logs.empty() || logs.back() != log_) logs.push_back(log_);
  }

  // The log as a file name, for the messages located in it.
  std::string LogFile() const {
    Report log;
    log.file = log_ == "-" ? "<stdin>" : log_;
    return DisplayPath(log, options_.paths, options_.start_dir);
  }

  // The notes right after an error or a warning explain it: those at
  // another place are its related locations as well. A note that opens a
  // new context (the instantiation a later error is in) ends the run. The
  // error or warning is held, with the notes after it, until its run of
  // notes ends.
  void Relate(Run& run, const std::string& level, bool new_context, std::string physical, const std::string& text,
              Result result) {
    if (level != "note") {
      CloseAnchor();
      anchor_ = std::move(result);
      anchor_run_ = &run;
      anchor_place_ = std::move(physical);
      return;
    }
    if (new_context) CloseAnchor();
    if (!anchor_) {
      run.results.Add(result.Written());
      return;
    }
    if (physical != anchor_place_)
      anchor_->related.push_back(RelatedEntry(anchor_->related.size() + 1, physical, text));
    held_.push_back(result.Written());
  }

  // The held error or warning written, and the notes after it.
  void CloseAnchor() {
    if (!anchor_) return;
    anchor_run_->results.Add(anchor_->Written());
    for (const std::string& note : held_) anchor_run_->results.Add(note);
    held_.clear();
    anchor_.reset();
    anchor_run_ = nullptr;
  }

  OutputOptions options_;
  Writer writer_;
  std::vector<std::unique_ptr<Run>> runs_;
  size_t current_ = kNone;  // index of the run of the log being walked
  std::string log_;
  std::optional<Result> anchor_;  // the last error or warning of the log, while notes follow it
  Run* anchor_run_ = nullptr;
  std::string anchor_place_;
  std::vector<std::string> held_;  // the notes after it, written
  bool spool_failed_ = false;
};

}  // namespace

std::unique_ptr<Output> MakeSarif(const OutputOptions& options, std::FILE* out) {
  return std::make_unique<SarifOutput>(options, out);
}

}  // namespace cli::outputs
