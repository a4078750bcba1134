// Moves shared by the set D parsers that take fields as tokens of a line.
#pragma once
#include <cstdint>
#include <cstring>

#include "parsers/steps.h"

namespace common_d {

// A line number the tool prints as a 16-bit value: the low 16 bits of the
// number, signed, so numbers above 32767 come out negative.
inline int32_t Number16(const char* p) { return static_cast<int16_t>(steps::ParseLong(p)); }

}  // namespace common_d
