// Parsers whose search ends where the message text starts: they report the
// text from there first, then go back to the start of the matched line and
// cut file, line and severity out of the whole line, token by token. Each
// leaves the cursor at the end of the message line (IARAsm: on its caret
// line, two below), so the next call searches on behind the message.
//
// A field whose cut finds no token is not reported.
#include <cctype>
#include <cstring>

#include "parsers/forms.h"
#include "parsers/steps.h"

namespace {

// A severity letter, upper-cased: 'W' gives 1, 'E' 2, anything else 0.
ParserResult SeverityLetter(const char* token) {
  if (!token) return 0;
  int letter = std::toupper(static_cast<unsigned char>(token[0]));
  return letter == 'W' ? 1 : letter == 'E' ? 2 : 0;
}

// The opening these parsers share: line and column cleared, the message
// found and reported from the search's mark to the line end; then the whole
// line, read from its start, for the cuts. Null when the parser ends there
// and returns c.result.
char* MessageThenLine(steps::Call& c, const char* pattern, int32_t flags = steps::kForwardRegex) {
  char* message = steps::OpenMessage(c, steps::Clear::kFields, pattern, flags);
  if (!message) return nullptr;
  ERRORMSGLINE(message);
  c.Release(message);
  GotoLineStart();
  char* text = steps::ReadRest(c);
  if (!text) c.result = steps::StandardExit(c);
  return text;
}

// A file token that may have lost its drive to the colon delimiter: a token
// of one character is a drive letter, joined with ':' and the next token.
// Returns the file (the work block, or a string owned by the call) or null
// when there is no token; report it before the next cut.
char* FileWithDrive(steps::Call& c, steps::Tokens& cut, const char* delimiters) {
  char* token = cut.Next(delimiters);
  if (!token || std::strlen(token) >= 2) return token;
  char* file = AppendString(DupString(token), ":");  // consumes the copy
  if (char* path = cut.Next(delimiters)) file = AppendString(file, path);
  return c.Keep(file);
}

}  // namespace

// «C:\hitech\a.c: 12: undefined identifier: x». A drive letter cut off by
// the colon delimiter is put back in front of the path. The successor's
// linker prints messages without file and line, «:: error: (500) undefined
// symbols:»: the message is the text from the word on, the word the result.
#define AVOCET_HITECH_NO_FILE "^:: (error|warning|advisory): \\([0-9]+\\) "
DOVIRIVA_PARSER(AvocetHiTechErrorInfo, "_AVOCETHITECHERRORINFO") {
  steps::Call c;
  char* text = MessageThenLine(c, AVOCET_HITECH_NO_FILE "|^.*[0-9]+[ \t:]+[0-9:]*[ \t:]+[ \t]*\\c");
  if (!text) return c.result;
  if (MatchString(AVOCET_HITECH_NO_FILE, text, steps::kForwardRegex, nullptr)) {
    char* message = steps::SkipSet(text, ": ");
    ERRORSRCFILE(nullptr);
    ERRORMSGLINE(message);
    c.result = steps::StartsWith(message, "error") ? 2 : 1;
    return steps::StandardExit(c);
  }
  c.result = 2;
  steps::Tokens cut(c, text);
  if (char* file = FileWithDrive(c, cut, " \t:")) ERRORSRCFILE(file);
  cut.NextLine(" \t:");
  return steps::StandardExit(c);
}

// «"a.vsl"(12.5): syntax error». The column, after a point, is optional.
DOVIRIVA_PARSER(VSLErrorInfo, "_VSLERRORINFO") {
  steps::Call c;
  char* text = MessageThenLine(c, "^\"[^ \t]+\"\\([0-9]+.*\\): \\c");
  if (!text) return c.result;
  c.result = 2;
  steps::Tokens cut(c, text);
  cut.NextFile("\" \t");
  cut.NextLine(" \t().\"");
  if (cut.RestStartsWithDigit())
    cut.NextColumn(" \t().");
  return steps::StandardExit(c);
}

