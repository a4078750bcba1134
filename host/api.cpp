// The C API for hosts (host/doviriva.h), over the host layer.
#include "host/doviriva.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/api_formats.h"
#include "host/decode.h"
#include "host/descriptors.h"
#include "host/detect.h"
#include "host/line_prefixes.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/make_dirs.h"
#include "host/message_words.h"
#include "host/search_ahead.h"

namespace {

struct Api {
  bool open = false;
  std::vector<std::string> bases;      // in registration order
  std::vector<std::string> functions;  // registered names, as bases
  std::vector<std::string> exports;    // the library exports they call, as bases
  std::string error;
  BufferHandle output = 0;
  std::unordered_map<dv_buffer, host::DecodeNotes> notes;  // of decoded buffers
  // Buffers of files read only in part, and why: their walks end with
  // DV_E_LIMIT once what was read has been walked.
  std::unordered_map<dv_buffer, std::string> short_reads;
  std::string strip_prefix;  // cut from every line of a decoded buffer; "" none
  std::string decoded;       // dv_decode's last result
  std::string timestamp_pattern;  // dv_timestamp_pattern's last result
  // make's directories over a buffer, worked out at the first question.
  std::unordered_map<dv_buffer, host::MakeDirectories> directories;
  // The walk in progress: the parser last called and its last result, and
  // the structured form of the message dv_current last handed out.
  std::string tool;
  int result = 0;
  host::Structured structured;
  bool defer_structure = false;  // dv_defer_structure: records without level, code and text
  // The directory a record's file is relative to: the build's directory
  // (dv_set_build_dir) when no directory line is in force, how a host looks
  // a file up (dv_set_file_check), and the look-ups of the walk in progress.
  std::optional<std::string> build_dir;
  dv_file_check file_check = nullptr;
  void* file_check_user = nullptr;
  std::unordered_map<std::string, bool> looked_up;
};

Api& A() {
  static Api api;
  return api;
}

// The last failure of the calling thread: a call refused on one thread
// (the library busy with another's walk) does not overwrite the walk's.
thread_local std::string last_error;

int Fail(int code, std::string why) {
  last_error = std::move(why);
  return code;
}

// A walk in progress (dv_walk, or one call of dv_begin or dv_next). The
// host state is one per process: while it is held, the calls that change
// it are refused, from the walk's callback or from any other thread, with
// DV_E_BUSY, instead of freeing what the walk is reading.
std::atomic<bool> busy{false};

class Walking {
 public:
  Walking() : held_(!busy.exchange(true)) {}
  ~Walking() {
    if (held_) busy.store(false);
  }
  bool held() const { return held_; }
  Walking(const Walking&) = delete;
  Walking& operator=(const Walking&) = delete;

 private:
  bool held_;
};

int Busy(const char* call) {
  return Fail(DV_E_BUSY, std::string(call) +
                             ": a walk is in progress (called from its callback or from another thread while it "
                             "runs); the library walks one output at a time");
}

bool Refused(const char* call) {
  if (!busy.load()) return false;
  Busy(call);
  return true;
}

int Begin(dv_buffer output);

// A name no parser and no format answers to; before dv_open no parser does.
int NoParser(const char* name) {
  const std::string n = name ? name : "";
  if (!A().open)
    return Fail(DV_E_LIBRARY, "no parser named '" + n + "': the parser library is not loaded (call dv_open first)");
  return Fail(DV_E_UNKNOWN, "no parser named '" + n + "'");
}

std::string DefaultLibrary() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&dv_open), &info) && info.dli_fname) {
    std::string self = info.dli_fname;
    size_t slash = self.find_last_of('/');
    if (slash != std::string::npos) return self.substr(0, slash + 1) + "libdoviriva.so";
  }
  return "libdoviriva.so";
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

std::string ParserFunction(const char* base) { return std::string("_") + base + "ErrorInfo"; }

// The export the host calls for a registered name: the name in upper case.
std::string ExportName(std::string function) {
  for (char& c : function) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return function;
}


// A captured log as the parsers read it: decoded, the prefix cut, then the
// prefixes of build drivers (which stand behind a CI's own prefix).
std::string DecodeForWalk(std::string bytes, host::DecodeNotes* notes, const std::string& prefix) {
  std::string text = host::DecodeLog(std::move(bytes), notes);
  if (!prefix.empty()) host::StripLinePrefix(text, prefix, nullptr);
  host::CutDriverPrefixes(text);
  return text;
}

