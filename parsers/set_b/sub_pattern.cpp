// Messages whose fields are located with further pattern matches inside the
// line, or with a second buffer search: InstallShield, TLink, GenAsm, and
// the three-asterisk family FrankC51, FrankAsm51, FrankLink51.
#include <cstring>

#include "parsers/steps.h"

namespace {

// The source buffer's name as the file, through `make` (which receives the
// name and returns the string to report, or null). False when the host has
// no source buffer name; nothing is reported then.
bool FileFromNamedSource(steps::Call& c, char* (*make)(char* name)) {
  char* name = GETSOURCEBUFFERNAME();
  if (!name) return false;
  char* file = c.Keep(make ? make(name) : name);
  ERRORSRCFILE(file);
  c.Release(file);
  return true;
}

char* WithSrcExtension(char* name) { return REPEXTENSION(name, "SRC", 1); }

}  // namespace

// «file (line n): Error 123: message»
namespace {

#define INSTALLSHIELD_OWN "^[^ \t\n]+ \\(line [0-9]+\\): (Error|Warning)"
#define INSTALLSHIELD_COMPILER "\\([0-9]+\\) : (error|warning|fatal error) [A-Z][0-9]+: "
#define INSTALLSHIELD_BUILD "^ISDEV : (error|warning|fatal error) -?[0-9]+: "

// Today's script compiler, «C:\src\Setup.rul(12) : error C8025: 'x' :
// undefined identifier» (the file is all text before the location), and the
// command-line build, «ISDEV : error -7143: text» (no file): the message is
// the text behind the location, its word the result.
ParserResult InstallShieldToday(char* text) {
  char* message;
  if (MatchString(INSTALLSHIELD_BUILD, text, steps::kForwardRegex, nullptr)) {
    ERRORSRCFILE(nullptr);
    message = steps::SkipBlanks(steps::StepOne(steps::RunTo(text, ':')));
  } else {
    char* location = steps::MatchIn(text, INSTALLSHIELD_COMPILER);
    if (!location) return 0;
    char* number = steps::CutHere(location);
    ERRORSRCFILE(text);
    steps::ReportLine(number);
    message = steps::SkipBlanks(steps::StepOne(steps::RunTo(number, ':')));
  }
  ERRORMSGLINE(message);
  return steps::StartsWith(message, "warning") ? 1 : 2;
}

}  // namespace

DOVIRIVA_PARSER(InstallShieldErrorInfo, "_INSTALLSHIELDERRORINFO") {
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kFields,
                                  INSTALLSHIELD_OWN "|^.+" INSTALLSHIELD_COMPILER "|" INSTALLSHIELD_BUILD);
  if (!text) return c.result;
  if (!MatchString(INSTALLSHIELD_OWN, text, steps::kForwardRegex, nullptr)) {
    c.result = InstallShieldToday(text);
    return steps::StandardExit(c);
  }

  char* p = text;
  int32_t length = 0;
  int32_t at = MatchString("[^ \t]+ \\(line [0-9]+\\):", text, steps::kForwardRegex, &length);
  if (at > 0) {
    char* file = text + at - 1;
    char* end = steps::SkipNonBlanks(file);
    char* after = end;
    if (*end) *after++ = '\0';
    ERRORSRCFILE(file);
    char* digit = steps::RunToDigit(steps::RunTo(after, '('));
    if (*digit) ERRORLINE(steps::ParseLong(digit));
    p = text + at - 1 + length;  // past the location
  }

  length = 0;
  at = MatchString("(Error|Warning) [0-9]+: ", p, steps::kForwardRegex, &length);
  if (at > 0) {
    p += at - 1;
    c.result = steps::StartsWith(p, "Error") ? 2 : 1;
    p += length;
  }
  ERRORMSGLINE(p);
  return steps::StandardExit(c);
}

// «Error: message in module name». Its successor names the object instead,
// «Error: Unresolved external 'foo()' referenced from C:\SRC\MAIN.OBJ», and
// stops with «Fatal: Unable to open file 'X.LIB'» (no file).
DOVIRIVA_PARSER(TLinkErrorInfo, "_TLINKERRORINFO") {
  steps::Call c;
  char* text =
      steps::OpenMessage(c, steps::Clear::kFields, "^(warning|error|fatal): ", steps::kForwardRegexNoCase);
  if (!text) return c.result;
  if (steps::StartsWithNoCase(text, "fatal")) {
    if (!steps::StartsWith(text, "Fatal: ")) return steps::StandardExit(c);  // the linker's word is «Fatal»
    ERRORSRCFILE(nullptr);
    ERRORMSGLINE(steps::StepOver(text, 7));
    c.result = 2;
    return steps::StandardExit(c);
  }

  char* message;
  if (steps::StartsWithNoCase(text, "error")) {
    c.result = 2;
    message = steps::StepOver(text, 7);
  } else {
    c.result = 1;
    message = steps::StepOver(text, 9);
  }

  int32_t at = MatchString("in module", message, steps::kForwardRegexNoCase, nullptr);
  if (at > 0) {
    char* module = message + at - 1;
    *module = '\0';
    ERRORSRCFILE(steps::SkipBlanks(module + 9));
  } else if ((at = MatchString(" referenced from ", message, steps::kForwardRegex, nullptr)) > 0) {
    char* object = message + at;  // behind the blank, which stays with the message
    *object = '\0';
    ERRORSRCFILE(steps::SkipBlanks(object + 16));
  }
  ERRORMSGLINE(message);
  return steps::StandardExit(c);
}