// «"a.c", line 12: error (dcc:1525): identifier x not declared». A message
// that starts with warning or info is a warning, any other an error. Names
// with blanks and messages without a file are read by forms::DiabLine.
DOVIRIVA_PARSER(DiabCppErrorInfo, "_DIABCPPERRORINFO") {
  constexpr const char* kPattern = "^\"[^ \t]+\", line [0-9]+: \\c";
  if (steps::OtherFormFirst(kPattern, steps::kForwardRegex, forms::kDiabPattern, steps::kForwardRegexNoCase))
    return steps::ReadOtherForm(forms::kDiabPattern, steps::kForwardRegexNoCase, forms::DiabLine);
  steps::Call c;
  char* message = steps::OpenMessage(c, steps::Clear::kFields, kPattern);
  if (!message) return c.result;
  ERRORMSGLINE(message);
  ParserResult severity = forms::DiabSeverity(message);
  c.Release(message);
  GotoLineStart();
  char* text = steps::ReadRest(c);
  if (!text) return steps::StandardExit(c);
  c.result = severity ? severity : 2;
  steps::Tokens cut(c, text);
  cut.NextFile("\" \t");
  cut.Skip(" \t\",:");  // the word "line"
  cut.NextLine(" \t\",:");
  return steps::StandardExit(c);
}

// «test.z80[12] - Error 23: Undefined symbol». The file is all text before
// the bracket, blanks included.
DOVIRIVA_PARSER(SofttoolsZ80ErrorInfo, "_SOFTTOOLSZ80ERRORINFO") {
  steps::Call c;
  char* text =
      MessageThenLine(c, "^.*\\[[0-9]+\\].*(Error|Warning) [0-9]+:? \\c[^ \t]", steps::kForwardRegexNoCase);
  if (!text) return c.result;
  steps::Tokens cut(c, text);
  cut.NextFile("[]");
  cut.NextLine("[]- \t");
  c.result = steps::ErrorOrWarning(cut.rest);
  return steps::StandardExit(c);
}

// «"a.c",12  Error[Pe020]: identifier "y" is undefined», with the caret
// line «  ----^» above it giving the column. Only the line right above
// counts: a caret further down belongs to a later message, and the cursor
// stays on this message line so that the next call finds that message.
// Today's forms (letter codes, names with blanks, remarks, «file(12) :»,
// messages without a location) are read by forms::IarLine.
DOVIRIVA_PARSER(IARCErrorInfo, "_IARCERRORINFO") {
  constexpr const char* kPattern = "\"[^ \t]+\",[0-9]+[ \t]+(Error|Warning)\\[[0-9]+\\]: \\c";
  if (steps::OtherFormFirst(kPattern, steps::kForwardRegex, forms::kIarPattern, steps::kForwardRegex))
    return steps::ReadOtherForm(forms::kIarPattern, steps::kForwardRegex, forms::IarLine);
  steps::Call c;
  char* text = MessageThenLine(c, kPattern);
  if (!text) return c.result;
  steps::Tokens cut(c, text);
  cut.NextFile("\" \t,");
  cut.NextLine(" \t\",:");
  c.result = steps::StartsWithNoCase(cut.rest, "warning") ? 1 : 2;
  if (char* above = steps::ReadLineAbove(c, true)) {
    int32_t caret = MatchString("\\^$", above, steps::kForwardRegex, nullptr);
    if (caret > 0) ERRORCOLUMN(caret);
  }
  return steps::StandardExit(c);
}

// «Warning in 2/14 of "inc.s": text» names the file; «Error in 12 : text»
// does not (the source buffer's) and takes its column from the caret line
// two below, «    ^», where the cursor is then left.
// The assemblers of today print the compilers' forms (forms::IarLine).
DOVIRIVA_PARSER(IARAsmErrorInfo, "_IARASMERRORINFO") {
  constexpr const char* kPattern = "^(Error|Warning) in [0-9]+.*: \\c";
  if (steps::OtherFormFirst(kPattern, steps::kForwardRegex, forms::kIarPattern, steps::kForwardRegex))
    return steps::ReadOtherForm(forms::kIarPattern, steps::kForwardRegex, forms::IarLine);
  steps::Call c;
  char* text = MessageThenLine(c, kPattern);
  if (!text) return c.result;
  steps::Tokens cut(c, text);
  c.result = steps::StartsWithNoCase(cut.Next(" \t"), "warning") ? 1 : 2;
  cut.Skip(" \t");  // the word "in"
  char* number = cut.Next(" \t/:");
  if (cut.RestStartsWithDigit()) {
    cut.NextLine(" \t/");
    cut.Skip(" \t\"");
    cut.NextFile(" \t\"\r");
    return steps::StandardExit(c);
  }
  steps::ReportLine(number);
  steps::FileFromSourceBuffer();
  // The caret line must be the line two below, a caret behind blanks only;
  // otherwise the lines below are left for the next call (they may be
  // messages) and no column is given.
  int32_t home = GetOffset();
  if (LineDown(2)) {
    GotoLineStart();
    char* below = steps::ReadRest(c);
    const char* caret = below ? below + std::strspn(below, " \t") : nullptr;
    if (caret && *caret == '^') {
      NextChar(static_cast<int32_t>(caret - below));
      ERRORCOLUMN(GetColumn());
    } else {
      SetOffset(home);
    }
  }
  return steps::StandardExit(c);
}

