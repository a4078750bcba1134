// The data formats of the C API: the catalog (the shipped formats, then the
// directories a host adds), and walks of an output buffer with a format.
#include <dlfcn.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "formats/engine/format.h"
#include "host/api_formats.h"
#include "host/doviriva.h"
#include "host/host.h"
#include "host/make_dirs.h"

// Where the shipped formats are: relative to the host library's directory
// for an installed package, else in the source tree of the build.
#ifndef DOVIRIVA_FORMATS_FROM_LIBRARY
#define DOVIRIVA_FORMATS_FROM_LIBRARY "../share/doviriva/formats"
#endif
#ifndef DOVIRIVA_FORMATS_SOURCE
#define DOVIRIVA_FORMATS_SOURCE ""
#endif
// The index of the shipped formats the build wrote, for the source tree's;
// an installed package has it beside them.
#ifndef DOVIRIVA_FORMATS_INDEX
#define DOVIRIVA_FORMATS_INDEX ""
#endif

namespace {

bool Absolute(const std::string& file) {
  return file[0] == '/' || file[0] == '\\' ||
         (file.size() >= 2 && file[1] == ':' && ((file[0] >= 'a' && file[0] <= 'z') || (file[0] >= 'A' && file[0] <= 'Z')));
}

// The strings of the messages delegated readers gave, one after another,
// each ended by a NUL, so that a walk's records cost about their bytes.
// Handed out only once every message is in, when the text grows no more.
class Arena {
 public:
  static constexpr int32_t kNone = -1;
  int32_t Add(const char* s) { return s ? Add(std::string_view(s)) : kNone; }
  int32_t Add(std::string_view s) {
    const auto at = static_cast<int32_t>(text_.size());
    text_.append(s);
    text_ += '\0';
    return at;
  }
  const char* At(int32_t at) const { return at == kNone ? nullptr : text_.data() + at; }

 private:
  std::string text_;
};

// A message a delegated reader gave, its strings in the arena.
struct Kept {
  enum Field { kFile, kMessage, kLevel, kCode, kText, kTool, kDirectory, kFields };
  int result = 0;
  int32_t line = 0, column = 0, output_line = 0;
  int32_t at[kFields];

  Kept(const dv_record& r, Arena& arena)
      : result(r.result), line(r.line), column(r.column), output_line(r.output_line) {
    const char* fields[kFields] = {r.file, r.message, r.level, r.code, r.text, r.tool, r.directory};
    for (int f = 0; f < kFields; ++f) at[f] = arena.Add(fields[f]);
  }
  void To(const Arena& arena, dv_record* r) const {
    *r = dv_record{};
    r->result = result;
    r->file = arena.At(at[kFile]);
    r->line = line;
    r->column = column;
    r->message = arena.At(at[kMessage]);
    r->output_line = output_line;
    r->level = arena.At(at[kLevel]);
    r->code = arena.At(at[kCode]);
    r->text = arena.At(at[kText]);
    r->tool = arena.At(at[kTool]);
    r->directory = arena.At(at[kDirectory]);
  }
};

// A format's walk merged with its delegates' messages: theirs as their
// readers gave them (a relative file name resolved against the directory
// the format's directory lines put in force there, as the format's own
// are), in the order of the output's lines, and the format's own on the
// lines none of theirs starts on. A format without delegates is read as
// the walk goes; with them, the format's messages are read first.
struct Merged {
  Arena arena;
  std::vector<Kept> kept;
  std::unordered_set<int32_t> taken;  // lines a delegate's message starts on
  std::vector<formats::Message> own;  // the format's, with delegates
  size_t next_kept = 0, next_own = 0;
  bool streaming = true;

  // Reads the format's messages ahead and gives the delegates' files their
  // directory.
  void ReadAhead(formats::Walker& walker) {
    streaming = false;
    formats::Message m;
    while (walker.Next(&m))
      if (!taken.count(m.output_line)) own.push_back(m);
    DropStatusAfterErrors();
    const auto& changes = walker.directory_changes();
    size_t c = 0;
    std::string dir;
    for (Kept& k : kept) {
      while (c < changes.size() && changes[c].first < k.output_line) dir = changes[c++].second;
      const char* file = arena.At(k.at[Kept::kFile]);
      if (file && *file && !dir.empty() && !Absolute(file))
        k.at[Kept::kFile] = arena.Add(dir + (dir.back() == '/' ? "" : "/") + file);
    }
  }

