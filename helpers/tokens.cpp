// Token and field helpers: NEXTTOK, TRIM, NEXTTAB, BUFNEXTTAB.
#include <cstring>

#include "helpers/helpers.h"

extern "C" {

char* NEXTTOK(const char* source, char* destination, const char* delimiters) {
  if (!source || !*source) return nullptr;
  const char* set = delimiters ? delimiters : "";
  const char* p = source + std::strspn(source, set);
  if (!*p) return nullptr;
  size_t n = std::strcspn(p, set);
  if (destination) {
    std::memcpy(destination, p, n);
    destination[n] = '\0';
  }
  p += n;
  p += std::strspn(p, set);
  return const_cast<char*>(p);
}

void TRIM(char* text, const char* set) {
  if (!text) return;
  const char* chars = set ? set : "";
  size_t n = std::strlen(text);
  while (n > 0 && std::strchr(chars, text[n - 1])) text[--n] = '\0';
}

int32_t NEXTTAB(int32_t column, const char* stops) {
  if (!stops || !*stops) return -1;
  const signed char* s = reinterpret_cast<const signed char*>(stops);
  size_t count = 0;
  for (; s[count] && s[count] != 0x7f; ++count)
    if (s[count] > column) return s[count];
  int32_t last, step;
  if (count == 0) {  // the list begins with 0x7f
    last = step = 0x7f;
  } else if (count == 1) {
    last = s[1];  // the byte that ended the list: 0 or 0x7f
    step = s[0];
  } else {
    last = s[count - 1];
    step = static_cast<signed char>(static_cast<unsigned char>(s[count - 1] - s[count - 2]));
  }
  // Equal final stops give no step: the next stop is one column on.
  if (step == 0) return column + 1;
  int64_t next = last + ((static_cast<int64_t>(column) - last) / step + 1) * step;
  return static_cast<int32_t>(next);
}

int32_t BUFNEXTTAB(int32_t column) { return NEXTTAB(column, GetBufferTabs()); }

}  // extern "C"
