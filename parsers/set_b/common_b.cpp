/*
 * Compares the start of a text with two keywords in turn, the error word first, so that it wins
 * when both fit.
 */
#include "parsers/set_b/common_b.h"

#include <cstring>

#include "host/kestrel.h"
#include "parsers/steps.h"

namespace common_b {

int16_t LeadingSeverity(const char* text, const char* error_word, const char* warning_word,
                        size_t* length) {
  auto begins = [text](const char* word) {
    // A null text or word matches nothing; a longer word still matches, so "Errors" begins with
    // "Error" and gives length 5.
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
