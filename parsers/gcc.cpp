// Gcc: «file:line: text» and «file:line:column: text».
#include <cstring>

#include "parsers/steps.h"

namespace {

bool AllDigits(const char* from, const char* to) {
  if (from >= to) return false;
  for (const char* p = from; p < to; ++p)
    if (!steps::IsDigit(*p)) return false;
  return true;
}

}  // namespace

DOVIRIVA_PARSER(GccErrorInfo, "_GCCERRORINFO") {
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kFields, "^[^ \t]+:[0-9]+:[ \t]");
  if (!text) return c.result;

  // The first field ends at the first blank.
  char* blank = steps::SkipNonBlanks(text);
  char* after = *blank ? blank + 1 : blank;
  *blank = '\0';
  size_t len = std::strlen(text);
  if (len < 2 || text[len - 1] != ':') return steps::StandardExit(c);
  text[len - 1] = '\0';

  // Scan back for the colon before the line number, so that the file name
  // may hold colons itself (a drive letter).
  char* colon = std::strrchr(text, ':');
  if (!colon || colon == text) return steps::StandardExit(c);

  // «file:line:column:» - the field ends in two colon-separated numbers.
  char* before = colon;
  while (before > text && before[-1] != ':') --before;
  if (before > text && AllDigits(before, colon) && AllDigits(colon + 1, text + len - 1)) {
    if (before - 1 == text) return steps::StandardExit(c);  // no file name before the line
    ERRORCOLUMN(steps::ParseLong(colon + 1));
    *colon = '\0';
    colon = before - 1;
  }
  ERRORLINE(steps::ParseLong(colon + 1));
  *colon = '\0';

  if (steps::IsProgramName(text))
    steps::FileFromSourceBuffer();
  else
    ERRORSRCFILE(text);

  char* message = steps::SkipBlanks(after);
  if (steps::StartsWithNoCase(message, "warning")) {
    message = steps::SkipBlanks(message + 7);
    c.result = 1;
  } else {
    c.result = 2;
  }
  ERRORMSGLINE(message);
  return steps::StandardExit(c);
}
