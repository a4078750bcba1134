#include "cli/baseline.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "cli/errors.h"
#include "cli/fingerprint.h"
#include "host/doviriva.h"

namespace cli {

namespace {

using Json = nlohmann::json;

// A field of a JSON line: absent gives `absent`; `null` is taken for absent
// where the output writes null (optional fields); any other kind than the
// one the output writes is refused, naming the field.
std::optional<std::string> TextField(const Json& line, const char* key, bool nullable, const std::string& where) {
  auto it = line.find(key);
  if (it == line.end() || (nullable && it->is_null())) return std::nullopt;
  if (!it->is_string()) Fail(where + ": \"" + key + "\" is not a string");
  return it->get<std::string>();
}

// SARIF holds the fingerprints; JSON Lines hold the fields they are made of,
// and the fingerprints are worked out as for the messages of this run.
void AddJsonLine(const Json& line, const std::string& where, Fingerprints& prints, std::multiset<std::string>& out) {
  Report r;
  r.tool = TextField(line, "tool", false, where).value_or("");
  r.level = TextField(line, "level", false, where).value_or("");
  if (auto it = line.find("result"); it != line.end()) {
    if (!it->is_number_integer()) Fail(where + ": \"result\" is not a whole number");
    r.result = it->get<int>();
  }
  r.code = TextField(line, "code", true, where);
  r.text = TextField(line, "text", false, where).value_or("");
  // The name as it was shown; its directory is already in it.
  r.file = TextField(line, "resolved_file", true, where);
  if (!r.file) r.file = TextField(line, "file", true, where);
  out.insert(prints.Next(r, TextField(line, "log", false, where).value_or("-")));
}

// A SARIF document read as it streams by: only the fingerprints of its
// results are kept, never the document (a baseline may be hundreds of
// megabytes). Each value's place is known from its parent's: the document,
// "runs", a run, its "results", a result, its "partialFingerprints".
class SarifPrints : public nlohmann::json_sax<Json> {
 public:
  explicit SarifPrints(std::multiset<std::string>* out) : out_(out) {}

  bool sarif() const { return sarif_; }
  const std::string& problem() const { return problem_; }

  bool null() override { return Scalar(false); }
  bool boolean(bool) override { return Scalar(false); }
  bool number_integer(number_integer_t) override { return Scalar(false); }
  bool number_unsigned(number_unsigned_t) override { return Scalar(false); }
  bool number_float(number_float_t, const string_t&) override { return Scalar(false); }
  bool binary(binary_t&) override { return Scalar(false); }
  bool string(string_t& value) override {
    if (!Scalar(true)) return false;
    if (taking_) out_->insert(std::move(value));
    taking_ = false;
    return true;
  }
  bool start_object(std::size_t) override { return Open(true); }
  bool start_array(std::size_t) override { return Open(false); }
  bool key(string_t& name) override {
    Frame& f = stack_.back();
    f.key = name;
    if (f.role == kDocument && name == "runs") sarif_ = true;
    return true;
  }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t at, const std::string&, const nlohmann::detail::exception&) override {
    if (problem_.empty()) problem_ = "not valid JSON at byte " + std::to_string(at);
    return false;
  }

 private:
  enum Role { kDocument, kRuns, kRun, kResults, kResult, kPrints, kOther };
  struct Frame {
    Role role;
    std::string key;
    bool has_print = false;
  };

  // The role a value takes from where it stands, and the kind it must be
  // there (0 any, 1 object, 2 array, 3 string).
  Role RoleHere(int* must) {
    *must = 0;
    if (stack_.empty()) return kDocument;
    Frame& f = stack_.back();
    switch (f.role) {
      case kDocument:
        if (f.key == "runs") return *must = 2, kRuns;
        break;
      case kRuns:
        return *must = 1, kRun;
      case kRun:
        if (f.key == "results") return *must = 2, kResults;
        break;
      case kResults:
        return *must = 1, kResult;
      case kResult:
        if (f.key == "partialFingerprints") return *must = 1, kPrints;
        break;
      case kPrints:
        if (f.key == "doviriva/v1") return *must = 3, kOther;
        break;
      case kOther:
        break;
    }
    return kOther;
  }

  bool Wrong(const char* what) {
    if (problem_.empty()) problem_ = what;
    return false;
  }

  bool Check(int must, int is) {
    if (must == 0 || must == is || !sarif_) return true;
    switch (must) {
      case 1:
        return Wrong(stack_.back().role == kRuns      ? "a run that is not an object"
                     : stack_.back().role == kResults ? "a result that is not an object"
                                                      : "\"partialFingerprints\" that is not an object");
      case 2:
        return Wrong(stack_.back().role == kDocument ? "\"runs\" that is not a list" : "\"results\" that is not a list");
      default:
        return Wrong("a fingerprint that is not a string");
    }
  }

  bool Scalar(bool is_string) {
    int must = 0;
    RoleHere(&must);
    if (stack_.empty()) return true;  // a document that is no object: not SARIF
    if (!Check(must, is_string ? 3 : 0 - 1)) return false;
    if (must == 3) {
      taking_ = true;
      MarkPrint();
    }
    return true;
  }

