// Parsers of tools that print each message on one line holding the file,
// the line number and the text. Each call finds the next such line with one
// forward search, cuts the fields out of the line text in place, reports
// them and leaves the cursor at the end of the line.
#include <cstring>

#include "parsers/forms.h"
#include "parsers/steps.h"

// «file.ext, line: [warning: ]message»
DOVIRIVA_PARSER(SierraErrorInfo, "_SIERRAERRORINFO") {
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kAllFields, "^.*\\.[a-zA-Z]+, [0-9]+:");
  if (!text) return c.result;

  char* file = steps::SkipBlanks(text);
  char* p = steps::CutAtFirst(file, ',');
  if (!p) return steps::StandardExit(c);
  ERRORSRCFILE(file);

  p = steps::RunToDigit(p);
  if (!*p) return steps::StandardExit(c);
  ERRORLINE(steps::ParseLong(p));
  p = steps::SkipSet(steps::SkipDigits(p), STEPS_BLANKS ":");

  if (steps::StartsWith(p, "warning: ")) {
    c.result = 1;
    p += 9;
  } else {
    c.result = 2;
  }
  if (*p) ERRORMSGLINE(p);
  return steps::StandardExit(c);
}

// «file(line)[:] word message»; a ':' behind the line number marks an error.
DOVIRIVA_PARSER(VLCErrorInfo, "_VLCERRORINFO") {
  steps::Call c;
  // The parentheses group: any line that starts with a name character and
  // holds a digit matches.
  char* text = steps::OpenMessage(c, steps::Clear::kAllFields, "^[a-zA-Z0-9_].*([0-9]+)");
  if (!text) return c.result;

  char* p = steps::RunTo(text, '(');
  bool paren = *p != '\0';
  *p = '\0';
  ERRORSRCFILE(text);
  if (!paren || !p[1]) return steps::StandardExit(c);

  ++p;
  ERRORLINE(steps::ParseLong(p));
  p = steps::SkipBlanks(steps::StepOne(steps::SkipDigits(p)));  // the digits and the ')'
  if (*p == ':') {
    c.result = 2;
    p = steps::SkipBlanks(p + 1);
  } else {
    c.result = 1;
  }
  p = steps::SkipBlanks(steps::SkipNonBlanks(p));  // the kind or code word
  ERRORMSGLINE(p);
  return steps::StandardExit(c);
}

// «file: line: message»; every matched line is an error. Shared by the two
// tools that print this layout.
static ParserResult FileColonLineColon() {
  steps::Call c;
  c.result = 2;
  char* text = steps::OpenMessage(c, steps::Clear::kFields, "^[^ ]*: ?[0-9]+:");
  if (!text) return c.result;

  char* p = steps::CutAtFirst(text, ':');
  if (!p) return steps::StandardExit(c);
  ERRORSRCFILE(text);

  p = steps::SkipBlanks(p);
  char* rest = steps::CutAtFirst(p, ':');
  ERRORLINE(steps::ParseLong(p));
  if (!rest) return steps::StandardExit(c);
  ERRORMSGLINE(steps::SkipBlanks(rest));
  return steps::StandardExit(c);
}

DOVIRIVA_PARSER(AvocetErrorInfo, "_AVOCETERRORINFO") { return FileColonLineColon(); }

DOVIRIVA_PARSER(ZilogZ8ErrorInfo, "_ZILOGZ8ERRORINFO") { return FileColonLineColon(); }

namespace {

#define WATCOM_OWN "^[^ ]*\\([0-9]+\\) ?: (Error|Warning)! [EW][0-9]+:"
#define WATCOM_LOCATION "\\([0-9]+\\) ?: (Error|Warning|Note)! [EWN][0-9]+:"

// Today's compilers also print notes («a.c(3): Note! N2002: 'f' defined in:
// a.c(1)») and names with blanks: the file is all text before the location,
// the message as on the compiler's own line, a note's from its word on.
ParserResult WatcomOtherForm(char* text) {
  char* location = steps::MatchIn(text, WATCOM_LOCATION);
  if (!location) return 0;
  char* line = steps::CutHere(location);
  ERRORSRCFILE(text);
  steps::ReportLine(line);
  char* word = steps::SkipSet(steps::RunTo(line, ')'), ")" STEPS_BLANKS ":");
  if (steps::StartsWith(word, "Note!")) {
    ERRORMSGLINE(word);
    return 1;
  }
  if (char* message = steps::MessageBehind(steps::RunTo(word, ' '), ':')) ERRORMSGLINE(message);
  return steps::StartsWith(word, "Error!") ? 2 : 1;
}

}  // namespace

