// A move that several parsers of this set repeat.
#pragma once
#include <cstddef>
#include <cstdint>

namespace common_b {

// The severity that a leading keyword gives: 2 when text begins with
// error_word, else 1 when it begins with warning_word, else 0 (letter case
// counts). *length receives the length of the keyword that matched (0 for
// none), so that the caller can step over it.
int16_t LeadingSeverity(const char* text, const char* error_word, const char* warning_word,
                        size_t* length);

}  // namespace common_b
