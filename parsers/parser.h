// Declares an exported parser: DOVIRIVA_PARSER(GccErrorInfo, "_GCCERRORINFO")
// { ... } defines a function without arguments returning a ParserResult and
// exports it under the given name.
//
// Names: the host registers the parser of base name B (frame/names.cpp) as
// "_BErrorInfo" and finds it under the export "_" + upper-case B +
// "ERRORINFO"; its C++ function is BErrorInfo, with a P in front when B
// begins with a digit (P4GLErrorInfo for 4GL).
//
// The exported function runs the body through steps::SkipUncutLines, so a
// line that the body's message search found but could not take apart is
// skipped instead of ending the walk.
#pragma once
#include <cstdint>

typedef int16_t ParserResult;  // 0 none, 1 warning, 2 error

namespace steps {
ParserResult SkipUncutLines(ParserResult (*body)());
}

// DOVIRIVA_EXPORT(function, exported) { ... }: the bare export, a function
// called as it is; for stand-in parser libraries that have no steps.
#define DOVIRIVA_EXPORT(function, exported)                  \
  extern "C" ParserResult function(void) __asm__(exported); \
  extern "C" ParserResult function(void)

// The settings some parsers export, which the host calls by name.
extern "C" {
int16_t REALIASETCOPYBOOKEXT(const char* extension);
int16_t ASM80DEBUG(int16_t on);
int16_t LODSETEXT(const char* extension);
}

#define DOVIRIVA_PARSER(function, exported)                                           \
  static ParserResult function##Body();                                               \
  DOVIRIVA_EXPORT(function, exported) { return steps::SkipUncutLines(function##Body); } \
  static ParserResult function##Body()