std::string DecodeForWalk(std::string bytes, host::DecodeNotes* notes) {
  return DecodeForWalk(std::move(bytes), notes, A().strip_prefix);
}

// What DV_CUT_CI cut from a buffer.
struct CiCut {
  std::string ci;
  int lines_cut = 0, lines = 0;
};
std::unordered_map<dv_buffer, CiCut>& CiCuts() {
  static std::unordered_map<dv_buffer, CiCut> cuts;
  return cuts;
}

std::string PrefixError(const std::string& p, const std::string& why) {
  // RE2 names the fragment after ": "; the fragment shows its own wrapping.
  return "the pattern '" + p + "' does not compile: " + why.substr(0, why.find(": "));
}

}  // namespace

extern "C" {

int dv_open(const char* library_path) {
  Api& a = A();
  if (a.open) return DV_OK;
  std::string path = library_path ? library_path : DefaultLibrary();
  std::string error;
  if (!host::LoadLibrary(path, &error)) return Fail(DV_E_LIBRARY, "cannot load the parser library: " + error);
  auto init = reinterpret_cast<void (*)()>(host::LookupExport("_INIT"));
  if (!init) return Fail(DV_E_LIBRARY, "the parser library " + path + " has no _INIT");
  init();
  for (const std::string& fn : host::ParserList()) {
    if (fn.size() > 10 && fn[0] == '_' && fn.compare(fn.size() - 9, 9, "ErrorInfo") == 0) {
      a.bases.push_back(fn.substr(1, fn.size() - 10));
      a.functions.push_back(fn);
      a.exports.push_back(ExportName(fn));
    }
  }
  a.open = true;
  return DV_OK;
}

void dv_reset(void) {
  if (Refused("dv_reset")) return;
  // Keeps the registrations: rebuilding them would mean calling _INIT again.
  auto regs = host::Registrations();
  auto names = host::ParserList();
  host::Reset();
  for (const auto& r : regs) RegisterFunction(r.prototype.c_str());
  for (const auto& n : names) AddErrorInfoName(n.c_str());
  A().output = 0;
  A().result = 0;
  A().tool.clear();
  A().defer_structure = false;
  host::EndFormatSteps();
  A().notes.clear();
  A().short_reads.clear();
  CiCuts().clear();
  A().directories.clear();
  A().build_dir.reset();
  A().looked_up.clear();
}

const char* dv_last_error(void) { return last_error.c_str(); }

const char* dv_version(void) { return DOVIRIVA_VERSION; }

int dv_parser_count(void) { return static_cast<int>(A().bases.size()); }

const char* dv_parser_name(int index) {
  auto& b = A().bases;
  return index >= 0 && index < static_cast<int>(b.size()) ? b[index].c_str() : nullptr;
}

const char* dv_parser_function(int index) {
  auto& f = A().functions;
  return index >= 0 && index < static_cast<int>(f.size()) ? f[index].c_str() : nullptr;
}

const char* dv_parser_export(int index) {
  auto& e = A().exports;
  return index >= 0 && index < static_cast<int>(e.size()) ? e[index].c_str() : nullptr;
}

char dv_parser_set(int index) {
  const char* base = dv_parser_name(index);
  const host::ParserDescriptor* d = base ? host::FindParserDescriptor(base) : nullptr;
  return d ? d->set : '?';
}

}  // extern "C"

namespace {
// The base name of the parser `name` names, or null. Every look-up by name
// takes the same order, letter case ignored: a parser's base, registered or
// exported name; a format's name; a parser's alias (its descriptor's); a
// format's alias. Null here sends the caller on to the formats.
const char* ParserBase(const char* name) {
  if (!name) return nullptr;
  std::string n = name;
  for (const std::string& base : A().bases)
    if (EqualNoCase(n, base) || EqualNoCase(n, ParserFunction(base.c_str()))) return base.c_str();
  if (host::FormatWithName(name)) return nullptr;
  for (const std::string& base : A().bases)
    if (const host::ParserDescriptor* d = host::FindParserDescriptor(base))
      for (std::string_view alias : d->aliases)
        if (EqualNoCase(n, std::string(alias))) return base.c_str();
  return nullptr;
}
}  // namespace