namespace {

// Delphi's own message line, and the lines the whole-line cut below reads
// as it stands: a name without blanks or parentheses at the line start.
constexpr const char* kDelphiMessage = "(^|[\r\n \t])[^\r \t]+\\([0-9]+\\) (Fatal|Error|Warning): \\c";
constexpr const char* kDelphiPlainLine = "^[ \t]*[^ \t\r()]+\\([0-9]+\\) (Fatal|Error|Warning): ";
// Every line any Delphi form may stand on; which form it is, the line
// itself tells.
constexpr const char* kDelphiAnyLine =
    "(^|[\r\n \t])[^\r \t]+\\([0-9]+\\) (Fatal|Error|Warning): "
    "|^.*\\([0-9]+\\) Hint: "
    "|^.*\\([0-9]+(,[0-9]+)?\\): ([Hh]int warning|[Ww]arning|[Ee]rror|[Ff]atal( [Ee]rror)?) [A-Z][0-9]+: "
    "|^\\[(dcc[0-9A-Za-z]* )?(Fatal Error|Error|Warning|Hint)\\] "
    "|^(Fatal|Error|Warning|Hint): [EFHW][0-9]+ ";

// The « [C:\src\app.dproj]» that MSBuild puts behind a line is no part of
// the message.
void CutProjectSuffix(char* text) {
  char* open = std::strrchr(text, '[');
  if (!open || open == text || open[-1] != ' ') return;
  size_t length = std::strlen(open);
  if (length >= 6 && std::strcmp(open + length - 5, "proj]") == 0) open[-1] = '\0';
}

// The file in front of a location: blanks skipped, and behind the last
// «: » when MSBuild put its own location and word in front
// («…Targets(150,5): warning : C:\src\x.pas(469) Warning: …»).
void ReportNameBefore(char* line, char* location) {
  *location = '\0';
  char* name = line;
  for (char* p = line; (p = std::strstr(p, ": ")) != nullptr; p += 2) name = p + 2;
  ERRORSRCFILE(steps::SkipBlanks(name));
}

// The forms Delphi's own message cut cannot take, read from the whole line;
// the result, or 0 when the line is none of them.
//   C:\Delphi Projects\x.pas(469) Warning: W1000 text    (blanks in the name)
//   …Targets(150,5): warning : C:\src\x.pas(469) Warning: W1000 text
//   Unit1.pas(30) Hint: H2164 text
//   x.pas(4522): Hint warning H2164: text               (MSBuild)
//   [dcc32 Error] Unit1.pas(28): E2003 text             (the IDE's list)
//   Fatal: F1026 File not found: 'x.dpr'                 (no location)
// The message is the text behind the location, with the severity word where
// the line has it there; behind a name with blanks it starts behind the
// word, as on Delphi's own line.
ParserResult DelphiOtherForm(char* line) {
  int32_t at = 0;
  if (MatchString("^\\[(dcc[0-9A-Za-z]* )?(Fatal Error|Error|Warning|Hint)\\] ", line, steps::kForwardRegex,
                  nullptr)) {
    char* word = steps::StepOne(line);  // behind the bracket, or the compiler's name
    if (steps::StartsWith(word, "dcc")) word = steps::StepOne(steps::RunTo(word, ' '));
    ParserResult result = steps::StartsWith(word, "Warning") || steps::StartsWith(word, "Hint") ? 1 : 2;
    char* text = steps::SkipBlanks(steps::StepOne(steps::RunTo(word, ']')));
    if ((at = MatchString("\\([0-9]+\\): ", text, steps::kForwardRegex, nullptr)) > 0) {
      char* location = text + at - 1;
      char* number = steps::StepOne(location);
      ReportNameBefore(text, location);
      steps::ReportLine(number);
      text = steps::SkipBlanks(steps::StepOne(steps::RunTo(number, ':')));
    } else {
      ERRORSRCFILE(nullptr);
    }
    CutProjectSuffix(text);
    ERRORMSGLINE(text);
    return result;
  }
  if (MatchString("^(Fatal|Error|Warning|Hint): [EFHW][0-9]+ ", line, steps::kForwardRegex, nullptr)) {
    ERRORSRCFILE(nullptr);
    CutProjectSuffix(line);
    ERRORMSGLINE(line);
    return steps::StartsWith(line, "Warning") || steps::StartsWith(line, "Hint") ? 1 : 2;
  }
  if ((at = MatchString("\\([0-9]+(,[0-9]+)?\\): ([Hh]int warning|[Ww]arning|[Ee]rror|[Ff]atal( [Ee]rror)?) "
                        "[A-Z][0-9]+: ",
                        line, steps::kForwardRegex, nullptr)) > 0) {
    char* location = line + at - 1;
    char* number = steps::StepOne(location);
    char* behind = steps::SkipDigits(number);
    if (*behind == ',') steps::ReportColumn(steps::StepOne(behind));
    ReportNameBefore(line, location);
    steps::ReportLine(number);
    char* text = steps::SkipBlanks(steps::StepOne(steps::RunTo(behind, ':')));
    CutProjectSuffix(text);
    ERRORMSGLINE(text);
    return steps::StartsWithNoCase(text, "hint") || steps::StartsWithNoCase(text, "warning") ? 1 : 2;
  }
  if ((at = MatchString("\\([0-9]+\\) (Fatal|Error|Warning|Hint): ", line, steps::kForwardRegex,
                        nullptr)) > 0) {
    char* location = line + at - 1;
    char* number = steps::StepOne(location);
    char* word = steps::SkipBlanks(steps::StepOne(steps::RunTo(number, ')')));
    ParserResult result = steps::StartsWith(word, "Warning") || steps::StartsWith(word, "Hint") ? 1 : 2;
    ReportNameBefore(line, location);
    steps::ReportLine(number);
    char* text =
        steps::StartsWith(word, "Hint") ? word : steps::SkipBlanks(steps::StepOne(steps::RunTo(word, ':')));
    CutProjectSuffix(text);
    ERRORMSGLINE(text);
    return result;
  }
  return 0;
}

// Delphi's own cut, cursor at the message text: the file is the first token
// of the line the message stands on; on the first line of the output the
// buffer start stands in for the line break in front of it.
ParserResult DelphiMessage(steps::Call& c) {
  char* message = steps::ReadRest(c);
  if (!message) return steps::StandardExit(c);
  ERRORMSGLINE(message);
  c.Release(message);
  if (SearchBuffer("[\r\n]", steps::kBackwardRegex, nullptr))
    NextChar(1);
  else
    GotoLineStart();  // no line break before: the first line of the output
  char* text = steps::ReadRest(c);
  if (!text) return steps::StandardExit(c);
  steps::Tokens cut(c, text);
  cut.NextFile(" \t\r()");
  cut.NextLine(" \t\r()");
  c.result = steps::StartsWithNoCase(cut.Next(" \t\r():"), "warning") ? 1 : 2;
  return steps::StandardExit(c);
}

}  // namespace

