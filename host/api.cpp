// The C API for hosts (host/doviriva.h), over the host layer.
#include "host/doviriva.h"

#include <dlfcn.h>
#include <strings.h>

#include <string>
#include <vector>

#include "host/decode.h"
#include "host/host.h"

namespace {

struct Api {
  bool open = false;
  std::vector<std::string> bases;  // in registration order
  std::string error;
  BufferHandle output = 0;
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
  if (!host::LoadLibrary(path, &error)) return Fail(DV_E_LIBRARY, "cannot load " + path + ": " + error);
  auto init = reinterpret_cast<void (*)()>(host::LookupExport("_INIT"));
  if (!init) return Fail(DV_E_LIBRARY, path + " has no _INIT");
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

dv_buffer dv_buffer_from_text(const char* name, const char* text, size_t length) {
  bool first = host::Buffers().empty();
  return host::CreateBuffer(name ? name : "", std::string(text ? text : "", text ? length : 0), first);
}

dv_buffer dv_buffer_from_file(const char* name, const char* path) {
  std::string text, error;
  if (!path || !host::LoadFile(path, &text, &error)) {
    Fail(DV_E_INPUT, path ? error : "no file given");
    return 0;
  }
  bool first = host::Buffers().empty();
  return host::CreateBuffer(name ? name : path, host::DecodeLog(std::move(text)), first);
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

int dv_set(const char* setting, const char* value) {
  if (!setting || !host::FindRegistration(setting))
    return Fail(DV_E_UNKNOWN, std::string("no setting named '") + (setting ? setting : "") + "'");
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
  host::SetOutputContext(output);
  SetCurrentBuffer(output);
  SetOffset(0);
  return DV_OK;
}

int dv_next(const char* parser, int* result) {
  const char* base = dv_find_parser(parser);
  if (!base) return Fail(DV_E_UNKNOWN, std::string("no parser named '") + (parser ? parser : "") + "'");
  if (!A().output) return Fail(DV_E_INPUT, "no walk begun");
  SetCurrentBuffer(A().output);  // the host makes the output current for every call
  intptr_t r = 0;
  std::string error;
  if (!host::Call(ParserFunction(base), {}, &r, &error)) return Fail(DV_E_LIBRARY, error);
  if (result) *result = static_cast<int>(r);
  return DV_OK;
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
  // The guard: the same record at the same place this many times in a row
  // means the parser makes no progress.
  constexpr int kRepeats = 3;
  int repeats = 0;
  int32_t last_offset = -1;
  host::Record last;
  for (;;) {
    int result = 0;
    rc = dv_next(parser, &result);
    if (rc != DV_OK) return rc;
    if (result == 0) return DV_OK;
    SetCurrentBuffer(output);
    int32_t offset = GetOffset();
    const host::Record& r = host::CurrentRecord();
    bool same = offset == last_offset && r.has_file == last.has_file && r.file == last.file && r.line == last.line &&
                r.column == last.column && r.has_message == last.has_message && r.message == last.message;
    repeats = same ? repeats + 1 : 0;
    if (repeats >= kRepeats)
      return Fail(DV_E_STALLED, "the " + std::string(dv_find_parser(parser)) + " parser reports the same message at output line " +
                                    std::to_string(GetLine()) + " again and again; walk ended");
    last_offset = offset;
    last = r;
    dv_record rec;
    dv_current(&rec);
    rec.result = result;
    if (callback && callback(&rec, user)) return DV_OK;
  }
}

}  // extern "C"
