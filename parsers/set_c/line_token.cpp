// Parsers that find a message line with one search and cut every field out
// of that line, token by token. Each leaves the cursor at the end of the
// matched line, so the next call searches on from the line below.
//
// Fields whose cut finds no token are not reported; the parsers marked
// strict end the parse there with what they have reported so far.
#include <cstring>

#include "parsers/steps.h"

// «-----> C:\src\a.mac:12 ERROR undefined symbol». The location is split at
// its last colon, so a drive colon stays in the file name.
DOVIRIVA_PARSER(AvMac11ErrorInfo, "_AVMAC11ERRORINFO") {
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kFields, "^-----> [^ \t]+:[0-9]+[ \t]+(ERROR|WARNING)");
  if (!text) return c.result;
  steps::Tokens cut(c, text);
  cut.Skip(" \t:");  // the arrow
  if (char* location = cut.Next(" \t")) {
    // Split in the work block itself: it holds nothing else we need.
    if (char* number = steps::CutAtLast(location, ':')) {
      ERRORSRCFILE(location);
      steps::ReportLine(number);
    }
  }
  c.result = cut.rest && (cut.rest[0] == 'E' || cut.rest[0] == 'e') ? 2 : 1;
  ERRORMSGLINE(cut.rest);
  return steps::StandardExit(c);
}

// «prog.ppl E 102: undefined variable X on line 14». The line is the
// number behind the first token "line" of the message, if there is one.
DOVIRIVA_PARSER(PPLErrorInfo, "_PPLERRORINFO") {
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kFields, "^[^ \t]+[ \t]+(E|W)[ \t]+[0-9]+:");
  if (!text) return c.result;
  const char* delims = " \t:";
  steps::Tokens cut(c, text);
  cut.NextFile(delims);
  char* severity = cut.Next(delims);
  c.result = severity && severity[0] == 'E' ? 2 : 1;
  cut.Skip(delims);  // the message number
  ERRORMSGLINE(cut.rest);
  while (char* token = cut.Next(delims)) {
    if (steps::EqualsNoCase(token, "line")) {
      cut.NextLine(delims);
      break;
    }
  }
  return steps::StandardExit(c);
}

// «*** ERROR #24 IN 15 (C:\src\a.a51, LINE 15): SYNTAX ERROR», strict. The
// file is cut without the colon as a delimiter, so a drive stays in it.
DOVIRIVA_PARSER(FrankAsm51_494ErrorInfo, "_FRANKASM51_494ERRORINFO") {
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kAllFields, "^\\*\\*\\*[ \t]+\\c(ERROR|WARNING)");
  if (!text) return c.result;
  const char* delims = " \t,():";
  steps::Tokens cut(c, text);
  c.result = steps::ErrorOrWarning(cut.Next(delims));
  if (c.result == 0) return steps::StandardExit(c);
  for (int i = 0; i < 3; ++i)
    if (!cut.Skip(delims)) return steps::StandardExit(c);
  if (!cut.NextFile(" \t,()")) return steps::StandardExit(c);
  if (!cut.Skip(delims)) return steps::StandardExit(c);
  if (!cut.NextLine(delims)) return steps::StandardExit(c);
  ERRORMSGLINE(cut.rest);
  return steps::StandardExit(c);
}

// «index.html(12): unclosed <B>», strict; every message is an error.
// Today's weblint prints «index.html (13:1) Unknown element <fdjsk>»: the
// file is all text before « (line:column) », blanks included, and a message
// about the whole document may carry no line number («(:1)»).
DOVIRIVA_PARSER(WebLintErrorInfo, "_WEBLINTERRORINFO") {
  steps::Call c;
  c.result = 2;
  char* text = steps::OpenMessage(c, steps::Clear::kFields,
                                  "^[^ \t]+\\([0-9]+\\):|^.+ \\([0-9]*:[0-9]+\\)( |$)");
  if (!text) return c.result;
  if (!MatchString("^[^ \t]+\\([0-9]+\\):", text, steps::kForwardRegex, nullptr)) {
    char* location = steps::MatchIn(text, " \\([0-9]*:[0-9]+\\)( |$)");
    if (!location) {
      c.result = 0;
      return steps::StandardExit(c);
    }
    char* line = steps::CutHere(location) + 1;  // behind the parenthesis
    ERRORSRCFILE(text);
    steps::ReportLine(line);
    char* column = steps::StepOne(steps::RunTo(line, ':'));
    steps::ReportColumn(column);
    ERRORMSGLINE(steps::SkipBlanks(steps::StepOne(steps::RunTo(column, ')'))));
    return steps::StandardExit(c);
  }
  steps::Tokens cut(c, text);
  if (!cut.NextFile(" \t()")) return steps::StandardExit(c);
  if (!cut.NextLine(" \t():")) return steps::StandardExit(c);
  ERRORMSGLINE(cut.rest);
  return steps::StandardExit(c);
}

