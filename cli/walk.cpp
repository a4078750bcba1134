#include "cli/walk.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "cli/detect.h"
#include "cli/errors.h"
#include "cli/hints.h"
#include "cli/interrupt.h"
#include "cli/input.h"
#include "cli/paths.h"
#include "cli/text.h"
#include "cli/tool_set.h"
#include "cli/writer_thread.h"
#include "host/doviriva.h"
#include "common/line_scan.h"

namespace cli {

namespace {

std::vector<std::string> SettingNames() {
  std::vector<std::string> names;
  for (int i = 0; i < dv_setting_count(); ++i) names.push_back(dv_setting_name(i));
  return names;
}

// --set NAME[=VALUE], in the order given. The debug messages of the
// listing assembler are turned off unless the user sets them.
void ApplySettings(const std::vector<std::string>& sets) {
  const std::vector<std::string> known = SettingNames();
  struct Setting {
    std::string name;
    bool has_value = false;
    std::string value;
    std::string as_given;
  };
  std::vector<Setting> settings;
  bool debug_set = false;
  for (const std::string& item : sets) {
    size_t eq = item.find('=');
    Setting s{item.substr(0, eq), eq != std::string::npos, eq != std::string::npos ? item.substr(eq + 1) : "", item};
    const std::string* match = nullptr;
    for (const std::string& k : known)
      if (EqualNoCase(k, s.name)) match = &k;
    if (!match)
      Fail("unknown setting '" + s.name + "' in --set " + item + " (settings: " + Join(known, ", ") + ")");
    s.name = *match;
    debug_set = debug_set || s.name == "Asm80Debug";
    settings.push_back(std::move(s));
  }

  bool has_debug = false;
  for (const std::string& k : known) has_debug = has_debug || k == "Asm80Debug";
  if (!debug_set && has_debug) dv_set("Asm80Debug", "0");  // a library without it: nothing to turn off
  for (const Setting& s : settings)
    if (dv_set(s.name.c_str(), s.has_value ? s.value.c_str() : nullptr) != DV_OK)
      Fail("--set " + s.as_given + ": " + dv_last_error());
}

// Receives each report, written in place, with the library's record it was
// made from, and says where the next one goes (its strings keeping their
// room); null ends the walk.
using Emit = std::function<Report*(Report&, const dv_record&)>;

struct Context {
  const Tool* tool;
  const Emit* emit;
  Report* report;
};

void Assign(std::optional<std::string>& to, const char* from) {
  if (!from)
    to.reset();
  else if (to)
    to->assign(from);
  else
    to.emplace(from);
}

// The library's record, its strings copied: the one conversion from
// dv_record. Non-zero ends the walk.
int OnRecord(const dv_record* r, void* user) {
  auto* ctx = static_cast<Context*>(user);
  Report& report = *ctx->report;
  report.tool = ctx->tool->base;
  report.result = r->result;
  Assign(report.file, r->file);
  report.line = r->line;
  report.column = r->column;
  Assign(report.message, r->message);
  report.output_line = r->output_line;
  // A record whose structure the library deferred gets it on the writer's
  // thread, which allocates its strings: left alone here, no string goes
  // back and forth between the threads' heaps.
  if (r->level || r->text) {
    report.level = r->level ? r->level : "";
    Assign(report.code, r->code);
    report.text = r->text ? r->text : "";
  }
  report.new_context = false;
  // The directory the library chose for the file (make's, or the build's).
  if (r->directory)
    report.directory.assign(r->directory);
  else
    report.directory.clear();
  if (const dv_finding* f = dv_finding_current()) {
    auto text = [](const char* t) { return std::string(t ? t : ""); };
    report.finding = Finding{text(f->tool),    text(f->tool_version),         text(f->tool_uri),
                             text(f->rule),    text(f->help),                 text(f->help_uri),
                             text(f->fingerprints), text(f->partial_fingerprints), text(f->related),
                             f->end_line,      f->end_column};
    if (f->tool) report.tool = f->tool;
  } else {
    report.finding.reset();
  }
  ctx->report = (*ctx->emit)(report, *r);
  return ctx->report ? 0 : 1;
}

// Walks `output` from its start with `tool`'s parser, the first report
// written to `first`.
LogOutcome Walk(const Tool& tool, dv_buffer output, Report* first, const Emit& emit) {
  Context ctx{&tool, &emit, first};
  int rc = dv_walk(tool.base.c_str(), output, OnRecord, &ctx);
  if (rc == DV_OK) return {};
  if (rc == DV_E_STALLED) return {kExitStalled, dv_last_error()};
  if (rc == DV_E_LIMIT) return {kExitUsage, dv_last_error()};
  return {kExitUsage, "cannot call the " + tool.base + " parser: " + dv_last_error()};
}

// Reads the lines of a log forward, once over a walk: whether a line that
// the parser passed over between two messages starts a new context.
class LineCursor {
 public:
  explicit LineCursor(dv_buffer output) {
    size_t length = 0;
    const char* text = dv_buffer_text(output, &length);
    if (text) text_ = std::string_view(text, length);
  }

