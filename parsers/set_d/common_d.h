// Moves shared by the set D parsers that take fields as tokens of a line.
#pragma once
#include <cstdint>
#include <cstring>

#include "parsers/steps.h"

namespace common_d {

// Gives the call a token block as long as text plus its terminator, in place
// of any block it had: NEXTTOK can then copy any token of the text into it.
// Null when no block can be had.
inline char* LineBlock(steps::Call& c, const char* text) {
  FreeMemory(c.block);
  c.block = nullptr;
  size_t size = std::strlen(text) + 1;
  if (size > UINT16_MAX) return nullptr;
  c.block = static_cast<char*>(AllocMemory(static_cast<uint16_t>(size)));
  return c.block;
}

// NEXTTOK of *pos into the call's block: true with the token in the block
// and *pos behind it and the delimiters that follow; false when no token is
// left (or there is no block).
inline bool LineToken(steps::Call& c, const char** pos, const char* delimiters) {
  if (!c.block || !*pos) return false;
  const char* next = NEXTTOK(*pos, c.block, delimiters);
  if (!next) return false;
  *pos = next;
  return true;
}

// A line number the tool prints as a 16-bit value: the low 16 bits of the
// number, signed, so numbers above 32767 come out negative.
inline int32_t Number16(const char* p) { return static_cast<int16_t>(steps::ParseLong(p)); }

}  // namespace common_d
