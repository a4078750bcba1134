// Text moves that several set A parsers repeat while they cut a message line
// apart. Every move stops at the terminating NUL, so no parser reads past the
// end of its line text however short the line is.
#pragma once
#include <cstring>

#include "parsers/steps.h"

namespace steps_a1 {

// Run to c: the next c at or behind p, or the terminating NUL.
inline char* RunTo(char* p, char c) {
  while (*p && *p != c) ++p;
  return p;
}

// One character on, unless p is at the end of the text.
inline char* StepOne(char* p) { return *p ? p + 1 : p; }

// Run to the next decimal digit, or the terminating NUL.
inline char* RunToDigit(char* p) {
  while (*p && !(*p >= '0' && *p <= '9')) ++p;
  return p;
}

// Past the decimal digits at p.
inline char* SkipDigits(char* p) {
  while (*p >= '0' && *p <= '9') ++p;
  return p;
}

// Past every character that occurs in set (the NUL never does).
inline char* SkipAnyOf(char* p, const char* set) {
  while (*p && std::strchr(set, *p)) ++p;
  return p;
}

// Blanks as steps::SkipBlanks counts them, for use in SkipAnyOf sets.
#define STEPS_A1_BLANKS " \t\n\v\f\r"

// The message behind the next c: run to c, step past it and the blanks
// behind it. Null when the text holds no further c.
inline char* MessageBehind(char* p, char c) {
  p = RunTo(p, c);
  if (!*p) return nullptr;
  return steps::SkipBlanks(p + 1);
}

// Cuts the word at p (the run steps::SkipNonBlanks passes) and returns the
// text behind the cut, or the terminating NUL when the word ends the text.
inline char* CutWord(char* p) {
  char* end = steps::SkipNonBlanks(p);
  if (!*end) return end;
  *end = '\0';
  return end + 1;
}

}  // namespace steps_a1