// «syntax error at t.pl line 5, near "2;"», strict; every message is an
// error. The whole line is the message; file and line follow " at ".
DOVIRIVA_PARSER(Perl5ErrorInfo, "_PERL5ERRORINFO") {
  steps::Call c;
  steps::ClearFields();
  if (!steps::FindMessage("^.* at \\c.* line [0-9]+", steps::kForwardRegex)) return steps::NotFoundExit(c);
  c.result = 2;
  char* whole = steps::ReadWholeLine(c);
  if (!whole) return steps::StandardExit(c);
  ERRORMSGLINE(whole);
  c.Release(whole);
  char* text = steps::ReadRest(c);
  if (!text) return steps::StandardExit(c);
  steps::Tokens cut(c, text);
  if (!cut.NextFile(" \t")) return steps::StandardExit(c);
  if (!cut.Skip(" \t")) return steps::StandardExit(c);  // the word "line"
  cut.NextLine(" \t,");
  return steps::StandardExit(c);
}

// «C:\PB\TEST.BAS(12:5): Error 426: Variable expected». The file is all text
// before the first parenthesis, blanks included.
DOVIRIVA_PARSER(PowerBASICErrorInfo, "_POWERBASICERRORINFO") {
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kFields,
                                  "^.*\\([0-9]+:[0-9]+\\): (Error|Warning) [0-9]+: ");
  if (!text) return c.result;
  steps::Tokens cut(c, steps::SkipBlanks(text));
  cut.NextFile("()");
  cut.NextLine("(): \t");
  cut.NextColumn("(): \t");
  c.result = steps::ErrorOrWarning(cut.Next("(): \t"));
  ERRORMSGLINE(cut.rest);
  return steps::StandardExit(c);
}

// «Line 12: Warning <3> text» or «Line 12 : Error text». Only the second form,
// with blanks before the colon, gives a column (that of the colon).
DOVIRIVA_PARSER(ViewLogicErrorInfo, "_VIEWLOGICERRORINFO") {
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kFields,
                                  "^Line[ \t]+[0-9]+[ \t]*:[ \t]+(Warning|Error)(<[0-9]+>)?[ \t]+",
                                  steps::kForwardRegexLongest);
  if (!text) return c.result;
  steps::Tokens cut(c, text);
  cut.Skip(" \t");  // the word "Line"
  char* number = cut.Next(" \t");
  if (!number) return steps::StandardExit(c);
  steps::ReportLine(number);
  size_t length = std::strlen(number);
  if (length > 0 && number[length - 1] == ':') {
    c.result = steps::StartsWithNoCase(cut.Next(" \t"), "error") ? 2 : 1;
    cut.Skip(" \t");
  } else {
    GotoLineStart();
    SearchBuffer(":", steps::kForwardText, nullptr);
    ERRORCOLUMN(GetColumn());
    cut.Skip(" \t");  // the colon
    // The severity word stays in the message here, and still decides.
    c.result = cut.RestStartsWith("Warning") ? 1 : 2;
  }
  ERRORMSGLINE(cut.rest);
  return steps::StandardExit(c);
}

