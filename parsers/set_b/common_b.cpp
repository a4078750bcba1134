#include "parsers/set_b/common_b.h"

#include <cstring>

#include "host/kestrel.h"
#include "parsers/steps.h"

namespace common_b {

bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char* RunTo(char* p, char c) {
  while (*p && *p != c) ++p;
  return p;
}

char* RunToDigit(char* p) {
  while (*p && !IsDigit(static_cast<unsigned char>(*p))) ++p;
  return p;
}

char* RunToLetter(char* p) {
  while (*p && !IsLetter(static_cast<unsigned char>(*p))) ++p;
  return p;
}

char* RunToAny(char* p, const char* set) {
  while (*p && !std::strchr(set, *p)) ++p;
  return p;
}

char* StepOver(char* p, size_t n) {
  while (n-- > 0 && *p) ++p;
  return p;
}

char* SkipSet(char* p, const char* set) {
  while (*p && std::strchr(set, *p)) ++p;
  return p;
}

char* SkipWord(char* p) { return steps::SkipBlanks(steps::SkipNonBlanks(p)); }

LineBlock::LineBlock(const char* line, size_t min_size) {
  size_t size = (line ? std::strlen(line) : 0) + 1;
  if (size < min_size) size = min_size;
  if (size <= 0xffff) block_ = static_cast<char*>(AllocMemory(static_cast<uint16_t>(size)));
}

LineBlock::~LineBlock() { FreeMemory(block_); }

int16_t LeadingSeverity(const char* text, const char* error_word, const char* warning_word,
                        size_t* length) {
  auto begins = [text](const char* word) {
    return text && word && std::strncmp(text, word, std::strlen(word)) == 0;
  };
  int16_t result = 0;
  size_t n = 0;
  if (begins(error_word)) {
    result = 2;
    n = std::strlen(error_word);
  } else if (begins(warning_word)) {
    result = 1;
    n = std::strlen(warning_word);
  }
  if (length) *length = n;
  return result;
}

}  // namespace common_b
