// One-line messages whose fields are cut out by walking the line character
// by character: WatcomF77, IBMSet, Grok, WLink, Introl, ArmCC, CvtIni, MPAsm.
#include <cctype>
#include <cstring>

#include "parsers/forms.h"
#include "parsers/steps.h"

// «file(line): *ERR* AB-12 [column n, ]message»
DOVIRIVA_PARSER(WatcomF77ErrorInfo, "_WATCOMF77ERRORINFO") {
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kFields,
                                  "^[^ \t\n]+\\([0-9]+\\): (\\*EXT\\*|\\*WRN\\*|\\*ERR\\*)");
  if (!text) return c.result;

  char* p = steps::RunTo(text, '(');
  if (*p) *p++ = '\0';
  ERRORSRCFILE(text);
  ERRORLINE(steps::ParseLong(p));

  p = steps::StepOver(steps::RunTo(p, '*'), 1);
  c.result = steps::StartsWith(p, "ERR") ? 2 : 1;
  // The three letters, the closing '*' and one blank; a line that ends
  // right after the severity stops at its end.
  p = steps::StepOver(p, 5);

  // The message code: two letters or digits, a dash, two more, a blank.
  int32_t length = 0;
  int32_t at = MatchString("[a-zA-Z0-9][a-zA-Z0-9]-[a-zA-Z0-9][a-zA-Z0-9] ", p, steps::kForwardRegex, &length);
  if (at <= 0) return steps::StandardExit(c);
  // Skipped only where it stands; one found further on belongs to the text.
  if (at == 1) p += length;

  if (steps::StartsWith(p, "column ")) {
    p += 7;
    ERRORCOLUMN(steps::ParseLong(p));
    p = steps::SkipWord(p);
  }
  ERRORMSGLINE(p);
  return steps::StandardExit(c);
}

// «file(line:column) : severity text: message»
DOVIRIVA_PARSER(IBMSetErrorInfo, "_IBMSETERRORINFO") {
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kFields,
                                  ".*\\([0-9]+:[0-9]+\\) : (informational|warning|error) .*: ");
  if (!text) return c.result;

  char* p = steps::RunTo(text, '(');
  if (*p) *p++ = '\0';
  ERRORSRCFILE(text);
  ERRORLINE(steps::ParseLong(p));

  p = steps::StepOver(steps::RunTo(p, ':'), 1);
  ERRORCOLUMN(steps::ParseLong(p));

  p = steps::SkipBlanks(steps::StepOver(steps::RunTo(p, ':'), 1));
  if (steps::StartsWith(p, "informational") ||
      steps::StartsWith(p, "warning"))
    c.result = 1;
  else if (steps::StartsWith(p, "error"))
    c.result = 2;
  else
    return steps::StandardExit(c);

  p = steps::SkipBlanks(steps::StepOver(steps::RunTo(p, ':'), 1));
  ERRORMSGLINE(p);
  return steps::StandardExit(c);
}

// «file(line) : warning or error ...: message». Clears nothing. Today's
// forms (no blank before the colon, a column, notes, messages of the
// compiler's own programs) are read by forms::MsvcLine.
DOVIRIVA_PARSER(GrokErrorInfo, "_GROKERRORINFO") {
  constexpr const char* kPattern = "^[^(]+\\([0-9]+\\)[ \t]+:[ \t]+(warn|err)";
  if (steps::OtherFormFirst(kPattern, steps::kForwardRegexNoCase, forms::kMsvcPattern, steps::kForwardRegexNoCase))
    return steps::ReadOtherForm(forms::kMsvcPattern, steps::kForwardRegexNoCase, forms::MsvcLine);
  steps::Call c;
  int32_t length = 0;  // asked for by the search, not used
  if (!steps::FindMessage(kPattern, steps::kForwardRegexNoCase, &length)) return steps::NotFoundExit(c);
  char* text = steps::ReadRest(c);
  if (!text) return steps::StandardExit(c);

  char* p = steps::RunTo(text, '(');
  if (!*p) return steps::StandardExit(c);
  *p++ = '\0';
  ERRORSRCFILE(text);
  ERRORLINE(steps::ParseLong(p));

  p = steps::RunTo(p, ':');
  if (!*p) return steps::StandardExit(c);
  p = steps::SkipBlanks(p + 1);

  int kind = std::toupper(static_cast<unsigned char>(*p));
  if (kind == 'E') {
    c.result = 2;
  } else if (kind == 'W') {
    // The warning level: its first digit decides.
    p = steps::RunToDigit(p);
    if (*p == '3' || *p == '4')
      c.result = 2;
    else if (*p == '1' || *p == '2')
      c.result = 1;
    else
      return steps::StandardExit(c);
  } else {
    return steps::StandardExit(c);
  }

  p = steps::RunTo(p, ':');
  if (!*p) return steps::StandardExit(c);
  ERRORMSGLINE(steps::SkipBlanks(p + 1));
  return steps::StandardExit(c);
}

