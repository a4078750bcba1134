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
// the colon delimiter is put back in front of the path.
DOVIRIVA_PARSER(AvocetHiTechErrorInfo, "_AVOCETHITECHERRORINFO") {
  steps::Call c;
  char* text = MessageThenLine(c, "^.*[0-9]+[ \t:]+[0-9:]*[ \t:]+[ \t]*\\c");
  if (!text) return c.result;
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

// «Unit1.pas(12) Error: Undeclared identifier: 'x'». The file is the first
// token of the line the message stands on; on the first line of the output
// the buffer start stands in for the line break in front of it.
DOVIRIVA_PARSER(DelphiErrorInfo, "_DELPHIERRORINFO") {
  steps::Call c;
  char* message = steps::OpenMessage(c, steps::Clear::kFields,
                                     "(^|[\r\n \t])[^\r \t]+\\([0-9]+\\) (Fatal|Error|Warning): \\c");
  if (!message) return c.result;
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
