// Parsers that walk the message line with a character pointer and cut it in
// place, writing a NUL where a field ends: no work block, no tokens.
#include <cstring>

#include "parsers/forms.h"
#include "parsers/set_c/file_lookup.h"
#include "parsers/steps.h"

namespace {

char* SkipDigitsAndColons(char* p) {
  while (steps::IsDigit(*p) || *p == ':') ++p;
  return p;
}

// «"file", line N...»: reports the name between the opening quote and the
// next one, then the first number after it. Every scan stops at the end of
// the text. Returns the position of that number (or the end).
char* QuotedNameScan(char* text) {
  char* name = *text ? text + 1 : text;
  char* p = name;
  while (*p && *p != '"') ++p;
  if (*p) *p++ = '\0';
  ERRORSRCFILE(name);
  while (*p && !steps::IsDigit(*p)) ++p;
  ERRORLINE(steps::ParseLong(p));
  return p;
}

}  // namespace

// «"file.c", line 12: Serious error: text». Today's forms are read by
// forms::ArmLine.
DOVIRIVA_PARSER(ArmCC22ErrorInfo, "_ARMCC22ERRORINFO") {
  constexpr const char* kPattern = "^\"[^ \t\n]+\",[ \t]+line[ \t]+[0-9]+:[ \t]+(Serious error|Error|Warning):";
  if (steps::OtherFormFirst(kPattern, steps::kForwardRegex, forms::kArmPattern, steps::kForwardRegexNoCase))
    return steps::ReadOtherForm(forms::kArmPattern, steps::kForwardRegexNoCase, forms::ArmLine);
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kFields, kPattern);
  if (!text) return c.result;
  char* p = QuotedNameScan(text);
  p = steps::SkipBlanks(SkipDigitsAndColons(p));
  c.result = steps::StartsWithNoCase(p, "Warning") ? 1 : 2;
  ERRORMSGLINE(p);
  return steps::StandardExit(c);
}

// «"file.asm", line 7: text»; a message that starts with error or fatal
// error is an error, every other a warning. Today's other forms are read by
// forms::TiLine.
DOVIRIVA_PARSER(TexasInstTMS320ErrorInfo, "_TEXASINSTTMS320ERRORINFO") {
  constexpr const char* kPattern = "^\"[^ \t\n]+\",[ \t]+line[ \t]+[0-9]+:[ \t]+";
  if (steps::OtherFormFirst(kPattern, steps::kForwardRegex, forms::kTiPattern, steps::kForwardRegexNoCase))
    return steps::ReadOtherForm(forms::kTiPattern, steps::kForwardRegexNoCase, forms::TiLine);
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kFields, kPattern);
  if (!text) return c.result;
  char* p = QuotedNameScan(text);
  p = steps::SkipBlanks(SkipDigitsAndColons(p));
  c.result = forms::TiSeverity(p) == 2 ? 2 : 1;
  ERRORMSGLINE(p);
  return steps::StandardExit(c);
}

// «"file.c", line 12 pos 5; (E) text»; (E) is an error, (W) and (I) warnings.
DOVIRIVA_PARSER(MCC68KErrorInfo, "_MCC68KERRORINFO") {
  steps::Call c;
  char* text = steps::OpenMessage(
      c, steps::Clear::kFields,
      "^\\\"[^ \t\n]+\\\",[ \t]+line [0-9]+[ \t]+pos [0-9]+;[ \t]+(\\(E\\)|\\(W\\)|\\(I\\))");
  if (!text) return c.result;
  char* p = QuotedNameScan(text);
  while (*p && !steps::IsLetter(*p)) ++p;  // the word pos
  if (!SearchBuffer("^\\\"[^ \t\n]+\\\",[ \t]+line [0-9]+[ \t]+pos\\c", steps::kForwardRegex, nullptr)) {
    ERRORCOLUMN(1);
  } else {
    while (*p && !steps::IsDigit(*p)) ++p;
    ERRORCOLUMN(steps::ParseLong(p));
  }
  while (*p && *p != '(') ++p;  // the mark
  c.result = steps::StartsWith(p, "(E)") ? 2 : 1;
  for (int i = 0; i < 3 && *p; ++i) ++p;
  ERRORMSGLINE(steps::SkipBlanks(p));
  return steps::StandardExit(c);
}