// «file ...(name): message». Today's linker also prints its own messages
// without a file, «Error! E2028: foo_ is an undefined reference» (often
// followed by the «file» line of the reference) and «Warning! W1008: …»:
// the whole line is the message, its word the result.
#define WLINK_OWN_MESSAGE "^(Error|Warning)! [EW][0-9]+: "
DOVIRIVA_PARSER(WLinkErrorInfo, "_WLINKERRORINFO") {
  steps::Call c;
  c.result = 2;
  char* text = steps::OpenMessage(c, steps::Clear::kFields, "^file .*\\(\\c.*\\): |" WLINK_OWN_MESSAGE);
  if (!text) return c.result;
  if (GetColumn() == 1 && MatchString(WLINK_OWN_MESSAGE, text, steps::kForwardRegex, nullptr)) {
    ERRORSRCFILE(nullptr);
    ERRORMSGLINE(text);
    c.result = steps::StartsWith(text, "Error!") ? 2 : 1;
    return steps::StandardExit(c);
  }

  char* p = steps::RunTo(text, ')');
  if (*p) *p++ = '\0';
  ERRORSRCFILE(text);
  ERRORMSGLINE(steps::SkipWord(p));
  return steps::StandardExit(c);
}

// «file line [warning] - message»
DOVIRIVA_PARSER(IntrolErrorInfo, "_INTROLERRORINFO") {
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kFields,
                                  "^[^ ]+[ \t]+[0-9]+[ \t]+(warning[ \t]+)?-[ \t]+");
  if (!text) return c.result;

  char* p = steps::SkipNonBlanks(text);
  if (p > text && p[-1] == ':') p[-1] = '\0';
  if (*p) *p++ = '\0';
  ERRORSRCFILE(text);

  p = steps::RunToDigit(p);
  if (!*p) return steps::StandardExit(c);
  ERRORLINE(steps::ParseLong(p));

  p = steps::SkipBlanks(steps::SkipSet(p, "0123456789"));
  if (steps::StartsWith(p, "warning")) {
    c.result = 1;
    p += 7;
  } else {
    c.result = 2;
  }
  p = steps::SkipBlanks(p);
  if (*p == '-') p = steps::SkipBlanks(p + 1);
  if (!*p) return steps::StandardExit(c);
  ERRORMSGLINE(p);
  return steps::StandardExit(c);
}

