// The function registry, host calls, messages and the system print routine.
#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <algorithm>
#include <cstdint>

#include "host/internal.h"

using namespace host::internal;

namespace {

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool SameName(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  return a.size() == n && strncasecmp(a.c_str(), b, n) == 0;
}

// Functions the host itself answers.
const char* NativeResult(const std::string& name) {
  if (SameName(name, "ExecQCmndDir")) return S().exec_dir.c_str();
  return nullptr;
}

size_t FindIndex(const std::string& name) {
  auto it = S().registration_index.find(Upper(name));
  return it == S().registration_index.end() ? SIZE_MAX : it->second;
}

struct ArgScope {
  explicit ArgScope(int16_t n) { S().arg_counts.push_back(n); }
  ~ArgScope() { S().arg_counts.pop_back(); }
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

namespace host::internal {

std::string SafeFormat(const char* format, va_list args, size_t limit) {
  std::string out;
  if (!format) return out;
  for (const char* f = format; *f && out.size() < limit; ++f) {
    if (*f != '%') {
      out += *f;
      continue;
    }
    const char* spec = f++;
    bool left = false, zero = false;
    for (; *f == '-' || *f == '0'; ++f) (*f == '-' ? left : zero) = true;
    int width = 0;
    for (; std::isdigit(static_cast<unsigned char>(*f)); ++f) width = width * 10 + (*f - '0');
    bool is_long = false;
    if (*f == 'l') is_long = true, ++f;
    else if (*f == 'h') ++f;
    std::string item;
    char buf[64];
    switch (*f) {
      case 's': {
        const char* s = va_arg(args, const char*);
        item = s ? s : "(null)";
        break;
      }
      case 'c': item = static_cast<char>(va_arg(args, int)); break;
      case 'd':
      case 'i': {
        long v = is_long ? va_arg(args, long) : va_arg(args, int);
        std::snprintf(buf, sizeof buf, "%ld", v);
        item = buf;
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        unsigned long v = is_long ? va_arg(args, unsigned long) : va_arg(args, unsigned);
        std::snprintf(buf, sizeof buf, *f == 'u' ? "%lu" : (*f == 'x' ? "%lx" : "%lX"), v);
        item = buf;
        break;
      }
      case '%': item = "%"; break;
      default:  // unknown conversion: shown as written, consumes nothing
        out.append(spec, f - spec + (*f ? 1 : 0));
        if (!*f) --f;
        continue;
    }
    if (static_cast<int>(item.size()) < width) {
      std::string pad(width - item.size(), zero && !left ? '0' : ' ');
      item = left ? item + pad : pad + item;
    }
    out += item;
  }
  if (out.size() > limit) out.resize(limit);
  return out;
}

}  // namespace host::internal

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
  S().registration_index.emplace(Upper(r.name), S().registrations.size());
  S().registrations.push_back(r);
  S().resolved.push_back(nullptr);
}

intptr_t CallFunction(const char* name) {
  intptr_t result = 0;
  std::string error;
  if (!name || !host::Call(name, {}, &result, &error)) return 0;
  return result;
}

int16_t ArgCount(void) { return S().arg_counts.empty() ? 0 : S().arg_counts.back(); }

void ShowMessage(int16_t, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = SafeFormat(format, args, 1024);
  va_end(args);
  if (S().capture_messages)
    S().messages.push_back(text);
  else
    std::fprintf(stderr, "%s\n", text.c_str());
}

void WaitForKey(void) {
  ++S().wait_for_key_count;
  if (!S().capture_messages && isatty(STDIN_FILENO)) {
    std::fprintf(stderr, "(press Enter)\n");
    std::getchar();
  }
}

void AcceptText(const char* text) { S().accepted_text = text ? text : ""; }

int wsprintf(char* out, const char* format, ...) {
  if (!out) return 0;
  va_list args;
  va_start(args, format);
  std::string text = SafeFormat(format, args, 1023);
  va_end(args);
  std::memcpy(out, text.c_str(), text.size() + 1);
  return static_cast<int>(text.size());
}

}  // extern "C"

namespace host {

bool LoadLibrary(const std::string& path, std::string* error) {
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    *error = dlerror();
    return false;
  }
  S().library = h;
  std::fill(S().resolved.begin(), S().resolved.end(), nullptr);  // exports of the new library
  return true;
}

void* LookupExport(const std::string& upper_name) {
  return dlsym(S().library ? S().library : RTLD_DEFAULT, upper_name.c_str());
}

const std::vector<Registration>& Registrations() { return S().registrations; }

const Registration* FindRegistration(const std::string& name) {
  size_t i = FindIndex(name);
  return i == SIZE_MAX ? nullptr : &S().registrations[i];
}

bool Call(const std::string& name, const std::vector<std::string>& args, intptr_t* result,
          std::string* error) {
  auto fail = [&](std::string why) {
    S().last_call_error = why;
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
  const Registration* r = &S().registrations[index];
  void* fn = S().resolved[index];
  if (!fn) fn = S().resolved[index] = LookupExport(Upper(r->name));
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

const std::string& LastCallError() { return S().last_call_error; }

void CaptureMessages(bool capture) { S().capture_messages = capture; }
const std::vector<std::string>& Messages() { return S().messages; }
int WaitForKeyCount() { return S().wait_for_key_count; }

}  // namespace host