// « ***** inc.s 5 in main.s at 20 - undefined symbol». A third token "in"
// names a second file and line, which replace the first ones.
DOVIRIVA_PARSER(IntrolAS11ErrorInfo, "_INTROLAS11ERRORINFO") {
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kFields, "^ \\*\\*\\*\\*\\* \\c");
  if (!text) return c.result;
  c.result = 2;
  const char* delims = " \t-";
  steps::Tokens cut(c, text);
  cut.NextFile(delims);
  cut.NextLine(delims);
  const char* message = cut.rest;
  // The second location replaces the first only when it is complete.
  if (steps::EqualsNoCase(cut.Next(delims), "in")) {
    char* file = c.Keep(DupString(cut.Next(delims)));
    cut.Skip(delims);
    char* line = cut.Next(delims);
    if (file && line) {
      ERRORSRCFILE(file);
      steps::ReportLine(line);
      message = cut.rest;
    }
  }
  ERRORMSGLINE(message);
  return steps::StandardExit(c);
}

// «test.asm (12, 5): Undefined label»; every message is an error.
DOVIRIVA_PARSER(AA6502ErrorInfo, "_AA6502ERRORINFO") {
  steps::Call c;
  char* text = steps::OpenMessage(
      c, steps::Clear::kFields, "^[^ \t]+[ \t]+\\([0-9]+,[ \t]*[0-9]+\\):[ \t]+", steps::kForwardRegexNoCase);
  if (!text) return c.result;
  c.result = 2;
  steps::Tokens cut(c, text);
  cut.NextFile(" \t");
  cut.NextLine(" \t(),:");
  cut.NextColumn(" \t(),:");
  ERRORMSGLINE(cut.rest);
  return steps::StandardExit(c);
}

namespace {

// The compiler's lines on other systems, their text behind the location:
//   "t.c", line 3.9: 1506-045 (S) Undeclared identifier y.     (AIX)
//   ERROR CCN3045 ./t.c:3     Undeclared identifier y.           (z/OS)
#define VISUALAGE_AIX "^\"[^\"]+\", line [0-9]+(\\.[0-9]+)?: [0-9]+-[0-9]+ \\([A-Z]\\) "
#define VISUALAGE_ZOS "^(INFORMATIONAL|WARNING|ERROR|SEVERE|UNRECOVERABLE) [A-Z]+[0-9]+ [^ \t]+:[0-9]+ "

// Informational messages and warnings give 1, errors and worse 2.
ParserResult VisualAgeSeverity(char letter) { return letter == 'I' || letter == 'W' ? 1 : 2; }

// «"t.c", line 3.9: 1506-045 (S) text»: the quoted file, line and column
// behind the point, and the message from the code on.
ParserResult VisualAgeAix(char* text) {
  char* close = steps::RunTo(text + 1, '"');
  char* line = steps::RunToDigit(steps::CutHere(close));
  ERRORSRCFILE(text + 1);
  steps::ReportLine(line);
  char* behind = steps::SkipDigits(line);
  if (*behind == '.') steps::ReportColumn(behind + 1);
  char* message = steps::SkipBlanks(steps::StepOne(steps::RunTo(behind, ':')));
  ERRORMSGLINE(message);
  return VisualAgeSeverity(steps::StepOne(steps::RunTo(message, '('))[0]);
}

// «ERROR CCN3045 ./t.c:3     text»: the severity word, the code, the file
// and line joined by a colon (the last one), and the message.
ParserResult VisualAgeZos(steps::Call& c, char* text) {
  steps::Tokens cut(c, text, steps::kWholeTokens);
  const char* word = cut.Next(" \t");
  ParserResult result = VisualAgeSeverity(word ? word[0] : 'E');
  cut.Skip(" \t");  // the code
  char* location = cut.Next(" \t");
  if (char* line = location ? steps::CutAtLast(location, ':') : nullptr) {
    ERRORSRCFILE(location);
    steps::ReportLine(line);
  }
  ERRORMSGLINE(cut.rest);
  return result;
}

}  // namespace