  bool Open(bool object) {
    int must = 0;
    Role role = RoleHere(&must);
    if (!stack_.empty() && !Check(must, object ? 1 : 2)) return false;
    if (stack_.empty() && !object) role = kOther;
    stack_.push_back({role, {}, false});
    return true;
  }

  bool Close() {
    const Frame f = stack_.back();
    stack_.pop_back();
    if (f.role == kResult && sarif_ && !f.has_print) return Wrong("a result without its fingerprint");
    return true;
  }

  void MarkPrint() {
    // The string's frame is the prints object; the result is below it.
    if (stack_.size() >= 2 && stack_[stack_.size() - 2].role == kResult) stack_[stack_.size() - 2].has_print = true;
  }

  std::multiset<std::string>* out_;
  std::vector<Frame> stack_;
  bool sarif_ = false;
  bool taking_ = false;
  std::string problem_;
};

struct ReportWalk {
  Fingerprints* prints;
  std::multiset<std::string>* out;
  std::string log;
};

int OnFinding(const dv_record* r, void* user) {
  auto* walk = static_cast<ReportWalk*>(user);
  Report report;
  const dv_finding* f = dv_finding_current();
  report.tool = f && f->tool ? f->tool : (r->tool ? r->tool : "");
  report.result = r->result;
  if (r->file) report.file = r->file;
  report.line = r->line;
  report.column = r->column;
  report.level = r->level ? r->level : "";
  if (r->code) report.code = r->code;
  report.text = r->text ? r->text : "";
  walk->out->insert(walk->prints->Next(report, walk->log));
  return 0;
}

// A report the product reads (a SARIF log of another tool, an analyzer's
// JSON or XML): its findings' fingerprints, worked out as for the messages
// of this run that read the same report. False when it is no report.
bool AddReport(const std::string& path, const std::string& text, Fingerprints& prints,
               std::multiset<std::string>& out) {
  const char* kind = dv_report_kind(text.data(), text.size(), nullptr);
  if (!kind) return false;
  const std::string named = kind;
  const dv_buffer buffer = dv_buffer_from_text(path.c_str(), text.data(), text.size(), 0);
  if (!buffer) return false;
  ReportWalk walk{&prints, &out, path};
  const int rc = dv_walk(named.c_str(), buffer, OnFinding, &walk);
  // No buffer of the baseline stays behind for the walks of the logs.
  dv_reset();
  return rc == DV_OK;
}

}  // namespace

std::multiset<std::string> ReadBaseline(const std::string& path, const OutputOptions& options) {
  const std::string named = "--baseline " + path;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) Fail(named + ": cannot be read (" + std::strerror(errno) + ")");
  // A directory or a device (/dev/zero) is no earlier output; a pipe is
  // read as it comes, once.
  if (S_ISDIR(st.st_mode)) Fail(named + ": is a directory, not a json or sarif output of doviriva");
  if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode))
    Fail(named + ": is not a regular file, not a json or sarif output of doviriva");
  std::ifstream file(path, std::ios::binary);
  if (!file) Fail(named + ": cannot be read (" + std::strerror(errno) + ")");
  // A pipe cannot be read twice: its text is held (a regular file streams).
  std::stringstream held;
  std::istream* in = &file;
  if (!S_ISREG(st.st_mode)) {
    held << file.rdbuf();
    in = &held;
  }
  const std::string what = named + ": not a json or sarif output of doviriva";
  std::multiset<std::string> out;
  {
    SarifPrints sarif(&out);
    const bool parsed = Json::sax_parse(*in, &sarif, nlohmann::json::input_format_t::json, true, true);
    if (sarif.sarif() && parsed) return out;
    // Another tool's SARIF log (results without doviriva's fingerprints)
    // is read as a report below; any other fault of a SARIF log is one.
    if (sarif.sarif() && sarif.problem() != "a result without its fingerprint")
      Fail(what + " (" + sarif.problem() + ")");
  }
  // A report the product reads: its findings' fingerprints.
  out.clear();
  in->clear();
  in->seekg(0);
  if (!*in) Fail(named + ": cannot be read again");
  {
    const std::string text((std::istreambuf_iterator<char>(*in)), std::istreambuf_iterator<char>());
    Fingerprints prints(options);
    if (AddReport(path, text, prints, out)) return out;
  }
  // JSON Lines, one message a line; an empty file is an output without any.
  out.clear();
  in->clear();
  in->seekg(0);
  if (!*in) Fail(named + ": cannot be read again");
  Fingerprints prints(options);
  size_t number = 0;
  for (std::string line; std::getline(*in, line);) {
    ++number;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    const Json object = Json::parse(line, nullptr, false);
    if (object.is_discarded() || !object.is_object() || !object.contains("tool") || !object.contains("text"))
      Fail(what);
    AddJsonLine(object, named + ": line " + std::to_string(number), prints, out);
  }
  if (in->bad()) Fail(named + ": cannot be read (" + std::strerror(errno) + ")");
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