namespace host {
int ApiFail(int code, std::string why) { return Fail(code, std::move(why)); }
bool ApiRefused(const char* call) { return Refused(call); }
}  // namespace host

extern "C" {

const char* dv_find_parser(const char* name) {
  if (!name) return nullptr;
  if (const char* base = ParserBase(name)) return base;
  if (const char* format = host::FormatNamed(name)) return format;
  NoParser(name);
  return nullptr;
}

}  // extern "C"

namespace host {

std::string DecodeWithPrefix(std::string bytes, const std::string& prefix) {
  return DecodeForWalk(std::move(bytes), nullptr, prefix);
}

bool PrefixCompiles(const std::string& pattern, std::string* why) {
  std::string empty, reason;
  if (pattern.empty() || host::StripLinePrefix(empty, pattern, &reason)) return true;
  *why = PrefixError(pattern, reason);
  return false;
}

}  // namespace host

namespace {
// `prefix`: the strip prefix of this load (null: the one dv_set_strip_prefix
// set). With DV_CUT_CI and no prefix, a CI system's timestamp that nearly
// every line of the log's sample carries.
dv_buffer MakeBuffer(const char* name, std::string text, int flags, const char* prefix = nullptr) {
  host::DecodeNotes notes;
  std::string cut = prefix ? prefix : A().strip_prefix;
  CiCut ci;
  if ((flags & DV_DECODE) && (flags & DV_CUT_CI) && cut.empty()) {
    const host::LinePrefixes prefixes =
        host::ScanPrefixes(DecodeForWalk(host::detect::SampleOfText(text).text, nullptr, ""));
    if (host::CutCiPrefix(prefixes)) {
      cut = prefixes.ci_pattern;
      ci = {prefixes.ci, prefixes.ci_lines, prefixes.lines};
    }
  }
  if (flags & DV_DECODE) text = DecodeForWalk(std::move(text), &notes, cut);
  dv_buffer b = host::CreateBuffer(name ? name : "", std::move(text), (flags & DV_SYSTEM) != 0);
  if (notes.nuls) A().notes[b] = notes;
  if (!ci.ci.empty()) CiCuts()[b] = ci;
  return b;
}

bool CheckPrefix(const char* prefix) {
  std::string why;
  if (prefix && !host::PrefixCompiles(prefix, &why)) {
    Fail(DV_E_INPUT, why);
    return false;
  }
  return true;
}
}  // namespace

