// The C API for hosts (host/doviriva.h), over the host layer.
#include "host/doviriva.h"

#include <dlfcn.h>
#include <strings.h>

#include <cctype>

#include <string>
#include <unordered_map>
#include <vector>

#include "host/decode.h"
#include "host/host.h"

namespace {

struct Api {
  bool open = false;
  std::vector<std::string> bases;  // in registration order
  std::string error;
  BufferHandle output = 0;
  std::unordered_map<dv_buffer, host::DecodeNotes> notes;  // of decoded buffers
};

Api& A() {
  static Api api;
  return api;
}

int Fail(int code, std::string why) {
  A().error = std::move(why);
  return code;
}

// Table sizes of the four parser sets, in registration order.
constexpr int kSetSizes[4] = {37, 32, 43, 11};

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
    if (fn.size() > 10 && fn[0] == '_' && fn.compare(fn.size() - 9, 9, "ErrorInfo") == 0)
      a.bases.push_back(fn.substr(1, fn.size() - 10));
  }
  a.open = true;
  return DV_OK;
}

void dv_reset(void) {
  // Keeps the registrations: rebuilding them would mean calling _INIT again.
  auto regs = host::Registrations();
  auto names = host::ParserList();
  host::Reset();
  for (const auto& r : regs) RegisterFunction(r.prototype.c_str());
  for (const auto& n : names) AddErrorInfoName(n.c_str());
  A().output = 0;
  A().notes.clear();
}

const char* dv_last_error(void) { return A().error.c_str(); }

int dv_parser_count(void) { return static_cast<int>(A().bases.size()); }

const char* dv_parser_name(int index) {
  auto& b = A().bases;
  return index >= 0 && index < static_cast<int>(b.size()) ? b[index].c_str() : nullptr;
}

char dv_parser_set(int index) {
  int start = 0;
  for (int s = 0; s < 4; ++s) {
    if (index >= start && index < start + kSetSizes[s]) return static_cast<char>('A' + s);
    start += kSetSizes[s];
  }
  return '?';
}

const char* dv_find_parser(const char* name) {
  if (!name) return nullptr;
  std::string n = name;
  for (const std::string& base : A().bases)
    if (EqualNoCase(n, base) || EqualNoCase(n, ParserFunction(base.c_str()))) return base.c_str();
  return nullptr;
}

}  // extern "C"

namespace {
dv_buffer MakeBuffer(const char* name, std::string text, int flags) {
  host::DecodeNotes notes;
  if (flags & DV_DECODE) text = host::DecodeLog(std::move(text), &notes);
  dv_buffer b = host::CreateBuffer(name ? name : "", std::move(text), (flags & DV_SYSTEM) != 0);
  if (notes.nuls) A().notes[b] = notes;
  return b;
}
}  // namespace

