// Token and field helpers: NEXTTOK, TRIM, NEXTTAB, BUFNEXTTAB. They allocate
// nothing and report nothing.
#include <cstring>

#include "helpers/helpers.h"

namespace {

// Signed 32-bit arithmetic that wraps instead of overflowing.
int32_t Add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t Sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
int32_t Mul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
// Truncating division; b is never 0. INT32_MIN / -1 wraps to INT32_MIN.
int32_t Div(int32_t a, int32_t b) {
  if (b == -1) return Sub(0, a);
  return a / b;
}

}  // namespace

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
  // Stops are signed bytes: 0x80..0xff are negative columns.
  const signed char* s = reinterpret_cast<const signed char*>(stops);
  size_t count = 0;
  for (; s[count] != 0 && s[count] != 0x7f; ++count)
    if (s[count] > column) return s[count];

  // No stop lies beyond the column: go on in steps of the last interval.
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
  // Equal final stops give no interval: the tab then moves one column on,
  // so a column walk still advances (and nothing is divided by zero).
  if (step == 0) return Add(column, 1);
  return Add(last, Mul(Add(Div(Sub(column, last), step), 1), step));
}

int32_t BUFNEXTTAB(int32_t column) { return NEXTTAB(column, GetBufferTabs()); }

}  // extern "C"