extern "C" {

dv_buffer dv_buffer_from_text(const char* name, const char* text, size_t length, int flags) {
  if (Refused("dv_buffer_from_text")) return 0;
  return MakeBuffer(name, std::string(text ? text : "", text ? length : 0), flags);
}

dv_buffer dv_buffer_from_file(const char* name, const char* path, int flags) {
  if (Refused("dv_buffer_from_file")) return 0;
  std::string text, error, short_read;
  if (!path || !host::LoadFile(path, &text, &error, &short_read)) {
    Fail(DV_E_INPUT, path ? error : "no file given");
    return 0;
  }
  dv_buffer b = MakeBuffer(name ? name : path, std::move(text), flags);
  if (!short_read.empty()) A().short_reads[b] = std::move(short_read);
  return b;
}

dv_buffer dv_buffer_from_text_cut(const char* name, const char* text, size_t length, int flags,
                                  const char* strip_prefix) {
  if (Refused("dv_buffer_from_text_cut") || !CheckPrefix(strip_prefix)) return 0;
  return MakeBuffer(name, std::string(text ? text : "", text ? length : 0), flags, strip_prefix);
}

dv_buffer dv_buffer_from_file_cut(const char* name, const char* path, int flags, const char* strip_prefix) {
  if (Refused("dv_buffer_from_file_cut") || !CheckPrefix(strip_prefix)) return 0;
  std::string text, error, short_read;
  if (!path || !host::LoadFile(path, &text, &error, &short_read)) {
    Fail(DV_E_INPUT, path ? error : "no file given");
    return 0;
  }
  dv_buffer b = MakeBuffer(name ? name : path, std::move(text), flags, strip_prefix);
  // Past the read bound or cut while read: the walk says so at its end.
  if (b && !short_read.empty()) A().short_reads[b] = std::move(short_read);
  return b;
}

const char* dv_buffer_ci_cut(dv_buffer buffer, int* lines_cut, int* lines) {
  auto it = CiCuts().find(buffer);
  const bool found = it != CiCuts().end() && host::BufferText(buffer);
  if (lines_cut) *lines_cut = found ? it->second.lines_cut : 0;
  if (lines) *lines = found ? it->second.lines : 0;
  return found ? it->second.ci.c_str() : nullptr;
}

int dv_check_prefix(const char* pattern) { return CheckPrefix(pattern) ? DV_OK : DV_E_INPUT; }

const char* dv_timestamp_pattern(const char* text, size_t length, int* timestamped, int* lines) {
  const host::LinePrefixes p = host::ScanPrefixes(std::string_view(text ? text : "", text ? length : 0));
  if (timestamped) *timestamped = p.timestamped;
  if (lines) *lines = p.lines;
  A().timestamp_pattern = host::HintPattern(p);
  return A().timestamp_pattern.empty() ? nullptr : A().timestamp_pattern.c_str();
}

const char* dv_buffer_text(dv_buffer buffer, size_t* length) {
  const std::string* text = host::BufferText(buffer);
  if (length) *length = text ? text->size() : 0;
  return text ? text->c_str() : nullptr;
}

size_t dv_buffer_nuls(dv_buffer buffer, size_t* first_line) {
  auto it = A().notes.find(buffer);
  if (first_line) *first_line = it == A().notes.end() ? 0 : it->second.first_nul_line;
  return it == A().notes.end() ? 0 : it->second.nuls;
}

int dv_set_strip_prefix(const char* pattern) {
  if (Refused("dv_set_strip_prefix")) return DV_E_BUSY;
  std::string p = pattern ? pattern : "";
  std::string why;
  if (!host::PrefixCompiles(p, &why)) return Fail(DV_E_INPUT, why);
  A().strip_prefix = std::move(p);
  return DV_OK;
}

const char* dv_decode(const char* bytes, size_t length, size_t* decoded_length) {
  A().decoded = DecodeForWalk(std::string(bytes ? bytes : "", bytes ? length : 0), nullptr);
  if (decoded_length) *decoded_length = A().decoded.size();
  return A().decoded.c_str();
}

namespace {

// make's directories over a buffer, worked out at the first question; null
// for an unknown buffer.
const host::MakeDirectories* DirectoriesOf(dv_buffer output) {
  auto it = A().directories.find(output);
  if (it == A().directories.end()) {
    const std::string* text = host::BufferText(output);
    if (!text) return nullptr;
    it = A().directories.emplace(output, host::MakeDirectories(*text)).first;
  }
  return &it->second;
}

// Whether `dir` holds `file`: asked once per walk, of the host's check when
// it gave one, else of the file system (looked up, never opened).
bool Holds(const std::string& dir, const std::string& file) {
  Api& a = A();
  std::string key = dir;
  key += '\0';
  key += file;
  auto [it, fresh] = a.looked_up.emplace(std::move(key), false);
  if (fresh) {
    if (a.file_check) {
      it->second = a.file_check(dir.c_str(), file.c_str(), a.file_check_user) != 0;
    } else {
      std::string path = dir + "/" + file;
      for (char& ch : path)
        if (ch == '\\') ch = '/';
      struct stat st;
      it->second = ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
    }
  }
  return it->second;
}

}  // namespace

}  // extern "C"

namespace host {

const MakeDirectories* MakeDirectoriesOf(dv_buffer output) { return DirectoriesOf(output); }

const char* RecordDirectory(const MakeDirectories* dirs, int32_t line, const char* file) {
  const std::string name = file ? file : "";
  const std::string* dir =
      dirs ? dirs->Choose(line, name, [&](const std::string& d) { return Holds(d, name); }) : nullptr;
  if (dir) return dir->c_str();
  return A().build_dir ? A().build_dir->c_str() : nullptr;
}

}  // namespace host