// The last of the parts a carriage return divides a line into, without the
// carriage returns that end it: the compiler rewrites its progress line
// («Unit1.pas(12)») with carriage returns, and the message comes last.
char* LastPart(char* line) {
  size_t length = std::strlen(line);
  while (length > 0 && line[length - 1] == '\r') line[--length] = '\0';
  char* part = std::strrchr(line, '\r');
  return part ? part + 1 : line;
}

// «Unit1.pas(12) Error: Undeclared identifier: 'x'», and the forms of
// DelphiOtherForm. The compiler's own cut takes the line whenever the part
// that holds the message begins with a plain name; a line that only the
// loose search finds is passed over.
DOVIRIVA_PARSER(DelphiErrorInfo, "_DELPHIERRORINFO") {
  steps::Call c;
  steps::ClearFields();
  for (;;) {
    if (!steps::FindMessage(kDelphiAnyLine)) return steps::NotFoundExit(c);
    if (GetChar() < 0) NextChar(1);  // the line break in front of the message line
    int32_t found = GetOffset();
    int32_t line_start = found - (GetColumn() - 1);
    char* rest = steps::ReadRest(c);
    if (!rest) return steps::StandardExit(c);
    int32_t own = MatchString(kDelphiMessage, rest, steps::kForwardRegex, nullptr);
    c.Release(rest);
    char* line = steps::ReadWholeLine(c);
    if (!line) return steps::StandardExit(c);
    if (own > 0) {
      int32_t mark = found + own - 1;  // where the message text starts
      const char* part = line;
      for (int32_t i = 0; i < mark - line_start && line[i]; ++i)
        if (line[i] == '\r') part = line + i + 1;
      if (MatchString(kDelphiPlainLine, part, steps::kForwardRegex, nullptr)) {
        SetOffset(mark);
        return DelphiMessage(c);
      }
    }
    if ((c.result = DelphiOtherForm(LastPart(line))) != 0) return steps::StandardExit(c);
    if (own > 0) {
      SetOffset(found + own - 1);
      return DelphiMessage(c);
    }
    GotoLineEnd();
  }
}