extern "C" {

dv_buffer dv_buffer_from_text(const char* name, const char* text, size_t length, int flags) {
  return MakeBuffer(name, std::string(text ? text : "", text ? length : 0), flags);
}

dv_buffer dv_buffer_from_file(const char* name, const char* path, int flags) {
  std::string text, error;
  if (!path || !host::LoadFile(path, &text, &error)) {
    Fail(DV_E_INPUT, path ? error : "no file given");
    return 0;
  }
  return MakeBuffer(name ? name : path, std::move(text), flags);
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

int dv_link_source(dv_buffer output, dv_buffer source) {
  if (!host::BufferText(output) || !host::BufferText(source)) return Fail(DV_E_UNKNOWN, "no such buffer");
  host::LinkSource(output, source);
  return DV_OK;
}

int dv_set_other(dv_buffer other) {
  if (!host::BufferText(other)) return Fail(DV_E_UNKNOWN, "no such buffer");
  host::SetOtherBuffer(other);
  return DV_OK;
}

void dv_set_current_dir(const char* dir) {
  if (dir) host::SetHostCurrentDir(dir);
}

void dv_set_build_dir(const char* dir) {
  if (dir) host::SetExecDir(dir);
}

}  // extern "C"

namespace {
std::vector<const host::Registration*> Settings() {
  std::vector<const host::Registration*> out;
  for (const host::Registration& r : host::Registrations()) {
    bool parser = false;
    for (const std::string& base : A().bases) parser = parser || EqualNoCase(r.name, ParserFunction(base.c_str()));
    if (!parser) out.push_back(&r);
  }
  return out;
}
}  // namespace

extern "C" {

int dv_setting_count(void) { return static_cast<int>(Settings().size()); }

const char* dv_setting_name(int index) {
  auto settings = Settings();
  return index >= 0 && index < static_cast<int>(settings.size()) ? settings[index]->name.c_str() : nullptr;
}

int dv_parser_available(const char* name) {
  const char* base = dv_find_parser(name);
  if (!base) return 0;
  std::string exported = ParserFunction(base);
  for (char& c : exported) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return host::LookupExport(exported) ? 1 : 0;
}

int dv_set(const char* setting, const char* value) {
  const host::Registration* found = nullptr;
  for (const host::Registration* r : Settings())
    if (setting && EqualNoCase(r->name, setting)) found = r;
  if (!found) return Fail(DV_E_UNKNOWN, std::string("no setting named '") + (setting ? setting : "") + "'");
  setting = found->name.c_str();
  intptr_t result = 0;
  std::string error;
  std::vector<std::string> args;
  if (value) args.emplace_back(value);
  if (!host::Call(setting, args, &result, &error)) return Fail(DV_E_INPUT, error);
  return DV_OK;
}

int dv_begin(dv_buffer output) {
  if (!host::BufferText(output)) return Fail(DV_E_UNKNOWN, "no such buffer");
  A().output = output;
  host::BeginWalk();
  host::SetOutputContext(output);
  SetCurrentBuffer(output);
  SetOffset(0);
  return DV_OK;
}

}  // extern "C"

namespace {
// One parser call on the output; the host makes the output current first.
int CallParser(const std::string& function, int* result) {
  if (!A().output) return Fail(DV_E_INPUT, "no walk begun");
  SetCurrentBuffer(A().output);
  intptr_t r = 0;
  std::string error;
  if (!host::Call(function, {}, &r, &error)) return Fail(DV_E_LIBRARY, error);
  if (result) *result = static_cast<int>(r);
  return DV_OK;
}
}  // namespace

extern "C" {

int dv_next(const char* parser, int* result) {
  const char* base = dv_find_parser(parser);
  if (!base) return Fail(DV_E_UNKNOWN, std::string("no parser named '") + (parser ? parser : "") + "'");
  int found = 0;
  int rc = CallParser(ParserFunction(base), &found);
  if (rc == DV_OK && result) *result = found;
  if (rc != DV_OK || found == 0) host::EndWalk();
  return rc;
}

void dv_current(dv_record* record) {
  if (!record) return;
  const host::Record& r = host::CurrentRecord();
  record->result = 0;
  record->file = r.has_file ? r.file.c_str() : nullptr;
  record->line = r.line;
  record->column = r.column;
  record->message = r.has_message ? r.message.c_str() : nullptr;
  BufferHandle previous = SetCurrentBuffer(A().output);
  record->output_line = GetLine();
  SetCurrentBuffer(previous);
}

int dv_walk(const char* parser, dv_buffer output, dv_callback callback, void* user) {
  int rc = dv_begin(output);
  if (rc != DV_OK) return rc;
  struct EndOfWalk {
    ~EndOfWalk() { host::EndWalk(); }
  } end_of_walk;
  const char* base = dv_find_parser(parser);
  if (!base) return Fail(DV_E_UNKNOWN, std::string("no parser named '") + (parser ? parser : "") + "'");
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
  const std::string function = ParserFunction(base);
  for (int64_t calls = 1;; ++calls) {
    int result = 0;
    rc = CallParser(function, &result);
    if (rc != DV_OK) return rc;
    if (result == 0) return DV_OK;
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
    rec.result = result;
    if (callback && callback(&rec, user)) return DV_OK;
    if (calls >= max_calls)
      return Fail(DV_E_STALLED, "the " + std::string(base) + " parser reported " + std::to_string(calls) +
                                    " messages, more than the output can hold; walk stopped");
  }
}

}  // extern "C"