extern "C" {

const char* dv_directory_at(dv_buffer output, int32_t output_line) {
  const host::MakeDirectories* dirs = DirectoriesOf(output);
  if (!dirs) return nullptr;
  const std::string& dir = dirs->At(output_line);
  return dir.empty() ? nullptr : dir.c_str();
}

const char* dv_directory_stack_at(dv_buffer output, int32_t output_line, int32_t index) {
  const host::MakeDirectories* dirs = DirectoriesOf(output);
  if (!dirs || index < 0) return nullptr;
  const std::string* dir = dirs->StackEntry(output_line, index);
  return dir ? dir->c_str() : nullptr;
}

int dv_link_source(dv_buffer output, dv_buffer source) {
  if (Refused("dv_link_source")) return DV_E_BUSY;
  if (!host::BufferText(output) || !host::BufferText(source)) return Fail(DV_E_UNKNOWN, "no such buffer");
  host::LinkSource(output, source);
  return DV_OK;
}

int dv_set_other(dv_buffer other) {
  if (Refused("dv_set_other")) return DV_E_BUSY;
  if (!host::BufferText(other)) return Fail(DV_E_UNKNOWN, "no such buffer");
  host::SetOtherBuffer(other);
  return DV_OK;
}

void dv_set_current_dir(const char* dir) {
  if (dir) host::SetHostCurrentDir(dir);
}

void dv_set_build_dir(const char* dir) {
  if (!dir) return;
  host::SetExecDir(dir);
  A().build_dir = dir;
}

void dv_set_file_check(dv_file_check check, void* user) {
  A().file_check = check;
  A().file_check_user = user;
  A().looked_up.clear();
}

}  // extern "C"

namespace {
// The registrations that are not parsers, in order. Parser names are
// compared in upper case, through one set rather than every registration
// against every parser.
const std::vector<const host::Registration*>& Settings() {
  // Worked out again only when the registrations or the parsers have
  // changed since (the library's _INIT registers them once).
  static uint64_t known_generation = UINT64_MAX;
  static size_t known_parsers = 0;
  static std::vector<const host::Registration*> out;
  const std::vector<host::Registration>& registered = host::Registrations();
  const uint64_t generation = host::RegistrationsGeneration();
  if (generation == known_generation && A().exports.size() == known_parsers) return out;
  std::unordered_set<std::string> parsers;
  for (const std::string& function : A().exports) parsers.insert(function);
  out.clear();
  for (const host::Registration& r : registered)
    if (!parsers.count(ExportName(r.name))) out.push_back(&r);
  known_generation = generation;
  known_parsers = A().exports.size();
  return out;
}

// A number for a BOOL or int argument travels as 16 bits: a value outside
// them would arrive cut (2147483648 as 0), so it is refused. Text that is no
// number at all is left to the call, which names it.
bool FitsArgument(const host::Registration& r, const char* value) {
  if (r.arg_type != "BOOL" && r.arg_type != "int") return true;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(value, &end, 0);
  if (end == value || *end) return true;
  return errno != ERANGE && v >= INT16_MIN && v <= INT16_MAX;
}
}  // namespace

extern "C" {

int dv_setting_count(void) { return static_cast<int>(Settings().size()); }

const char* dv_setting_name(int index) {
  const auto& settings = Settings();
  return index >= 0 && index < static_cast<int>(settings.size()) ? settings[index]->name.c_str() : nullptr;
}

int dv_parser_available(const char* name) {
  const char* base = ParserBase(name);
  if (!base) return host::FormatNamed(name) ? 1 : 0;
  return host::LookupExport(ExportName(ParserFunction(base))) ? 1 : 0;
}

int dv_set(const char* setting, const char* value) {
  if (Refused("dv_set")) return DV_E_BUSY;
  const host::Registration* found = nullptr;
  for (const host::Registration* r : Settings())
    if (setting && EqualNoCase(r->name, setting)) found = r;
  if (!found) return Fail(DV_E_UNKNOWN, std::string("no setting named '") + (setting ? setting : "") + "'");
  setting = found->name.c_str();
  if (value && !FitsArgument(*found, value))
    return Fail(DV_E_INPUT, "'" + found->name + "' takes a 16-bit number (-32768 to 32767), not '" + value + "'");
  intptr_t result = 0;
  std::string error;
  std::vector<std::string> args;
  if (value) args.emplace_back(value);
  if (!host::Call(setting, args, &result, &error)) return Fail(DV_E_INPUT, error);
  return DV_OK;
}

int dv_begin(dv_buffer output) {
  Walking walking;
  if (!walking.held()) return Busy("dv_begin");
  return Begin(output);
}

}  // extern "C"