  // A status line is no message when its step had an error: a step that
  // a status line opens runs to the next status line, one it closes began
  // after the previous one. When the step had none, the status line is its
  // one error.
  void DropStatusAfterErrors() {
    std::vector<int32_t> errors, statuses;
    for (const Kept& k : kept)
      if (k.result == 2) errors.push_back(k.output_line);
    for (const formats::Message& m : own) {
      if (m.status != formats::Status::kNone)
        statuses.push_back(m.output_line);
      else if (m.level == formats::Level::kError)
        errors.push_back(m.output_line);
    }
    if (statuses.empty()) return;
    std::sort(errors.begin(), errors.end());
    auto any_in = [&](int32_t from, int32_t to) {  // an error on a line in (from, to)
      auto at = std::upper_bound(errors.begin(), errors.end(), from);
      return at != errors.end() && *at < to;
    };
    std::vector<formats::Message> kept_own;
    size_t s = 0;
    for (formats::Message& m : own) {
      if (m.status == formats::Status::kNone) {
        kept_own.push_back(std::move(m));
        continue;
      }
      const int32_t before = s > 0 ? statuses[s - 1] : 0;
      const int32_t after = s + 1 < statuses.size() ? statuses[s + 1] : INT32_MAX;
      ++s;
      const bool had = m.status == formats::Status::kOpensStep ? any_in(m.output_line, after)
                                                               : any_in(before, m.output_line);
      if (!had) kept_own.push_back(std::move(m));
    }
    own = std::move(kept_own);
  }

  // The next message: *from_kept says whether it is kept[*index] or
  // *message; false when there is none.
  bool Next(formats::Walker& walker, formats::Message* message, bool* from_kept, size_t* index) {
    if (streaming) {
      *from_kept = false;
      return walker.Next(message);
    }
    const bool kept_left = next_kept < kept.size(), own_left = next_own < own.size();
    if (!kept_left && !own_left) return false;
    if (kept_left && (!own_left || kept[next_kept].output_line <= own[next_own].output_line)) {
      *from_kept = true;
      *index = next_kept++;
      return true;
    }
    *from_kept = false;
    *message = own[next_own++];
    return true;
  }
};

struct Steps {
  std::optional<formats::Format> format;  // the format walked step by step
  dv_buffer output = 0;
  std::unique_ptr<formats::Walker> walker;
  std::unique_ptr<host::MakeDirectories> dirs;  // the format's directory lines passed
  bool current = false;  // the last step was this walk's
  bool ended = false;    // it has no further message
  formats::Message message;
  Merged merged;
  bool from_kept = false;  // the current message is merged.kept[kept_index]
  size_t kept_index = 0;
};

struct State {
  bool loaded = false;
  formats::Catalog catalog;
  std::vector<std::string> notes;
  Steps steps;
  // The strings of the record handed out last.
  std::string file, message;
  // What the report said of it, while `finding_valid`.
  formats::Message held;
  dv_finding finding{};
  bool finding_valid = false;
};

State& S() {
  static State state;
  return state;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ShippedDirectory() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&dv_format_count), &info) && info.dli_fname) {
    std::string self = info.dli_fname;
    size_t slash = self.find_last_of('/');
    std::string beside = (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/" +
                         DOVIRIVA_FORMATS_FROM_LIBRARY;
    if (IsDirectory(beside)) return beside;
  }
  return IsDirectory(DOVIRIVA_FORMATS_SOURCE) ? DOVIRIVA_FORMATS_SOURCE : "";
}

// Formats whose name or an alias is a parser's: the parser answers to it.
void NoteParserNames(const std::vector<formats::Format>& added, std::vector<std::string>* notes) {
  for (const formats::Format& f : added)
    for (int i = 0; i < dv_parser_count(); ++i)
      if (f.Answers(dv_parser_name(i)))
        notes->push_back("format " + f.name() + " from " + f.origin() + " answers to " + dv_parser_name(i) +
                         ", the name of a parser: that name walks with the parser");
}