// «file(line): Error! E123: message» or «... Warning! W201: ...»
DOVIRIVA_PARSER(WatcomErrorInfo, "_WATCOMERRORINFO") {
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kFields, WATCOM_OWN "|^.+" WATCOM_LOCATION);
  if (!text) return c.result;
  if (!MatchString(WATCOM_OWN, text, steps::kForwardRegex, nullptr)) {
    c.result = WatcomOtherForm(text);
    return steps::StandardExit(c);
  }

  char* p = steps::CutAtFirst(text, '(');
  if (!p) return steps::StandardExit(c);
  ERRORSRCFILE(text);
  p = steps::SkipBlanks(p);
  char* rest = steps::CutAtFirst(p, ')');
  ERRORLINE(steps::ParseLong(p));
  if (!rest) return steps::StandardExit(c);

  p = steps::SkipSet(rest, STEPS_BLANKS ":");
  if (steps::StartsWithNoCase(p, "Error!")) {
    c.result = 2;
    p += 6;
  } else if (steps::StartsWithNoCase(p, "Warning!")) {
    c.result = 1;
    p += 8;
  } else {
    return steps::StandardExit(c);
  }
  // Behind the severity word and its blank comes the message code and ':'.
  p = steps::MessageBehind(steps::StepOne(p), ':');
  if (p) ERRORMSGLINE(p);
  return steps::StandardExit(c);
}

// «*** ERROR AT LINE n OF file: message» (also WARNING and REMARK).
DOVIRIVA_PARSER(IntelC386ErrorInfo, "_INTELC386ERRORINFO") {
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kFields,
                                  "^\\*\\*\\* \\c(ERR|WAR|REM).+ AT LINE [0-9]+ OF");
  if (!text) return c.result;

  c.result = steps::StartsWith(text, "ERROR") ? 2 : 1;
  char* p = steps::RunToDigit(text);
  if (!*p) return steps::StandardExit(c);
  char* end = steps::SkipDigits(p);
  char* rest = *end ? end + 1 : end;
  *end = '\0';
  ERRORLINE(steps::ParseLong(p));

  // Past «OF» comes the file word; a ':' that ends it is not part of it.
  p = steps::SkipBlanks(steps::SkipNonBlanks(steps::SkipBlanks(rest)));
  char* file = p;
  end = steps::SkipNonBlanks(p);
  if (end > file && end[-1] == ':') --end;
  char* msg = *end ? end + 1 : end;
  *end = '\0';
  // A line that stops short reports the missing fields as none rather than
  // leaving an earlier message's file or text standing.
  ERRORSRCFILE(*file ? file : nullptr);
  msg = steps::SkipBlanks(msg);
  ERRORMSGLINE(*msg ? msg : nullptr);
  return steps::StandardExit(c);
}

// «*** Error ... n of file: message», keywords in any letter case.
DOVIRIVA_PARSER(iC96ErrorInfo, "_IC96ERRORINFO") {
  steps::Call c;
  if (!steps::FindMessage("^\\*\\*\\* \\c", steps::kForwardRegexNoCase)) return steps::NotFoundExit(c);
  char* text = c.Keep(GetLineText(steps::kWholeLine));
  if (!text) return steps::StandardExit(c);

  if (steps::StartsWithNoCase(text, "Error"))
    c.result = 2;
  else if (steps::StartsWithNoCase(text, "Warning") ||
           steps::StartsWithNoCase(text, "Remark"))
    c.result = 1;
  else
    return steps::StandardExit(c);

  char* p = steps::RunToDigit(text);
  if (!*p) return steps::StandardExit(c);
  ERRORLINE(steps::ParseLong(p));
  p = steps::SkipDigits(p);
  if (!steps::StartsWithNoCase(p, " of ")) return steps::StandardExit(c);
  char* file = p + 4;
  char* space = steps::RunTo(file, ' ');
  if (!*space || space == file || space[-1] != ':') return steps::StandardExit(c);
  space[-1] = '\0';
  ERRORSRCFILE(file);
  ERRORMSGLINE(steps::SkipBlanks(space));
  return steps::StandardExit(c);
}

// «awk: fatal error in file ... n: message»
DOVIRIVA_PARSER(ThompsonAWKErrorInfo, "_THOMPSONAWKERRORINFO") {
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kFields, "awk: fatal error in \\c");
  if (!text) return c.result;
  c.result = 2;

  char* rest = steps::CutWord(text);
  ERRORSRCFILE(text);
  char* p = steps::RunToDigit(rest);
  if (!*p) return steps::StandardExit(c);
  ERRORLINE(steps::ParseLong(p));
  char* msg = steps::MessageBehind(p, ':');
  if (!msg) {
    // No ':' behind the number: whatever follows the number is the message.
    msg = steps::SkipBlanks(steps::SkipDigits(p));
    if (!*msg) msg = nullptr;
  }
  ERRORMSGLINE(msg);
  return steps::StandardExit(c);
}