namespace {
int Begin(dv_buffer output) {
  if (!host::BufferText(output)) return Fail(DV_E_UNKNOWN, "no such buffer");
  A().output = output;
  A().result = 0;
  // A parser's fields keep their values from one call to the next, not
  // from one walk to the next: the last message of another log is not this
  // log's.
  host::ClearRecord();
  A().looked_up.clear();  // files may have come or gone since the last walk
  // Nor does it see what a parser kept from the last walk (a line half
  // reported, a listing's include directories).
  host::ResetLibraryState();
  host::EndFormatSteps();
  host::BeginWalk();
  host::SetOutputContext(output);
  SetCurrentBuffer(output);
  SetOffset(0);
  return DV_OK;
}
}  // namespace

namespace {
// One call of the parser `base` on the output; the host makes the output
// current first.
int CallParser(const char* base, int* result) {
  if (!A().output) return Fail(DV_E_INPUT, "no walk begun");
  SetCurrentBuffer(A().output);
  intptr_t r = 0;
  std::string error;
  // The function's name is made once for the parser a walk calls again and again.
  static std::string called_base, function;
  if (called_base != base) {
    function = ParserFunction(base);
    called_base = base;
  }
  if (!host::Call(function, {}, &r, &error)) return Fail(DV_E_LIBRARY, error);
  A().tool = base;
  A().result = static_cast<int>(r);
  if (result) *result = static_cast<int>(r);
  return DV_OK;
}
// DV_E_LIMIT when the parsers saw only a part of the output (the rest lies
// past the editor's 32-bit bound), else DV_OK: asked once a parser's walk
// finds nothing more.
int CheckWhole(dv_buffer output) {
  if (auto it = A().short_reads.find(output); it != A().short_reads.end()) return Fail(DV_E_LIMIT, it->second);
  size_t head = 0;
  int32_t lines = 0;
  const std::string* text = host::BufferText(output);
  if (!text || !host::ParserView(output, &head, &lines) || head == text->size()) return DV_OK;
  return Fail(DV_E_LIMIT, "the output is " + std::to_string(text->size()) +
                              " bytes; the parsers read at most " + std::to_string(host::internal::ParserTextMax()) +
                              ": walked its first " + std::to_string(lines) + " lines (" + std::to_string(head) +
                              " bytes), the " + std::to_string(text->size() - head) +
                              " bytes after them not (split the log, or walk it with a data format)");
}
}  // namespace

