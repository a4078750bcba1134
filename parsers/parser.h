// Declares an exported parser: DOVIRIVA_PARSER(GccErrorInfo, "_GCCERRORINFO")
// { ... } defines a function without arguments returning a ParserResult and
// exports it under the given name.
#pragma once
#include <cstdint>

typedef int16_t ParserResult;  // 0 none, 1 warning, 2 error

#define DOVIRIVA_PARSER(function, exported)                  \
  extern "C" ParserResult function(void) __asm__(exported); \
  extern "C" ParserResult function(void)