// «ERROR: file(line): message» or «WARNING: ...»
DOVIRIVA_PARSER(VHDLErrorInfo, "_VHDLERRORINFO") {
  steps::Call c;
  steps::ClearFields();
  if (!steps::FindMessage("(ERROR|WARNING):[ \t]*\\c[^ \t]*\\([0-9]*\\):", steps::kForwardRegexLongest))
    return steps::NotFoundExit(c);
  // The keyword stands in front of the cursor mark, before its ':' and blanks.
  int32_t mark = GetColumn() - 1;
  char* line = steps::ReadWholeLine(c);
  char* text = steps::ReadRest(c);
  if (!line || !text) return steps::StandardExit(c);
  int32_t at = static_cast<int32_t>(std::strlen(line));
  if (mark < at) at = mark;
  while (at > 0 && (line[at - 1] == ' ' || line[at - 1] == '\t')) --at;
  if (at > 0 && line[at - 1] == ':') --at;
  c.result = at >= 5 && steps::StartsWith(line + at - 5, "ERROR") ? 2 : 1;

  char* p = steps::RunTo(text, '(');
  bool paren = *p != '\0';
  *p = '\0';
  ERRORSRCFILE(text);
  if (!paren) return steps::StandardExit(c);
  ++p;
  ERRORLINE(steps::ParseLong(p));
  p = steps::MessageBehind(p, ':');
  if (p) ERRORMSGLINE(p);
  return steps::StandardExit(c);
}

// «...(module) : error L2029: message»; the linker names a module, no line.
// Today's «main.obj : error LNK2019: text» is read by forms::MsLinkLine.
DOVIRIVA_PARSER(MSLinkErrorInfo, "_MSLINKERRORINFO") {
  constexpr const char* kPattern = "\\(\\c.*\\) : (error|warning) L[0-9]+: ";
  if (steps::OtherFormFirst(kPattern, steps::kForwardRegex, forms::kMsLinkPattern, steps::kForwardRegexNoCase))
    return steps::ReadOtherForm(forms::kMsLinkPattern, steps::kForwardRegexNoCase, forms::MsLinkLine);
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kFields, kPattern);
  if (!text) return c.result;

  char* p = steps::CutAtFirst(text, ')');
  if (!p) return steps::StandardExit(c);
  ERRORSRCFILE(text);
  p = steps::MessageBehind(p, ':');
  if (!p) return steps::StandardExit(c);
  c.result = steps::StartsWith(p, "error") ? 2 : 1;
  p = steps::MessageBehind(p, ':');  // behind the message number
  if (p) ERRORMSGLINE(p);
  return steps::StandardExit(c);
}

// «Error on line n of file: message» or «Warning on line ...»
DOVIRIVA_PARSER(SGIFortran77ErrorInfo, "_SGIFORTRAN77ERRORINFO") {
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kFields, "^(Error|Warning) on line [0-9]+ of .*:");
  if (!text) return c.result;

  c.result = steps::StartsWith(text, "Error") ? 2 : 1;
  char* p = steps::RunToDigit(text);
  ERRORLINE(steps::ParseLong(p));
  p = steps::SkipDigits(p);
  if (!steps::StartsWith(p, " of ")) return steps::StandardExit(c);
  p += 4;
  char* rest = steps::CutAtFirst(p, ':');
  if (!rest) return steps::StandardExit(c);
  ERRORSRCFILE(p);
  ERRORMSGLINE(steps::SkipBlanks(rest));
  return steps::StandardExit(c);
}

// Fixed columns: the file word first, the line number at offset 45, the
// column at offset 51 and the message from offset 54 on.
DOVIRIVA_PARSER(UNIBenchErrorInfo, "_UNIBENCHERRORINFO") {
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kFields, "^[^0-9 \t]");
  if (!text) return c.result;
  if (std::strlen(text) < 55) return steps::StandardExit(c);

  steps::CutWord(text);
  ERRORSRCFILE(text);
  ERRORLINE(steps::ParseLong(text + 45));
  ERRORCOLUMN(steps::ParseLong(text + 51));
  ERRORMSGLINE(text + 54);
  c.result = 2;
  return steps::StandardExit(c);
}

// «Error[n]: message (object ...)»; the object file in parentheses is the
// file, no line.
DOVIRIVA_PARSER(ALinkErrorInfo, "_ALINKERRORINFO") {
  steps::Call c;
  c.result = 2;
  char* text = steps::OpenMessage(c, steps::Clear::kFields, "^Error\\[[0-9]+\\]: \\c");
  if (!text) return c.result;

  char* p = steps::CutAtFirst(text, '(');
  if (!p) return steps::StandardExit(c);
  ERRORMSGLINE(text);
  p = steps::SkipBlanks(p);
  *steps::SkipNonBlanks(p) = '\0';
  // Nothing behind the '(': no file, rather than an earlier message's.
  ERRORSRCFILE(*p ? c.Keep(DupString(p)) : nullptr);
  return steps::StandardExit(c);
}
