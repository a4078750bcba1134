// Error-handling module: the message record the parsers fill, the parser
// list, and format expansion.
#pragma once
#include <cstdint>

extern "C" {
void ERRORSRCFILE(const char* file);     // null = no file
void ERRORLINE(int32_t line);
void ERRORCOLUMN(int32_t column);
void ERRORMSGLINE(const char* message);  // null clears
void AddErrorInfoName(const char* name) __asm__("_ADDERRORINFONAME");
const char* ExpandFormat(const char* format);  // host-owned
}