// «file.c:12: ERROR 41: text»; the message is read first, then the line is
// taken apart from its start.
DOVIRIVA_PARSER(Aztec68kROMErrorInfo, "_AZTEC68KROMERRORINFO") {
  steps::Call c;
  char* message = steps::OpenMessage(c, steps::Clear::kFields,
                                     "^[^ \t]+:[0-9]+: (ERROR|WARNING) [0-9]*: \\c");
  if (!message) return c.result;
  ERRORMSGLINE(message);
  c.Release(message);
  GotoLineStart();
  char* text = steps::ReadRest(c);
  if (!text) return steps::StandardExit(c);

  char* p = text;
  while (*p && !steps::IsBlank(static_cast<unsigned char>(*p))) ++p;
  c.result = steps::StartsWithNoCase(*p ? p + 1 : p, "warning") ? 1 : 2;

  // Back from the blank: the colon after the line number, the digits, and
  // the colon that ends the file name (which may hold a drive colon).
  if (p == text || p[-1] != ':') return steps::StandardExit(c);
  char* q = p - 1;
  if (q == text) return steps::StandardExit(c);
  char* r = q - 1;
  while (r > text && steps::IsDigit(*r)) --r;
  if (*r != ':') return steps::StandardExit(c);
  *r = '\0';
  ERRORLINE(steps::ParseLong(r + 1));
  ERRORSRCFILE(text);
  return steps::StandardExit(c);
}

// «Error[e46]: Undefined external "f" referred in main ( main.r90 )»: the
// module in the last parenthesis is looked up as a file.
// Letter codes, remarks and fatal errors are read by forms::IarLinkLine.
DOVIRIVA_PARSER(IARXLinkErrorInfo, "_IARXLINKERRORINFO") {
  constexpr const char* kPattern = "^(error|warning)\\[[0-9]+\\]:";
  if (steps::OtherFormFirst(kPattern, steps::kForwardRegexNoCase, forms::kIarLinkPattern, steps::kForwardRegexNoCase))
    return steps::ReadOtherForm(forms::kIarLinkPattern, steps::kForwardRegexNoCase, forms::IarLinkLine);
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kFields, kPattern, steps::kForwardRegexNoCase);
  if (!text) return c.result;
  c.result = steps::StartsWithNoCase(text, "warning") ? 1 : 2;
  ERRORMSGLINE(steps::SkipBlanks(steps::SkipNonBlanks(text)));

  if (char* open = std::strrchr(text, '(')) {
    char* name = steps::SkipBlanks(open + 1);
    *steps::SkipNonBlanks(name) = '\0';
    char* path = c.Keep(set_c::LookUpSourceFile(name, nullptr, nullptr));
    if (path) ERRORSRCFILE(path);
  }
  return steps::StandardExit(c);
}

// «ERROR: (12) text»; the file is the source buffer's.
DOVIRIVA_PARSER(MicrotecAsmLink180ErrorInfo, "_MICROTECASMLINK180ERRORINFO") {
  steps::Call c;
  steps::ClearAllFields();
  char* source = c.Keep(GETSOURCEBUFFERNAME());
  ERRORSRCFILE(source);
  if (!source) return steps::NotFoundExit(c);
  c.Release(source);
  c.result = 2;
  char* text = steps::OpenMessage(c, steps::Clear::kNothing,
                                  "^(ERROR|WARNING):[ \t]+\\([0-9]+\\)[ \t]+.*$", steps::kForwardRegexLongest);
  if (!text) return c.result;
  if (steps::StartsWith(text, "WARNING")) c.result = 1;
  ERRORMSGLINE(text);
  return steps::StandardExit(c);
}

// «file.c(12) : Fehler ...»; the column comes from the indentation of the
// line above (the source line the compiler echoes).
DOVIRIVA_PARSER(SymantecDeutschErrorInfo, "_SYMANTECDEUTSCHERRORINFO") {
  steps::Call c;
  steps::ClearAllFields();
  if (!steps::FindMessage("\\([0-9]*\\).*Fehler", steps::kForwardRegex)) return steps::QuietNotFoundExit(c);

  // Every way out goes back to the match and on to the end of its line: a
  // forward search can match at the cursor itself, so leaving the cursor at
  // the match would find the same message again on the next call.
  PushPosition();
  auto finish = [&c]() {
    PopPosition();
    GotoLineEnd();
    return c.result;
  };

  GotoLineStart();
  char* text = c.Keep(GetLineText(steps::kWholeLine));
  if (!text) return finish();
  char* file = steps::SkipBlanks(text);
  char* p = file;
  while (*p && *p != '(') ++p;
  if (*p) *p++ = '\0';
  ERRORSRCFILE(file);
  p = steps::SkipBlanks(p);
  if (char* close = std::strchr(p, ')')) *close = '\0';
  ERRORLINE(steps::ParseLong(p));
  c.Release(text);
  c.result = 2;  // "Fehler": an error

  // Without a line above there is no column to take.
  if (!LineUp(1) || !SearchBuffer("^", steps::kForwardRegex, nullptr)) return finish();
  GotoLineStart();
  char* above = steps::ReadRest(c);
  if (above) {
    int32_t blanks = 0;
    while (steps::IsBlank(static_cast<unsigned char>(above[blanks]))) ++blanks;
    ERRORCOLUMN(blanks + 3);
  }
  return finish();
}