formats::Catalog& Catalog() {
  State& s = S();
  if (!s.loaded) {
    s.loaded = true;
    const std::string dir = ShippedDirectory();
    // The report kinds are shipped beside the text formats, in "reports".
    // Shipped formats are read lazily: a run compiles the patterns of the
    // formats it walks with only (Ready), and one whose patterns are
    // refused fails that walk with the words of the note a whole load gives.
    if (!dir.empty()) {
      const std::string beside = dir + "/formats.index";
      const std::string index = IsFile(beside) ? beside : DOVIRIVA_FORMATS_INDEX;
      for (const formats::Error& e : s.catalog.AddIndexed(dir, index, &s.notes))
        s.notes.push_back("shipped format refused: " + e.ToString());
      const std::string reports = (std::filesystem::path(dir).lexically_normal().parent_path() / "reports").string();
      for (const formats::Error& e : s.catalog.AddDirectory(reports, &s.notes, true))
        s.notes.push_back("shipped format refused: " + e.ToString());
    }
    NoteParserNames(s.catalog.formats(), &s.notes);
  }
  return s.catalog;
}

// DV_OK when the format's patterns compile, else the walk's failure.
int Ready(const formats::Format& format) {
  formats::Error why;
  if (format.Ready(&why)) return DV_OK;
  return host::ApiFail(DV_E_INPUT, "shipped format refused: " + why.ToString());
}

const formats::Format* At(int index) {
  const auto& all = Catalog().formats();
  return index >= 0 && index < static_cast<int>(all.size()) ? &all[index] : nullptr;
}

// The record of one message; its strings live in the state until the next.
void Fill(const formats::Format& format, const formats::Message& m, const host::MakeDirectories* dirs, dv_record* r) {
  State& s = S();
  s.file = m.file;
  // A report's finding is its text; a text format's message its lines.
  if (format.report())
    s.message = m.text;
  else
    s.message.assign(m.raw);
  s.finding_valid = format.report();
  if (s.finding_valid) {
    s.held = m;
    auto c = [](const std::string& t) { return t.empty() ? nullptr : t.c_str(); };
    s.finding = dv_finding{c(s.held.tool), c(s.held.tool_version), c(s.held.tool_uri), c(s.held.rule),
                           c(s.held.help), c(s.held.help_uri), c(s.held.fingerprints),
                           c(s.held.partial_fingerprints), c(s.held.related), m.end_line, m.end_column};
  }
  r->result = formats::ResultOf(m.level);
  r->file = s.file.empty() ? nullptr : s.file.c_str();
  r->line = m.line;
  r->column = m.column;
  r->message = s.message.c_str();
  r->output_line = m.output_line;
  r->level = formats::LevelName(m.level);
  r->code = m.code.empty() ? nullptr : m.code.c_str();
  r->text = m.text.c_str();
  r->tool = format.name().c_str();
  r->directory = host::RecordDirectory(dirs, m.output_line, r->file);
}

// The directory lines a format's records follow: its own, as the walk passes
// them, else make's over the output, as the parsers' do.
const host::MakeDirectories* Followed(const formats::Format& format, dv_buffer output,
                                      const host::MakeDirectories& own) {
  return format.has_directory_lines() ? &own : host::MakeDirectoriesOf(output);
}

// The format's directory lines, as the walk passes them.
void Follow(formats::Walker& walker, host::MakeDirectories& dirs) {
  walker.OnDirectoryLine(
      [&dirs](int32_t line, bool enter, std::string_view dir) { dirs.Add(line, enter, std::string(dir)); });
}

std::string_view TextOf(dv_buffer output) {
  size_t length = 0;
  const char* text = dv_buffer_text(output, &length);
  return text ? std::string_view(text, length) : std::string_view();
}

// The bytes the output's string holds past its text (a file's read leaves
// some), which a walker may read: a JSON report is then read where it lies.
size_t ReadableAfter(dv_buffer output) {
  const std::string* text = host::BufferText(output);
  return text ? text->capacity() - text->size() : 0;
}

