// The four parser name tables, in registration order, and the library's
// start-up entry points.
#pragma once
#include <cstdint>

#include "parsers/parser.h"  // the settings the parsers export

extern const char* const kParserNames1[];  // 37 names, null-terminated
extern const char* const kParserNames2[];  // 32
extern const char* const kParserNames3[];  // 43
extern const char* const kParserNames4[];  // 11
extern const char* const* const kParserNameTables[4];

extern "C" {
void FrameInit(void) __asm__("_INIT");
int16_t WEP(int16_t exit_code);
}
