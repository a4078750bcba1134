// One-line messages that start with the source file between double quotes:
// MicrotecCpp, HP68kAsm, CFront, UniwareC, TMS320C, DSPA.
#include <cstring>

#include "parsers/forms.h"
#include "parsers/steps.h"

namespace {

// Every run of n backslashes shrinks to n/2 rounded up: the tool writes
// names the way C string literals do, with each backslash doubled.
void CollapseBackslashes(char* s) {
  char* out = s;
  bool keep = true;  // the next backslash of the current run is kept
  for (char* in = s; *in; ++in) {
    if (*in != '\\') {
      keep = true;
      *out++ = *in;
      continue;
    }
    if (keep) *out++ = '\\';
    keep = !keep;
  }
  *out = '\0';
}

// The shared start of TMS320C and DSPA: the message line read whole with
// the cursor left on its line number, the quoted file reported, and the
// place of the line number returned; null when the line cannot be read or
// has no closing quote.
char* QuotedFileAndLine(steps::Call& c, const char* pattern) {
  if (!steps::FindMessage(pattern, steps::kForwardRegexNoCase)) return nullptr;
  char* text = steps::ReadWholeLine(c);
  if (!text || !*text) return nullptr;
  char* p = steps::RunTo(text + 1, '"');
  if (!*p) return nullptr;
  *p++ = '\0';
  ERRORSRCFILE(text + 1);
  p = steps::RunToDigit(p);
  ERRORLINE(steps::ParseLong(p));
  return p;
}

constexpr const char* kTiPattern = "^\"[A-Z0-9./\\_:]+\",[ \t]+line[ \t]+\\c[0-9]+";

}  // namespace

// «"file", line n: error: message»
DOVIRIVA_PARSER(MicrotecCppErrorInfo, "_MICROTECCPPERRORINFO") {
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kFields, "^\"\\c.*\", line [0-9]+: (error|warning):");
  if (!text) return c.result;

  char* p = steps::RunTo(text, '"');
  if (!*p) return steps::StandardExit(c);
  *p++ = '\0';
  CollapseBackslashes(text);
  ERRORSRCFILE(text);

  p = steps::RunToDigit(p);
  ERRORLINE(steps::ParseLong(p));
  p = steps::RunToLetter(steps::StepOver(p, 1));
  if (*p == 'w')
    c.result = 1;
  else if (*p == 'e')
    c.result = 2;
  else
    return steps::StandardExit(c);
  ERRORMSGLINE(steps::SkipWord(p));
  return steps::StandardExit(c);
}

// «"file", line n; ** ERROR: message»
DOVIRIVA_PARSER(HP68kAsmErrorInfo, "_HP68KASMERRORINFO") {
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kFields,
                                  "^\\\"[^ \t\n]+\\\",[ \t]+line [0-9]+;[ \t]+\\*\\*[ \t]+(ERROR|WARNING):");
  if (!text) return c.result;

  char* file = steps::StepOver(text, 1);
  char* p = steps::RunTo(file, '"');
  if (*p) *p++ = '\0';
  ERRORSRCFILE(file);

  p = steps::RunToDigit(p);
  ERRORLINE(steps::ParseLong(p));
  p = steps::RunToLetter(p);
  c.result = steps::StartsWithNoCase(p, "error") ? 2 : 1;
  ERRORMSGLINE(steps::SkipWord(p));
  return steps::StandardExit(c);
}

// «"file", line n: [warning:] message»
DOVIRIVA_PARSER(CFrontErrorInfo, "_CFRONTERRORINFO") {
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kFields, "^\"\\c.*\", line [0-9]+:");
  if (!text) return c.result;

  char* p = steps::RunTo(text, '"');
  if (!*p) return steps::StandardExit(c);
  *p++ = '\0';
  ERRORSRCFILE(text);

  p = steps::RunToDigit(p);
  ERRORLINE(steps::ParseLong(p));
  p = steps::RunToLetter(steps::StepOver(p, 1));
  if (steps::StartsWithNoCase(p, "warning:")) {
    c.result = 1;
    ERRORMSGLINE(steps::SkipBlanks(p + 8));
  } else {
    c.result = 2;
    ERRORMSGLINE(steps::SkipWord(p));
  }
  return steps::StandardExit(c);
}

// «tool:"file"[(...)][line n]: error message»
DOVIRIVA_PARSER(UniwareCErrorInfo, "_UNIWARECERRORINFO") {
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kFields,
                                  "^[^ \t\n]+:\"[^ \t\n]+\"(\\(.*\\))*(line [0-9]+)*: (error|info|warning)");
  if (!text) return c.result;

  // The length runs from the name's first character through its closing quote.
  int32_t length = 0;
  int32_t at = MatchString("\"\\c[^ \t]+\"", text, steps::kForwardRegex, &length);
  if (at <= 0 || length < 1) return steps::StandardExit(c);
  char* file = text + at - 1;
  char* quote = file + length - 1;
  *quote = '\0';
  ERRORSRCFILE(file);

  char* p = steps::RunToAny(quote + 1, "0123456789:");
  if (*p == ':')
    ERRORLINE(-1);  // the location carries no line number
  else if (*p)
    ERRORLINE(steps::ParseLong(p));

  p = steps::SkipSet(p, "0123456789: \t\n\v\f\r");
  c.result = steps::StartsWithNoCase(p, "error") ? 2 : 1;
  ERRORMSGLINE(steps::SkipWord(p));
  return steps::StandardExit(c);
}

// «"FILE", line n: [E...] message». Clears nothing; the cursor stays on the
// line number, where the anchored search cannot find this line again. A line
// without a known bracketed code, and today's other forms, are read by
// forms::TiLine.
DOVIRIVA_PARSER(TMS320CErrorInfo, "_TMS320CERRORINFO") {
  if (steps::OtherFormFirst(kTiPattern, steps::kForwardRegexNoCase, forms::kTiPattern, steps::kForwardRegexNoCase))
    return steps::ReadOtherForm(forms::kTiPattern, steps::kForwardRegexNoCase, forms::TiLine);
  steps::Call c;
  char* p = QuotedFileAndLine(c, kTiPattern);
  if (!p) return steps::QuietNotFoundExit(c);

  p = steps::RunTo(p, '[');
  if (!*p) return steps::ReadOtherFormHere(c, forms::TiLine);
  switch (p[1]) {
    case 'W':
      c.result = 1;
      break;
    case 'E':
    case 'F':
    case 'I':
      c.result = 2;
      break;
    default:
      return steps::ReadOtherFormHere(c, forms::TiLine);
  }
  ERRORMSGLINE(p);
  return steps::StayExit(c);
}

// «"FILE", line n: message». As TMS320C up to the line number.
DOVIRIVA_PARSER(DSPAErrorInfo, "_DSPAERRORINFO") {
  steps::Call c;
  char* p = QuotedFileAndLine(c, kTiPattern);
  if (!p) return steps::QuietNotFoundExit(c);
  c.result = 2;
  ERRORMSGLINE(steps::SkipSet(p, "0123456789: \t\n\v\f\r"));
  return steps::StayExit(c);
}