  // True when one of the lines from `from` up to, not including, `to` (first
  // line 1) starts with `prefix` (not empty) and `then` after it. Lines
  // before the cursor are not read again.
  bool AnyStartsWith(int32_t from, int32_t to, std::string_view prefix, std::string_view then) {
    bool found = false;
    const size_t length = prefix.size() + then.size();
    auto end_line = [&](size_t end) {
      // The first byte first: most lines differ there.
      if (line_ >= from && !found && end - pos_ >= length && text_[pos_] == prefix[0])
        found = text_.compare(pos_, prefix.size(), prefix) == 0 &&
                text_.compare(pos_ + prefix.size(), then.size(), then) == 0;
      pos_ = end + 1;
      return ++line_ < to;
    };
    if (line_ < to && pos_ < text_.size() && common::EachLineFeed(text_, pos_, text_.size(), end_line) &&
        line_ < to && pos_ < text_.size())
      end_line(text_.size());  // the last line, without a line feed
    return found;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;     // start of line line_
  int32_t line_ = 1;
};

// Whether `dir` holds `file` as the library asks when it chooses among
// several directories in force: the name as --path-map makes it, looked up
// and not opened.
int Holds(const char* dir, const char* file, void* user) {
  const WalkOptions& options = *static_cast<const WalkOptions*>(user);
  std::string path = MapPath(options.path_map, ResolveIn(dir, file));
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

namespace {

// --exec-dir names the build's directory here: the names resolved against it
// must be ones a user can open. Another machine's names are mapped with
// --path-map instead.
void CheckExecDir(const std::optional<std::string>& dir) {
  if (!dir) return;
  if (dir->empty()) Fail("--exec-dir wants a directory, not an empty name");
  struct stat st;
  if (stat(dir->c_str(), &st) != 0)
    Fail("--exec-dir " + *dir + ": no such directory (a log from another machine: --path-map FROM=TO maps its names)");
  if (!S_ISDIR(st.st_mode)) Fail("--exec-dir " + *dir + ": not a directory");
}

}  // namespace

void PrepareWalks(const WalkOptions& options) {
  if (options.max_log_bytes) SetLogBound(options.max_log_bytes);
  CheckSideFiles(options);
  CheckExecDir(options.exec_dir);
  ApplySettings(options.settings);
  if (dv_check_prefix(options.strip_prefix.c_str()) != DV_OK) Fail(dv_last_error());
}

namespace {

// The log's output buffer; a CI system's timestamp that nearly every line
// of its sample carries is cut first, unless --strip-prefix was given (or
// detection chose the prefix).
dv_buffer LoadCutting(const WalkOptions& options, const LogTask& log) {
  if (log.strip_prefix) return LoadLog(log, *log.strip_prefix);
  if (options.strip_prefix_given) return LoadLog(log, options.strip_prefix);
  dv_buffer output = LoadLog(log, "", DV_CUT_CI);
  int lines_cut = 0, lines = 0;
  if (const char* ci = dv_buffer_ci_cut(output, &lines_cut, &lines))
    Complain(CutNote(ci, lines_cut, lines, log.name), kExitOk);
  return output;
}

// For a hint after a walk that found nothing.
std::string HintOf(dv_buffer output) {
  size_t length = 0;
  const char* text = dv_buffer_text(output, &length);
  return StripPrefixHint(text, text ? length : 0);
}

}  // namespace

LogOutcome WalkLog(const WalkOptions& options, const LogTask& log, LogEvents& events) {
  try {
    dv_buffer output = LoadCutting(options, log);
    if (!log.tool) {
      // --tool auto found no tool: nothing to walk, but the user hears why.
      std::string hint = HintOf(output);
      Complain("no tool recognised in " + LogName(log.name) + (hint.empty() ? "" : "; " + hint), kExitOk);
      return {};
    }
    if (options.source) dv_link_source(output, LoadSideFile("--source", *options.source));
    if (options.other) dv_set_other(LoadSideFile("--other", *options.other));
    for (const std::string& name : options.buffers) LoadSideFile("--buffer", name);
    if (options.exec_dir) dv_set_build_dir(options.exec_dir->c_str());

    events.Begin();
    LineCursor lines(output);
    dv_set_file_check(Holds, const_cast<WalkOptions*>(&options));
    int32_t previous_line = 0;
    // The byte offset of the latest message's line, scanned forward only.
    const bool track = events.WantsPosition();
    size_t length = 0;
    const char* text = track ? dv_buffer_text(output, &length) : nullptr;
    size_t offset = 0;
    int32_t offset_line = 1;
    int messages = 0;
    bool named = false;  // a message named a file that looks like one
    dv_set_threads(options.threads);
    // A thread of its own for the writer pays off on a large log only; on a
    // small one its start costs more than the walk.
    size_t log_bytes = 0;
    dv_buffer_text(output, &log_bytes);
    WriterThread writer(events, options.threads != 1 && log_bytes >= (1u << 20));
    // Level, code and text are worked out on the writer's thread.
    struct Deferred {
      Deferred() { dv_defer_structure(1); }
      ~Deferred() { dv_defer_structure(0); }
    } deferred;
    LogOutcome outcome = Walk(*log.tool, output, writer.Slot(), [&](Report& report, const dv_record& r) {
      if (!r.level && !r.text) {
        size_t line_length = 0;
        const char* line = dv_line_text(output, r.output_line, &line_length);
        writer.StructureLater(line, line_length);
      }
      ++messages;
      named = named || (report.file && PlausibleFileName(*report.file));
      // "a.cpp: In instantiation of ...": the file and no line, a header of
      // what follows (a message line itself goes on "a.cpp:12:").
      if (options.contexts && report.file && !report.file->empty())
        report.new_context = lines.AnyStartsWith(previous_line + 1, report.output_line, *report.file, ": ");
      previous_line = std::max(previous_line, report.output_line);
      if (text) {
        for (; offset_line < report.output_line && offset < length; ++offset_line) {
          const void* nl = std::memchr(text + offset, '\n', length - offset);
          offset = nl ? static_cast<size_t>(static_cast<const char*>(nl) - text) + 1 : length;
        }
      }
      // An interrupt: this message is the last one handed on.
      Report* next = writer.Add(offset, length);
      return Interrupted() ? nullptr : next;
    });
    writer.Finish();
    // Nothing found, or only names with the timestamp in them
    // ("[03:04:05] a.c"): the prefix may be why.
    if (!named && outcome.code == 0) {
      std::string hint = HintOf(output);
      if (!hint.empty())
        Complain("the " + log.tool->base + " parser found " +
                     (messages ? "no file name that looks like one" : "nothing") + " in " + LogName(log.name) +
                     "; " + hint,
                 kExitOk);
    }
    // The text was cut at the bound: what it held is walked, and the walk
    // fails for the rest.
    if (outcome.code == 0 && !log.past_bound.empty()) outcome = {kExitUsage, log.past_bound};
    return outcome;
  } catch (const UsageError& e) {
    return {kExitUsage, e.message};
  }
}

LogWalker Walker(const WalkOptions& options) {
  LogWalker one = [options](const LogTask& log, LogEvents& events) { return WalkLog(options, log, events); };
  return [one](const LogTask& log, LogEvents& events) {
    return log.tools.size() > 1 ? WalkWithTools(log, one, events) : one(log, events);
  };
}

}  // namespace cli