// «file line n: message»
DOVIRIVA_PARSER(GenAsmErrorInfo, "_GENASMERRORINFO") {
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kAllFields, "^[^ \t]+ line [0-9]+:");
  if (!text) return c.result;

  char* p = steps::SkipBlanks(text);
  int32_t at = MatchString("[ \t]+line", p, steps::kForwardRegexLongest, nullptr);
  if (at <= 0) return steps::StandardExit(c);
  char* cut = p + at - 1;
  *cut = '\0';
  ERRORSRCFILE(p);

  p = steps::RunToDigit(steps::StepOver(cut + 1, 1));
  ERRORLINE(steps::ParseLong(p));
  p = steps::SkipSet(steps::RunTo(p, ':'), ": \t\n\v\f\r");
  ERRORMSGLINE(p);
  c.result = 2;
  return steps::StandardExit(c);
}

// «*** ERROR ... line n of file: message». Also run by KeilC51.
DOVIRIVA_PARSER(FrankC51ErrorInfo, "_FRANKC51ERRORINFO") {
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kAllFields,
                                  "^\\*\\*\\*[ \t\xff\x98]+\\c(ERROR|WARNING)", steps::kForwardRegexLongest);
  if (!text) return c.result;

  c.result = steps::ErrorOrWarning(text);
  if (!c.result) return steps::StandardExit(c);

  int32_t at = MatchString("line[ \t]+\\c[0-9]", text, steps::kForwardRegexNoCaseLongest, nullptr);
  if (at <= 0) return steps::StandardExit(c);
  char* p = text + at - 1;
  ERRORLINE(steps::ParseLong(p));

  at = MatchString("[ \t]of[ \t]+\\c", p, steps::kForwardRegexNoCaseLongest, nullptr);
  if (at <= 0) return steps::StandardExit(c);
  char* file = p + at - 1;
  char* end = steps::SkipNonBlanks(file);
  if (!*end) return steps::StandardExit(c);  // the name ends the line: no message
  *end = '\0';
  if (end > file && end[-1] == ':') end[-1] = '\0';
  ERRORSRCFILE(file);
  ERRORMSGLINE(steps::SkipBlanks(end + 1));
  return steps::StandardExit(c);
}

// A caret line «*** ___^» and below it «*** ERROR ... line #n, message». The
// file is the source buffer's name with the extension SRC.
DOVIRIVA_PARSER(FrankAsm51ErrorInfo, "_FRANKASM51ERRORINFO") {
  steps::Call c;
  steps::ClearAllFields();
  if (!FileFromNamedSource(c, WithSrcExtension)) return steps::NotFoundExit(c);

  // The match length from the line start is the caret's column.
  int32_t length = 0;
  if (!steps::FindMessage("^\\*\\*\\*[ \t]_*\\^", steps::kForwardRegexLongest, &length))
    return steps::NotFoundExit(c);
  ERRORCOLUMN(length);

  char* text = steps::OpenMessage(c, steps::Clear::kNothing,
                                  "^\\*\\*\\*[ \t]+\\c(ERROR|WARNING)", steps::kForwardRegexNoCaseLongest);
  if (!text) return c.result;

  c.result = steps::ErrorOrWarning(text);
  if (!c.result) return steps::StandardExit(c);

  int32_t at = MatchString("line[ \t]+#\\c[0-9]", text, steps::kForwardRegexNoCaseLongest, nullptr);
  if (at <= 0) return steps::StandardExit(c);
  char* p = text + at - 1;
  ERRORLINE(steps::ParseLong(p));
  ERRORMSGLINE(steps::SkipSet(p, "0123456789, \t\n\v\f\r"));
  return steps::StandardExit(c);
}

// «*** ERROR [n: ]message». Every message is an error; the file is the
// source buffer's name.
DOVIRIVA_PARSER(FrankLink51ErrorInfo, "_FRANKLINK51ERRORINFO") {
  steps::Call c;
  steps::ClearAllFields();
  if (!FileFromNamedSource(c, nullptr)) return steps::NotFoundExit(c);
  c.result = 2;
  char* text = steps::OpenMessage(c, steps::Clear::kNothing,
                                  "^\\*\\*\\*[ \t]+(ERROR|WARNING)[ \t]+([0-9]+:[ \t]+)?\\c",
                                  steps::kForwardRegexLongest);
  if (!text) return c.result;
  // The keyword behind the stars: a warning is no error.
  char* line = steps::ReadWholeLine(c);
  if (line && steps::StartsWith(steps::SkipSet(line, "* \t"), "WARNING")) c.result = 1;
  c.Release(line);
  ERRORMSGLINE(text);
  return steps::StandardExit(c);
}