extern "C" {

int dv_next(const char* parser, int* result) {
  Walking walking;
  if (!walking.held()) return Busy("dv_next");
  const char* base = ParserBase(parser);
  if (!base && host::FormatNamed(parser)) {
    if (!A().output) return Fail(DV_E_INPUT, "no walk begun");
    return host::NextFormatMessage(parser, A().output, result);
  }
  if (!base) return NoParser(parser);
  host::EndFormatSteps();
  int found = 0;
  int rc = CallParser(base, &found);
  if (rc == DV_OK && result) *result = found;
  if (rc != DV_OK || found == 0) host::EndWalk();
  if (rc == DV_OK && found == 0) return CheckWhole(A().output);
  return rc;
}

void dv_current(dv_record* record) {
  if (!record || host::CurrentFormatMessage(record)) return;
  Api& a = A();
  const host::Record& r = host::CurrentRecord();
  record->result = a.result;
  record->file = r.has_file ? r.file.c_str() : nullptr;
  record->line = r.line;
  record->column = r.column;
  record->message = r.has_message ? r.message.c_str() : nullptr;
  BufferHandle previous = SetCurrentBuffer(a.output);
  record->output_line = GetLine();
  const int32_t offset = GetOffset();
  SetCurrentBuffer(previous);
  record->tool = a.tool.empty() ? nullptr : a.tool.c_str();
  record->directory = host::RecordDirectory(DirectoriesOf(a.output), record->output_line, record->file);
  if (a.defer_structure) {
    record->level = record->code = record->text = nullptr;
    return;
  }
  host::Structure(a.tool, a.result, record->message, host::LineAtOffset(a.output, offset), &a.structured);
  record->level = a.structured.level;
  record->code = a.structured.code ? a.structured.code->c_str() : nullptr;
  record->text = a.structured.text.c_str();
}

void dv_set_bounds(size_t log_bytes, size_t parser_bytes) {
  host::internal::SetLogByteMax(log_bytes);
  host::internal::SetParserTextMax(std::min<size_t>(parser_bytes, INT32_MAX));
}

size_t dv_log_bound(void) { return host::internal::LogByteMax(); }

void dv_defer_structure(int on) { A().defer_structure = on != 0; }

const char* dv_line_text(dv_buffer buffer, int32_t line, size_t* length) {
  std::string_view at = host::LineText(buffer, line);
  if (length) *length = at.size();
  return at.data();
}

struct dv_structured {
  host::Structured out;
};

dv_structured* dv_structured_new(void) { return new (std::nothrow) dv_structured; }

void dv_structured_free(dv_structured* s) { delete s; }

void dv_structure(dv_structured* s, const char* tool, int result, const char* message, const char* line,
                  size_t line_length, const char** level, const char** code, const char** text) {
  if (!s) return;
  host::Structure(tool ? tool : "", result, message, std::string_view(line ? line : "", line ? line_length : 0),
                  &s->out);
  if (level) *level = s->out.level;
  if (code) *code = s->out.code ? s->out.code->c_str() : nullptr;
  if (text) *text = s->out.text.c_str();
}

int dv_walk(const char* parser, dv_buffer output, dv_callback callback, void* user) {
  Walking walking;
  if (!walking.held()) return Busy("dv_walk");
  return host::ApiWalk(parser, output, callback, user);
}

}  // extern "C"

namespace host {

int ApiBegin(dv_buffer output) { return Begin(output); }

int ApiWalk(const char* parser, dv_buffer output, dv_callback callback, void* user) {
  int rc = Begin(output);
  if (rc != DV_OK) return rc;
  struct EndOfWalk {
    ~EndOfWalk() {
      host::internal::AllowSearchAhead(false);
      host::EndWalk();
    }
  } end_of_walk;
  host::internal::AllowSearchAhead(true);
  const char* base = ParserBase(parser);
  if (!base && host::FormatNamed(parser)) {
    rc = host::WalkFormat(parser, output, callback, user);
    return rc == DV_OK && A().short_reads.count(output) ? Fail(DV_E_LIMIT, A().short_reads[output]) : rc;
  }
  if (!base) return NoParser(parser);
  // Guards: the same report at the same cursor this many times in a row, or
  // more reports than the output has bytes (a cursor going back and forth),
  // mean that the parser makes no progress.
  constexpr int kRepeats = 3;
  const int64_t max_calls = 2 * static_cast<int64_t>(host::BufferText(output)->size()) + 1000;
  int repeats = 0;
  bool have_previous = false;
  int32_t previous_offset = 0;
  int previous_result = 0;
  host::Record previous;
  for (int64_t calls = 1;; ++calls) {
    int result = 0;
    rc = CallParser(base, &result);
    if (rc != DV_OK) return rc;
    if (result == 0) return CheckWhole(output);
    SetCurrentBuffer(output);
    int32_t offset = GetOffset();
    const host::Record& r = host::CurrentRecord();
    bool same = have_previous && offset == previous_offset && result == previous_result &&
                r.has_file == previous.has_file && r.file == previous.file && r.line == previous.line &&
                r.column == previous.column && r.has_message == previous.has_message && r.message == previous.message;
    repeats = same ? repeats + 1 : 0;
    if (repeats >= kRepeats)
      return Fail(DV_E_STALLED, "the " + std::string(base) + " parser makes no progress at output line " +
                                    std::to_string(GetLine()) + " (same message " + std::to_string(kRepeats + 1) +
                                    " times in a row); walk stopped");
    have_previous = true;
    previous_offset = offset;
    previous_result = result;
    previous = r;
    dv_record rec;
    dv_current(&rec);
    if (callback && callback(&rec, user)) return DV_OK;
    if (calls >= max_calls)
      return Fail(DV_E_STALLED, "the " + std::string(base) + " parser reported " + std::to_string(calls) +
                                    " messages, more than the output can hold; walk stopped");
  }
}

}  // namespace host