// «[+++ ]file: line: [Warning] message». A message that starts with Warning,
// Remark, Note or Info is a warning, any other an error. Today's forms, also
// where this cut cannot take a line apart («file:12:3: error: x»), are read
// by forms::ArmLineAfterOldForm.
DOVIRIVA_PARSER(ArmCCErrorInfo, "_ARMCCERRORINFO") {
  constexpr const char* kPattern = "^(\\+\\+\\+ )?\\c[^ \t]*: ?[0-9]+:";
  if (steps::OtherFormFirst(kPattern, steps::kForwardRegex, forms::kArmPattern, steps::kForwardRegexNoCase))
    return steps::ReadOtherForm(forms::kArmPattern, steps::kForwardRegexNoCase, forms::ArmLineAfterOldForm);
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kFields, kPattern);
  if (!text) return c.result;

  // The first word is the file and its colon, and a blank must follow it.
  char* end = steps::SkipNonBlanks(text);
  if (!*end || end == text || end[-1] != ':') return steps::ReadOtherFormHere(c, forms::ArmLineAfterOldForm);
  end[-1] = '\0';
  ERRORSRCFILE(text);

  char* p = steps::SkipBlanks(end + 1);
  if (!steps::IsDigit(static_cast<unsigned char>(*p))) return steps::ReadOtherFormHere(c, forms::ArmLineAfterOldForm);
  ERRORLINE(steps::ParseLong(p));

  p = steps::SkipBlanks(steps::SkipSet(p, "0123456789:"));
  static const steps::SeverityWord kNotErrors[] = {{"Remark", 1}, {"Note", 1}, {"Info", 1}, {nullptr, 0}};
  c.result = steps::StartsWithNoCase(p, "Warning") || steps::LeadingWord(p, kNotErrors) ? 1 : 2;
  ERRORMSGLINE(p);
  return steps::StandardExit(c);
}

// «Line n: message». No file is reported.
DOVIRIVA_PARSER(CvtIniErrorInfo, "_CVTINIERRORINFO") {
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kFields, "^Line[ \t]\\c[0-9]+[ \t]*:");
  if (!text) return c.result;

  c.result = 2;
  ERRORLINE(steps::ParseLong(text));
  char* p = steps::RunTo(text, ':');
  if (*p) p = steps::SkipBlanks(p + 1);
  ERRORMSGLINE(p);
  return steps::StandardExit(c);
}

namespace {

#define MPASM_OWN "^(Error|Warning)(\\[[0-9]*\\])*[ \t]+[^ \t]+[ \t]+[0-9]+[ \t]*:"
#define MPASM_ANY "^(Error|Warning|Message)(\\[[0-9]*\\])*[ \t]+.+[ \t]+[0-9]+[ \t]*:"

// The assembler's messages («Message[302] …», result 1) and names with
// blanks («Error[113]   C:\My Projects\a.asm 12 : …»): the file is all text
// between the bracket and the line number, the message the text behind
// the colon.
ParserResult MPAsmOtherForm(char* text) {
  ParserResult result = steps::StartsWith(text, "Error") ? 2 : 1;
  char* file = steps::SkipBlanks(steps::SkipSet(steps::RunToAny(text, "[ \t"), "0123456789[]"));
  char* location = steps::MatchIn(file, "[ \t]+[0-9]+[ \t]*:");
  if (!location) return 0;
  char* line = steps::CutHere(location);
  ERRORSRCFILE(file);
  steps::ReportLine(line);
  ERRORMSGLINE(steps::SkipBlanks(steps::StepOne(steps::RunTo(line, ':'))));
  return result;
}

}  // namespace

// «Error[n] file line : message»
DOVIRIVA_PARSER(MPAsmErrorInfo, "_MPASMERRORINFO") {
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kFields, MPASM_OWN "|" MPASM_ANY);
  if (!text) return c.result;
  if (!MatchString(MPASM_OWN, text, steps::kForwardRegex, nullptr)) {
    c.result = MPAsmOtherForm(text);
    return steps::StandardExit(c);
  }

  size_t keyword = 0;
  c.result = steps::LeadingSeverity(text, "Error", "Warning", &keyword);
  if (!c.result) return steps::StandardExit(c);
  char* p = steps::StepOver(text, keyword + 1);

  // The message number in brackets and the blanks around it.
  p = steps::SkipSet(p, "0123456789[] \t\n\v\f\r");
  char* file = p;
  p = steps::SkipNonBlanks(p);
  if (*p) *p++ = '\0';
  ERRORSRCFILE(file);

  p = steps::SkipBlanks(p);
  ERRORLINE(steps::ParseLong(p));
  p = steps::SkipNonBlanks(p);
  while (steps::IsBlank(static_cast<unsigned char>(*p)) || steps::IsPunctuation(static_cast<unsigned char>(*p)))
    ++p;
  ERRORMSGLINE(p);
  return steps::StandardExit(c);
}