// Walks the output with each tool the format delegates to (a delegate's
// own delegates are not followed) and keeps their messages, a line taken
// by an earlier delegate left to it.
int WalkDelegates(const formats::Format& format, dv_buffer output, Merged* merged) {
  static int depth = 0;
  merged->kept.clear();
  if (depth > 0) return DV_OK;
  ++depth;
  struct Leave {
    ~Leave() { --depth; }
  } leave;
  for (const std::string& tool : format.delegates()) {
    if (format.Answers(tool)) continue;
    struct Keep {
      std::vector<Kept> one;
      dv_buffer output;
      Arena* arena;
      std::unique_ptr<dv_structured, void (*)(dv_structured*)> room{dv_structured_new(), dv_structured_free};
    } keep{{}, output, &merged->arena};
    // A record whose structure the host defers gets it here: a host that
    // works it out later would read it as the driver's.
    auto take = [](const dv_record* r, void* user) {
      auto* k = static_cast<Keep*>(user);
      dv_record full = *r;
      if (!r->level && !r->text && k->room) {
        size_t length = 0;
        const char* line = dv_line_text(k->output, r->output_line, &length);
        dv_structure(k->room.get(), r->tool, r->result, r->message, line, length, &full.level, &full.code,
                     &full.text);
      }
      k->one.emplace_back(full, *k->arena);
      return 0;
    };
    std::vector<Kept>& one = keep.one;
    if (int rc = host::ApiWalk(tool.c_str(), output, take, &keep); rc != DV_OK)
      return rc == DV_E_UNKNOWN ? host::ApiFail(rc, "format " + format.name() + " from " + format.origin() +
                                                        " delegates to '" + tool + "', which no parser or format answers to")
                                : rc;
    std::unordered_set<int32_t> mine;
    for (Kept& k : one)
      if (!merged->taken.count(k.output_line)) {
        mine.insert(k.output_line);
        merged->kept.push_back(std::move(k));
      }
    merged->taken.insert(mine.begin(), mine.end());
  }
  std::stable_sort(merged->kept.begin(), merged->kept.end(),
                   [](const Kept& a, const Kept& b) { return a.output_line < b.output_line; });
  return DV_OK;
}

}  // namespace

namespace host {

const char* FormatNamed(const char* name) {
  const formats::Format* f = name ? Catalog().Find(name) : nullptr;
  return f ? f->name().c_str() : nullptr;
}

const char* FormatWithName(const char* name) {
  if (!name) return nullptr;
  const std::string_view n(name);
  for (const formats::Format& f : Catalog().formats())
    if (f.name().size() == n.size() && strncasecmp(f.name().data(), name, n.size()) == 0) return f.name().c_str();
  return nullptr;
}

const formats::Evidence* FormatEvidence(int index) {
  const formats::Format* f = At(index);
  return f ? &f->evidence() : nullptr;
}

std::vector<ReportFinding> ReadFindings(const char* kind, std::string_view text) {
  std::vector<ReportFinding> out;
  const formats::Format* found = kind ? Catalog().Find(kind) : nullptr;
  if (!found || !found->report()) return out;
  formats::Walker walker(*found, text);
  formats::Message m;
  while (walker.Next(&m)) {
    ReportFinding f;
    f.file = m.file;
    f.line = m.line;
    f.first = m.output_line;
    f.last = m.output_line + static_cast<int32_t>(std::count(m.raw.begin(), m.raw.end(), '\n'));
    out.push_back(std::move(f));
  }
  return out;
}

int WalkFormat(const char* name, dv_buffer output, dv_callback callback, void* user) {
  const formats::Format* found = Catalog().Find(name);
  if (!found) return ApiFail(DV_E_UNKNOWN, std::string("no parser named '") + name + "'");
  const formats::Format format = *found;  // a callback that adds formats cannot take it away
  if (int rc = Ready(format); rc != DV_OK) return rc;
  Merged merged;
  if (int rc = WalkDelegates(format, output, &merged); rc != DV_OK) return rc;
  formats::Walker walker(format, TextOf(output), ReadableAfter(output));
  host::MakeDirectories dirs;
  Follow(walker, dirs);
  const host::MakeDirectories* followed = Followed(format, output, dirs);
  if (!format.delegates().empty() || format.has_status()) merged.ReadAhead(walker);
  formats::Message m;
  bool from_kept = false;
  size_t index = 0;
  while (merged.Next(walker, &m, &from_kept, &index)) {
    dv_record record;
    if (from_kept)
      merged.kept[index].To(merged.arena, &record);
    else
      Fill(format, m, followed, &record);
    if (callback && callback(&record, user)) break;
  }
  S().finding_valid = false;
  return DV_OK;
}

int NextFormatMessage(const char* name, dv_buffer output, int* result) {
  const formats::Format* found = Catalog().Find(name);
  if (!found) return ApiFail(DV_E_UNKNOWN, std::string("no parser named '") + name + "'");
  Steps& st = S().steps;
  if (!st.walker || st.output != output || !st.format || st.format->name() != found->name()) {
    // The delegates' walks end any walk step by step: they come first.
    const formats::Format format = *found;
    if (int rc = Ready(format); rc != DV_OK) return rc;
    Merged merged;
    if (int rc = WalkDelegates(format, output, &merged); rc != DV_OK) return rc;
    if (!format.delegates().empty()) host::ApiBegin(output);
    st.walker.reset();  // it points into the format held before
    st.format = format;
    st.output = output;
    st.walker = std::make_unique<formats::Walker>(*st.format, TextOf(output), ReadableAfter(output));
    st.dirs = std::make_unique<host::MakeDirectories>();
    Follow(*st.walker, *st.dirs);
    st.merged = std::move(merged);
    if (!format.delegates().empty() || format.has_status()) st.merged.ReadAhead(*st.walker);
    st.ended = false;
  }
  st.ended = st.ended || !st.merged.Next(*st.walker, &st.message, &st.from_kept, &st.kept_index);
  st.current = true;
  int found_result = 0;
  if (!st.ended) found_result = st.from_kept ? st.merged.kept[st.kept_index].result : formats::ResultOf(st.message.level);
  if (result) *result = found_result;
  return DV_OK;
}

bool CurrentFormatMessage(dv_record* record) {
  Steps& st = S().steps;
  if (!st.current) return false;
  if (st.ended) {
    S().finding_valid = false;
    *record = dv_record{};
    record->text = "";
    record->tool = st.format->name().c_str();
  } else if (st.from_kept) {
    st.merged.kept[st.kept_index].To(st.merged.arena, record);
  } else {
    Fill(*st.format, st.message, Followed(*st.format, st.output, *st.dirs), record);
  }
  return true;
}

void EndFormatSteps() {
  S().finding_valid = false;
  Steps& st = S().steps;
  st.walker.reset();
  st.dirs.reset();
  st.format.reset();
  st.merged = Merged();
  st.output = 0;
  st.current = false;
  st.ended = false;
}

}  // namespace host