// «a.cpp(12:5) : error EDC0123: text», strict. A message that starts with
// warning or informational is a warning, any other an error. The forms of
// other systems name their severity.
DOVIRIVA_PARSER(VisualAgeErrorInfo, "_VISUALAGEERRORINFO") {
  steps::Call c;
  c.result = 2;
  char* text = steps::OpenMessage(c, steps::Clear::kFields,
                                  "^[^ \t\n]+\\([0-9]+:[0-9]+\\)[ \t]+:|" VISUALAGE_AIX "|" VISUALAGE_ZOS);
  if (!text) return c.result;
  if (MatchString(VISUALAGE_AIX, text, steps::kForwardRegex, nullptr)) {
    c.result = VisualAgeAix(text);
    return steps::StandardExit(c);
  }
  if (MatchString(VISUALAGE_ZOS, text, steps::kForwardRegex, nullptr)) {
    c.result = VisualAgeZos(c, text);
    return steps::StandardExit(c);
  }
  steps::Tokens cut(c, text);
  if (!cut.NextFile(" \t()")) return steps::StandardExit(c);
  if (!cut.NextLine(" \t():")) return steps::StandardExit(c);
  if (!cut.NextColumn(" \t()")) return steps::StandardExit(c);
  cut.SkipRestOf(": \t\n\v\f\r");
  ERRORMSGLINE(cut.rest);
  static const steps::SeverityWord kNotErrors[] = {{"warning", 1}, {"informational", 1}, {nullptr, 0}};
  if (steps::LeadingWord(cut.rest, kNotErrors)) c.result = 1;
  return steps::StandardExit(c);
}

// «(test.mod 12,5) Undeclared identifier», strict; the column is optional and
// every message is an error.
DOVIRIVA_PARSER(TopSpeedErrorInfo, "_TOPSPEEDERRORINFO") {
  steps::Call c;
  c.result = 2;
  char* text = steps::OpenMessage(c, steps::Clear::kFields, "^\\(\\c[^ \t\n]+[ \t]+[0-9]+.*\\)");
  if (!text) return c.result;
  steps::Tokens cut(c, text);
  if (!cut.NextFile(" \t()")) return steps::StandardExit(c);
  if (!cut.NextLine(" \t(),")) return steps::StandardExit(c);
  if (cut.RestStartsWithDigit()) {
    if (!cut.NextColumn(" \t()")) return steps::StandardExit(c);
  }
  cut.SkipRestOf(") \t\n\v\f\r");
  ERRORMSGLINE(cut.rest);
  return steps::StandardExit(c);
}

// «*** ERROR #1 IN 12 (a.asm, 12) text», strict. In the form «*** ERROR #1
// IN 3, LINE 12 text» the listing names no file: it comes from the
// «ASSEMBLER INVOKED BY:» line at the top of the listing.
DOVIRIVA_PARSER(IntelAsm86ErrorInfo, "_INTELASM86ERRORINFO") {
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kAllFields, "^\\*\\*\\*[ \t]+\\c(ERROR|WARNING)");
  if (!text) return c.result;
  const char* delims = " \t,()";
  steps::Tokens cut(c, text);
  c.result = steps::ErrorOrWarning(cut.Next(delims));
  if (c.result == 0) return steps::StandardExit(c);
  for (int i = 0; i < 2; ++i)
    if (!cut.Skip(delims)) return steps::StandardExit(c);

  if (cut.RestStartsWith("LINE ")) {
    const char* after = cut.rest + 5;
    if (*after) steps::ReportLine(after);
    PushPosition();
    GotoBufferStart();
    char* invocation = nullptr;
    if (SearchBuffer("^ASSEMBLER INVOKED BY:[ \t]+.+[ \t]+\\c.+$", steps::kForwardRegex, nullptr))
      invocation = steps::ReadRest(c);
    PopPosition();
    steps::Tokens name(c, invocation);
    ERRORSRCFILE(name.Next(delims));  // null: no file
    ERRORMSGLINE(after);
    return steps::StandardExit(c);
  }

  if (!cut.NextFile(delims)) return steps::StandardExit(c);
  if (!cut.Skip(delims)) return steps::StandardExit(c);
  if (!cut.NextLine(delims)) return steps::StandardExit(c);
  ERRORMSGLINE(cut.rest);
  return steps::StandardExit(c);
}
