// Host strings and blocks. Every string and block is tracked so that a test
// can assert that a parser call left none behind; freeing something the host
// did not hand out is counted, never carried out.
#include <cstdlib>
#include <cstring>

#include "host/internal.h"

using host::internal::S;

namespace host::internal {
char* NewString(std::string_view text) {
  char* s = static_cast<char*>(std::malloc(text.size() + 1));
  if (!s) return nullptr;
  if (!text.empty()) std::memcpy(s, text.data(), text.size());
  s[text.size()] = '\0';
  S().strings.insert(s);
  return s;
}
}  // namespace host::internal

using host::internal::NewString;

extern "C" {

char* DupString(const char* s) { return s ? NewString(s) : nullptr; }

char* AppendString(char* s, const char* t) {
  std::string joined = s ? s : "";
  if (t) joined += t;
  FreeString(s);
  return NewString(joined);
}

void FreeString(char* s) {
  if (!s) return;
  if (S().strings.erase(s))
    std::free(s);
  else
    ++S().bad_frees;
}

char* Substring(const char* text, int32_t pos1, int32_t count) {
  if (!text) return nullptr;
  std::string_view t(text);
  size_t from = pos1 < 1 ? 0 : static_cast<size_t>(pos1 - 1);
  if (from > t.size()) from = t.size();
  size_t n = count < 0 ? 0 : static_cast<size_t>(count);
  return NewString(t.substr(from, n));
}

static std::string_view TrimView(const char* text, const char* set) {
  std::string_view t(text);
  std::string_view chars(set ? set : "");
  size_t b = t.find_first_not_of(chars);
  if (b == std::string_view::npos) return {};
  size_t e = t.find_last_not_of(chars);
  return t.substr(b, e - b + 1);
}

char* TrimString(const char* text, const char* set) {
  if (!text) return nullptr;
  return NewString(TrimView(text, set));
}

char* TrimStringOrNull(const char* text, const char* set) {
  if (!text) return nullptr;
  std::string_view v = TrimView(text, set);
  return v.empty() ? nullptr : NewString(v);
}

void* AllocMemory(uint16_t size) {
  void* p = std::calloc(size ? size : 1, 1);
  if (p) S().blocks.insert(p);
  return p;
}

void* AllocArray(uint16_t count, uint16_t size) {
  size_t total = static_cast<size_t>(count) * size;
  void* p = std::calloc(total ? total : 1, 1);
  if (p) S().blocks.insert(p);
  return p;
}

void FreeMemory(void* block) {
  if (!block) return;
  if (S().blocks.erase(block))
    std::free(block);
  else
    ++S().bad_frees;
}

}  // extern "C"