// «CC86-E-SYNTAX: a.c: 12: missing ;». The file token loses the colon
// behind it.
DOVIRIVA_PARSER(OrganonCC86ErrorInfo, "_ORGANONCC86ERRORINFO") {
  steps::Call c;
  char* text = MessageThenLine(c, "^CC86-(W|E)-.*: [0-9]+: \\c");
  if (!text) return c.result;
  steps::Tokens cut(c, text);
  cut.Skip(" \t-");
  c.result = SeverityLetter(cut.Next(" \t-"));
  cut.Skip(" \t-:");
  if (char* file = cut.Next(" \t")) {
    size_t length = std::strlen(file);
    if (length > 0 && file[length - 1] == ':') file[length - 1] = '\0';
    ERRORSRCFILE(file);
  }
  cut.NextLine(" \t:");
  return steps::StandardExit(c);
}

// «AS86-E-UNDEF: C:\src\a.asm:12:undefined symbol». The drive letter cut
// off by the colon delimiter is put back in front of the path.
DOVIRIVA_PARSER(OrganonASM86ErrorInfo, "_ORGANONASM86ERRORINFO") {
  steps::Call c;
  char* text = MessageThenLine(c, "^AS86-(W|E)-.*:[0-9]+:\\c");
  if (!text) return c.result;
  steps::Tokens cut(c, text);
  cut.Skip(" \t-");
  c.result = SeverityLetter(cut.Next(" \t-"));
  cut.Skip(" \t-:");
  if (char* file = FileWithDrive(c, cut, " \t:")) ERRORSRCFILE(file);
  cut.NextLine(" \t:");
  return steps::StandardExit(c);
}

// «Line #12, ERROR #23: Undefined symbol». The file is the source buffer's.
DOVIRIVA_PARSER(MetaLinkErrorInfo, "_METALINKERRORINFO") {
  steps::Call c;
  char* text = MessageThenLine(c, "^Line #[0-9]+,[ \t]+(ERROR|WARNING)[ \t]+#[0-9]+:[ \t]+\\c[^ \t]",
                               steps::kForwardRegexNoCase);
  if (!text) return c.result;
  steps::Tokens cut(c, text);
  cut.Skip(" \t#,");  // the word "Line"
  cut.NextLine(" \t#,");
  char* severity = cut.Next(" \t#,");
  if (steps::EqualsNoCase(severity, "ERROR"))
    c.result = 2;
  else if (steps::EqualsNoCase(severity, "WARNING"))
    c.result = 1;
  else
    return steps::StandardExit(c);
  cut.Skip(" \t:");  // the message number
  steps::FileFromSourceBuffer();
  return steps::StandardExit(c);
}

// «test.asm Line 12 - Error 5: Undefined symbol».
DOVIRIVA_PARSER(Avocet6502ErrorInfo, "_AVOCET6502ERRORINFO") {
  steps::Call c;
  char* text =
      MessageThenLine(c, "^.*Line[ \t]+[0-9].*-.*(Error|Warning) [0-9]+:[ \t]\\c", steps::kForwardRegexNoCase);
  if (!text) return c.result;
  steps::Tokens cut(c, text);
  cut.NextFile(" \t");
  cut.Skip("[]- \t");  // the word "Line"
  cut.NextLine("- \t");
  c.result = steps::ErrorOrWarning(cut.rest);
  return steps::StandardExit(c);
}

// «C:\src\a.c:12: undefined». The first two characters are kept as they
// stand, so a drive colon survives the colon delimiter.
DOVIRIVA_PARSER(AvocetHiTechCGErrorInfo, "_AVOCETHITECHCGERRORINFO") {
  steps::Call c;
  char* text = MessageThenLine(c, "^.+:[0-9]+:[ \t]+\\c");
  if (!text) return c.result;
  c.result = 2;
  char head[3] = {};
  size_t kept = 0;
  while (kept < 2 && text[kept]) {
    head[kept] = text[kept];
    ++kept;
  }
  steps::Tokens cut(c, text + kept);
  char* file = DupString(head);
  if (char* token = cut.Next(" \t:")) file = AppendString(file, token);  // consumes the copy
  ERRORSRCFILE(file);
  FreeString(file);
  cut.NextLine(" \t:");
  return steps::StandardExit(c);
}