extern "C" {

int dv_format_count(void) { return static_cast<int>(Catalog().formats().size()); }

const char* dv_format_name(int index) {
  const formats::Format* f = At(index);
  return f ? f->name().c_str() : nullptr;
}

const char* dv_format_description(int index) {
  const formats::Format* f = At(index);
  return f ? f->description().c_str() : nullptr;
}

const char* dv_format_sample(int index) {
  const formats::Format* f = At(index);
  return f ? f->sample().c_str() : nullptr;
}

const char* dv_format_file(int index) {
  const formats::Format* f = At(index);
  return f ? f->origin().c_str() : nullptr;
}

const char* dv_format_alias(int index, int n) {
  const formats::Format* f = At(index);
  if (!f || n < 0 || n >= static_cast<int>(f->aliases().size())) return nullptr;
  return f->aliases()[n].c_str();
}

const char* dv_format_delegate(int index, int n) {
  const formats::Format* f = At(index);
  if (!f || n < 0 || n >= static_cast<int>(f->delegates().size())) return nullptr;
  return f->delegates()[n].c_str();
}

int dv_format_is_report(int index) {
  const formats::Format* f = At(index);
  return f && f->report() ? 1 : 0;
}

int dv_add_formats(const char* dir) {
  if (host::ApiRefused("dv_add_formats")) return DV_E_BUSY;
  if (!dir || !*dir) return host::ApiFail(DV_E_INPUT, "no format directory given");
  State& s = S();
  formats::Catalog& catalog = Catalog();
  // A format walked step by step may be replaced: its walk starts again.
  host::EndFormatSteps();
  formats::Catalog added;
  std::vector<formats::Error> errors = added.AddDirectory(dir, &s.notes);
  for (const formats::Format& f : added.formats()) catalog.Add(f, &s.notes);
  NoteParserNames(added.formats(), &s.notes);
  if (errors.empty()) return DV_OK;
  std::string why = errors[0].ToString();
  if (errors.size() > 1) why += " (and " + std::to_string(errors.size() - 1) + " more files refused)";
  return host::ApiFail(DV_E_INPUT, why);
}

const dv_finding* dv_finding_current(void) {
  State& s = S();
  return s.finding_valid ? &s.finding : nullptr;
}

const char* dv_report_kind(const char* text, size_t length, int* marks) {
  if (marks) *marks = 0;
  if (!text) return nullptr;
  const std::string_view start(text, std::min<size_t>(length, 256 << 10));
  const formats::Format* f = Catalog().RecogniseReport(start);
  if (f && marks) *marks = f->Recognises(start);
  return f ? f->name().c_str() : nullptr;
}

const char* dv_format_note(int index) {
  Catalog();  // the shipped formats' notes come first
  const auto& notes = S().notes;
  return index >= 0 && index < static_cast<int>(notes.size()) ? notes[index].c_str() : nullptr;
}

}  // extern "C"
