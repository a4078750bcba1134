// The function registry: the prototypes the parser library registers at
// start-up ("int _GccErrorInfo", "int SetTabs LPSTR"), found by name with case
// ignored, and calls of them by name with text arguments converted to the
// registered argument type (the walk's parser calls, the command line's
// settings, CallFunction from a parser). Each registration's export is looked
// up in the loaded library once and kept until another library is loaded.
//
// Invariants (asserted in debug builds):
// - one resolved slot per registration;
// - the index maps an upper-case name to the first registration of that name
//   (checked for each name as it is registered, and in full by
//   Registry::CheckInvariants when a library is loaded);
// - each call in progress was passed no argument or one (what ArgCount gives).
#include <dlfcn.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <algorithm>
#include <cstdint>

#include "host/internal.h"

namespace {

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

namespace host::internal {

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

std::vector<void (*)()>& WalkResets() {
  // Never destroyed: a library unloaded at exit withdraws its function after
  // this library's own statics may have gone.
  static auto* resets = new std::vector<void (*)()>;
  return *resets;
}

void Registry::Reset() {
  ++generation;
  registrations.clear();
  index.clear();
  resolved.clear();
  arg_counts.clear();
  last_call_error.clear();
  last_name.clear();
  last_index = SIZE_MAX;
}

void Registry::CheckInvariants() const {
#ifndef NDEBUG
  assert(resolved.size() == registrations.size() && "a registration without its resolved slot");
  for (const auto& [name, i] : index) {
    assert(i < registrations.size() && Upper(registrations[i].name) == name && "the index names another function");
    for (size_t j = 0; j < i; ++j)
      assert(Upper(registrations[j].name) != name && "the index skips an earlier registration");
  }
  for (int16_t n : arg_counts) assert((n == 0 || n == 1) && "a call with more than one argument");
#endif
}

}  // namespace host::internal

using namespace host::internal;

namespace {

bool SameName(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  return a.size() == n && strncasecmp(a.c_str(), b, n) == 0;
}

// Functions the host itself answers.
const char* NativeResult(const std::string& name) {
  if (SameName(name, "ExecQCmndDir")) return TheDirs().exec_dir.c_str();
  return nullptr;
}

size_t FindIndex(const std::string& name) {
  Registry& reg = TheRegistry();
  if (reg.last_index != SIZE_MAX && name == reg.last_name) return reg.last_index;
  auto it = reg.index.find(Upper(name));
  if (it == reg.index.end()) return SIZE_MAX;
  reg.last_name = name;
  reg.last_index = it->second;
  return it->second;
}

struct ArgScope {
  explicit ArgScope(int16_t n) {
    assert((n == 0 || n == 1) && "a call with more than one argument");
    TheRegistry().arg_counts.push_back(n);
  }
  ~ArgScope() { TheRegistry().arg_counts.pop_back(); }
};

bool ParseInt(const std::string& text, long* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text.c_str(), &end, 0);
  if (*end || errno) return false;
  *value = v;
  return true;
}

}  // namespace

extern "C" {

void RegisterFunction(const char* prototype) {
  if (!prototype) return;
  host::Registration r;
  r.prototype = prototype;
  std::vector<std::string> words;
  std::string w;
  for (const char* p = prototype;; ++p) {
    if (*p == ' ' || *p == '\t' || !*p) {
      if (!w.empty()) words.push_back(w);
      w.clear();
      if (!*p) break;
    } else {
      w += *p;
    }
  }
  if (words.size() < 2) return;
  r.result_type = words[0];
  r.name = words[1];
  if (words.size() > 2) r.arg_type = words[2];
  Registry& reg = TheRegistry();
  std::string key = Upper(r.name);
  reg.index.emplace(key, reg.registrations.size());
  reg.registrations.push_back(r);
  ++reg.generation;
  reg.resolved.push_back(nullptr);
  assert(reg.resolved.size() == reg.registrations.size() && "a registration without its resolved slot");
  assert(Upper(reg.registrations[reg.index.at(key)].name) == key && "the index names another function");
}

intptr_t CallFunction(const char* name) {
  intptr_t result = 0;
  std::string error;
  if (!name || !host::Call(name, {}, &result, &error)) return 0;
  return result;
}

void AddWalkReset(void (*reset)(void)) {
  if (reset) host::internal::WalkResets().push_back(reset);
}

void RemoveWalkReset(void (*reset)(void)) {
  auto& resets = host::internal::WalkResets();
  resets.erase(std::remove(resets.begin(), resets.end(), reset), resets.end());
}

int16_t ArgCount(void) {
  const auto& counts = TheRegistry().arg_counts;
  return counts.empty() ? 0 : counts.back();
}

}  // extern "C"

namespace host {

bool LoadLibrary(const std::string& path, std::string* error) {
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    *error = dlerror();
    return false;
  }
  Registry& reg = TheRegistry();
  reg.library = h;
  std::fill(reg.resolved.begin(), reg.resolved.end(), nullptr);  // exports of the new library
  reg.CheckInvariants();
  return true;
}

void ResetLibraryState() {
  for (void (*reset)() : internal::WalkResets()) reset();
}

void* LookupExport(const std::string& upper_name) {
  void* library = TheRegistry().library;
  return dlsym(library ? library : RTLD_DEFAULT, upper_name.c_str());
}

const std::vector<Registration>& Registrations() { return TheRegistry().registrations; }
uint64_t RegistrationsGeneration() { return TheRegistry().generation; }

const Registration* FindRegistration(const std::string& name) {
  size_t i = FindIndex(name);
  return i == SIZE_MAX ? nullptr : &TheRegistry().registrations[i];
}

bool Call(const std::string& name, const std::vector<std::string>& args, intptr_t* result,
          std::string* error) {
  Registry& reg = TheRegistry();
  auto fail = [&](std::string why) {
    reg.last_call_error = why;
    if (error) *error = why;
    *result = 0;
    return false;
  };
  if (const char* native = NativeResult(name)) {
    *result = reinterpret_cast<intptr_t>(native);
    return true;
  }
  size_t index = FindIndex(name);
  if (index == SIZE_MAX) return fail("no function named '" + name + "' is registered");
  const Registration* r = &reg.registrations[index];
  void* fn = reg.resolved[index];
  if (!fn) fn = reg.resolved[index] = LookupExport(Upper(r->name));
  if (!fn) return fail("'" + r->name + "' is registered but the library has no export " + Upper(r->name));
  if (args.size() > 1 || (r->arg_type.empty() && !args.empty()))
    return fail("'" + r->name + "' takes " + (r->arg_type.empty() ? "no argument" : "one argument"));
  ArgScope scope(static_cast<int16_t>(args.size()));
  int16_t value;
  if (r->arg_type.empty()) {
    value = reinterpret_cast<int16_t (*)()>(fn)();
  } else if (r->arg_type == "LPSTR") {
    value = reinterpret_cast<int16_t (*)(const char*)>(fn)(args.empty() ? nullptr : args[0].c_str());
  } else if (r->arg_type == "BOOL" || r->arg_type == "int") {
    long v = 0;
    if (!args.empty() && !ParseInt(args[0], &v))
      return fail("'" + r->name + "' wants a number, not '" + args[0] + "'");
    value = reinterpret_cast<int16_t (*)(int16_t)>(fn)(static_cast<int16_t>(v));
  } else {
    return fail("'" + r->name + "' has an argument type the host cannot pass: " + r->arg_type);
  }
  *result = value;
  return true;
}

const std::string& LastCallError() { return TheRegistry().last_call_error; }

}  // namespace host
