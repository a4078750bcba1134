/*
 * Walks a line from left to right through one shared rest pointer: copying and stepping cuts both
 * advance it, while the prefix tests only read it. The keyword tests at the end keep no state.
 */
#include "parsers/set_c/cuts.h"

#include <cstring>
#include <strings.h>

namespace set_c {

Cuts::Cuts(steps::Call& c, const char* text) : call(c), block(steps::WorkBlock(c)), rest(text) {
  // Skip and the prefix tests check only the rest, so it must be null too for them to find nothing
  // without a block.
  if (!block) rest = nullptr;
}

char* Cuts::Next(const char* delimiters) {
  if (!block) {
    rest = nullptr;
    return nullptr;
  }
  // NextField copies at most kWorkBlockSize - 1 characters and a NUL, and
  // sets the rest to null when no token is left.
  return steps::NextField(call, &rest, delimiters);
}

bool Cuts::Skip(const char* delimiters) {
  if (!rest) return false;
  const char* delims = delimiters ? delimiters : "";
  const char* p = rest + std::strspn(rest, delims);
  if (!*p) {
    rest = nullptr;
    return false;
  }
  p += std::strcspn(p, delims);
  // With the set " ,", a rest of "a, b" becomes "b". Behind the last token the rest is an empty
  // string, not null; only the next cut fails.
  rest = p + std::strspn(p, delims);
  return true;
}

bool Cuts::RestStartsWith(const char* prefix) const {
  return rest && prefix && std::strncmp(rest, prefix, std::strlen(prefix)) == 0;
}

bool Cuts::RestStartsWithDigit() const { return rest && *rest >= '0' && *rest <= '9'; }

void Cuts::SkipRestOf(const char* set) {
  if (rest && set) rest += std::strspn(rest, set);
}

bool StartsWithNoCase(const char* text, const char* keyword) {
  return text && keyword && strncasecmp(text, keyword, std::strlen(keyword)) == 0;
}

bool EqualsNoCase(const char* text, const char* keyword) {
  return text && keyword && strcasecmp(text, keyword) == 0;
}

}  // namespace set_c
