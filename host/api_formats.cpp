// The data formats of the C API: the catalog (the shipped formats, then the
// directories a host adds), and walks of an output buffer with a format.
#include <dlfcn.h>
#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/engine/format.h"
#include "host/api_formats.h"
#include "host/doviriva.h"

// Where the shipped formats are: relative to the host library's directory
// for an installed package, else in the source tree of the build.
#ifndef DOVIRIVA_FORMATS_FROM_LIBRARY
#define DOVIRIVA_FORMATS_FROM_LIBRARY "../share/doviriva/formats"
#endif
#ifndef DOVIRIVA_FORMATS_SOURCE
#define DOVIRIVA_FORMATS_SOURCE ""
#endif

namespace {

struct Steps {
  std::optional<formats::Format> format;  // the format walked step by step
  dv_buffer output = 0;
  std::unique_ptr<formats::Walker> walker;
  bool current = false;  // the last step was this walk's
  bool ended = false;    // it has no further message
  formats::Message message;
};

struct State {
  bool loaded = false;
  formats::Catalog catalog;
  std::vector<std::string> notes;
  Steps steps;
  // The strings of the record handed out last.
  std::string file, message;
};

State& S() {
  static State state;
  return state;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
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
    if (!dir.empty())
      for (const formats::Error& e : s.catalog.AddDirectory(dir, &s.notes))
        s.notes.push_back("shipped format refused: " + e.ToString());
    NoteParserNames(s.catalog.formats(), &s.notes);
  }
  return s.catalog;
}

const formats::Format* At(int index) {
  const auto& all = Catalog().formats();
  return index >= 0 && index < static_cast<int>(all.size()) ? &all[index] : nullptr;
}

bool Absolute(const std::string& file) {
  return file[0] == '/' || file[0] == '\\' ||
         (file.size() >= 2 && file[1] == ':' && ((file[0] >= 'a' && file[0] <= 'z') || (file[0] >= 'A' && file[0] <= 'Z')));
}

// The record of one message; its strings live in the state until the next.
void Fill(const formats::Format& format, const formats::Message& m, dv_record* r) {
  State& s = S();
  s.file = m.file;
  if (!s.file.empty() && !m.directory.empty() && !Absolute(s.file))
    s.file = m.directory + (m.directory.back() == '/' ? "" : "/") + s.file;
  s.message.assign(m.raw);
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
}

std::string_view TextOf(dv_buffer output) {
  size_t length = 0;
  const char* text = dv_buffer_text(output, &length);
  return text ? std::string_view(text, length) : std::string_view();
}

}  // namespace

namespace host {

const char* FormatNamed(const char* name) {
  const formats::Format* f = name ? Catalog().Find(name) : nullptr;
  return f ? f->name().c_str() : nullptr;
}

int WalkFormat(const char* name, dv_buffer output, dv_callback callback, void* user) {
  const formats::Format* found = Catalog().Find(name);
  if (!found) return ApiFail(DV_E_UNKNOWN, std::string("no parser named '") + name + "'");
  const formats::Format format = *found;  // a callback that adds formats cannot take it away
  formats::Walker walker(format, TextOf(output));
  formats::Message m;
  while (walker.Next(&m)) {
    dv_record record;
    Fill(format, m, &record);
    if (callback && callback(&record, user)) break;
  }
  return DV_OK;
}

int NextFormatMessage(const char* name, dv_buffer output, int* result) {
  const formats::Format* found = Catalog().Find(name);
  if (!found) return ApiFail(DV_E_UNKNOWN, std::string("no parser named '") + name + "'");
  Steps& st = S().steps;
  if (!st.walker || st.output != output || !st.format || st.format->name() != found->name()) {
    st.walker.reset();  // it points into the format held before
    st.format = *found;
    st.output = output;
    st.walker = std::make_unique<formats::Walker>(*st.format, TextOf(output));
    st.ended = false;
  }
  st.ended = st.ended || !st.walker->Next(&st.message);
  st.current = true;
  if (result) *result = st.ended ? 0 : formats::ResultOf(st.message.level);
  return DV_OK;
}

bool CurrentFormatMessage(dv_record* record) {
  Steps& st = S().steps;
  if (!st.current) return false;
  if (st.ended) {
    *record = dv_record{};
    record->text = "";
    record->tool = st.format->name().c_str();
  } else {
    Fill(*st.format, st.message, record);
  }
  return true;
}

void EndFormatSteps() {
  Steps& st = S().steps;
  st.walker.reset();
  st.format.reset();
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

int dv_add_formats(const char* dir) {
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

const char* dv_format_note(int index) {
  Catalog();  // the shipped formats' notes come first
  const auto& notes = S().notes;
  return index >= 0 && index < static_cast<int>(notes.size()) ? notes[index].c_str() : nullptr;
}

}  // extern "C"
