// Parsers of tools that name the source file once, on a header line above a
// group of messages or on the first line of the output, and print the
// messages without it. Each finds the message first, then the header, and
// reads the other fields from the message line and its neighbours.
#include <cstring>

#include "parsers/set_a/asm96_tags.h"
#include "parsers/state.h"
#include "parsers/steps.h"

using steps::CutHere;
using namespace steps;

namespace {

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// The message on the line below a marker line: read from its start, blanks
// skipped; the cursor stays at the start of that line, below the marker
// line, so the next search cannot find the marker line again. When the
// marker line is the last line its own text is all there is; the cursor then
// goes to its end for the same reason.
void MessageFromLineBelow(steps::Call& c) {
  bool moved = LineDown(1) != 0;
  GotoLineStart();
  char* line = c.Keep(GetLineText(steps::kMaxLine));
  if (line) ERRORMSGLINE(steps::SkipBlanks(line));
  c.Release(line);
  if (!moved) GotoLineEnd();
}

}  // namespace

// «      ***** Undefined symbol *****» below the listing line that holds the
// line number, with «Input Filename : prog.a51» somewhere above. The cursor
// stays behind the stars, where the anchored pattern cannot match again.
DOVIRIVA_PARSER(P2500AD_8051, "_2500AD_8051ERRORINFO") {
  steps::Call c;
  if (!steps::FindMessage("^ +\\*\\*\\*\\*\\* \\c", 0x13)) return steps::QuietNotFoundExit(c);
  steps::FileFromHeader("Input[ \t]+Filename[ \t]+:[ \t]+\\c", 0x11, "\n\t ");
  char* text = steps::ReadRest(c);
  if (!text) return steps::StandardExit(c);
  TRIM(text, "\n\t *");  // the closing stars
  ERRORMSGLINE(text);
  c.Release(text);

  char* above = steps::ReadLineAbove(c, true);
  ERRORLINE(above ? steps::ParseLong(steps::SkipBlanks(above)) : 0);
  ERRORCOLUMN(0);
  c.result = 2;
  return steps::StayExit(c);
}

// «*** [Line:12,Col:5]» with the message on the next line; the file from
// «in include file : name» behind the brackets, else from the nearest
// «Compilation messages for name» above.
DOVIRIVA_PARSER(ObjectView, "_OBJECTVIEWERRORINFO") {
  steps::Call c;
  steps::ClearAllFields();
  if (!steps::FindMessage("^\\*+ \\[Line:\\c[0-9]+,Col:[0-9]+\\]", 0x13))
    return steps::QuietNotFoundExit(c);
  char* text = steps::ReadRest(c);
  if (!text) return steps::StandardExit(c);

  char* p = RunTo(text, ',');
  ERRORLINE(steps::ParseLong(text));
  for (int i = 0; i < 5; ++i) p = StepOne(p);  // «,Col:»
  char* close = RunTo(p, ']');
  ERRORCOLUMN(steps::ParseLong(p));
  char* rest = StepOne(close);

  if (*rest) {
    int32_t length = 0;
    MatchString("in include file : \\c.*$", rest, 0x13, &length);
    if (length > 0)
      ERRORSRCFILE(rest + std::strlen(rest) - length);
    else
      AcceptText(rest);
  } else {
    PushPosition();
    if (!SearchBuffer("^Compilation messages for \\c", 0x11, nullptr)) {
      PopPosition();
      LineDown(1);
      return 0;
    }
    char* header = c.Keep(GetLineText(steps::kMaxLine));
    if (header) ERRORSRCFILE(header);
    c.Release(header);
    PopPosition();
  }
  c.Release(text);

  MessageFromLineBelow(c);
  c.result = 2;
  return steps::StayExit(c);
}

// The first word of the buffer's first line names the file; messages are
// «Line 7: [CAUTION!, ]text».
DOVIRIVA_PARSER(CFW, "_CFWERRORINFO") {
  steps::Call c;
  steps::ClearFields();
  PushPosition();
  GotoLineColumn(1, 1);
  char* first = c.Keep(GetLineText(steps::kMaxLine));
  PopPosition();
  if (!first) {
    GotoLineEnd();
    return 0;
  }
  // Leading blanks are no part of the word; a first line without any word
  // names no file.
  char* word = steps::SkipBlanks(first);
  *steps::SkipNonBlanks(word) = '\0';
  ERRORSRCFILE(*word ? word : nullptr);
  c.Release(first);

  if (!steps::FindMessage("^Line \\c[0-9]", 0x12)) return steps::NotFoundExit(c);
  char* text = steps::ReadRest(c);
  if (!text) return steps::StandardExit(c);
  ERRORLINE(steps::ParseLong(text));
  char* p = steps::SkipBlanks(StepOne(SkipDigits(text)));  // the digits and the ':'
  if (steps::SeverityByKeyword(p, "CAUTION!, ", 10, false)) {
    c.result = 1;
    p += 10;
  } else {
    c.result = 2;
  }
  ERRORMSGLINE(p);
  return steps::StandardExit(c);
}

// «Precompiling emp.pc» names the file of the echo lines «  12  ....^» that
// follow, each with its message on the next line. The name is kept between
// calls until a message search fails.
namespace {
constexpr size_t kOracleSqlFileMax = 260;
char OracleSqlFile[kOracleSqlFileMax + 1];
void OracleSqlReset() { OracleSqlFile[0] = '\0'; }
}  // namespace

DOVIRIVA_STATE_RESET(OracleSqlReset);

DOVIRIVA_PARSER(OracleSQL, "_ORACLESQLERRORINFO") {
  steps::Call c;
  if (!OracleSqlFile[0]) {
    if (!SearchBuffer("Precompiling \\c", 0x12, nullptr)) return 0;
    char* name = c.Keep(GetLineText(steps::kMaxLine));
    if (name) {
      *steps::SkipNonBlanks(name) = '\0';
      std::strncpy(OracleSqlFile, name, kOracleSqlFileMax);
      OracleSqlFile[kOracleSqlFileMax] = '\0';
    }
    c.Release(name);
  }
  ERRORSRCFILE(OracleSqlFile);

  if (!steps::FindMessage("^[ \\t]*\\c[0-9]+[ \\t]*\\.*\\^", 0x12)) {
    OracleSqlReset();
    return 0;
  }
  char* text = steps::ReadRest(c);
  char* digits_end = text ? SkipDigits(text) : nullptr;
  if (!text || digits_end == text) {
    OracleSqlReset();
    return 0;
  }
  ERRORLINE(steps::ParseLong(text));
  // The caret is searched from the end of the digits rather than from behind
  // a cut there, so a caret right behind the number is still found and the
  // run never passes the end of the text.
  char* caret = RunTo(digits_end, '^');
  ERRORCOLUMN(static_cast<int32_t>(caret - text) - 1);
  c.Release(text);

  MessageFromLineBelow(c);
  c.result = 2;
  return steps::StayExit(c);
}

// «#3 LINE 20» gives the tag #3 and the line; the message is on the last line
// of the buffer that carries the tag; «SOURCE FILE: name» above names the
// file.
DOVIRIVA_PARSER(Asm96, "_ASM96ERRORINFO") {
  asm96::BeginCall();
  steps::Call c;
  if (!steps::FindMessage("^#[0-9]+[ \t]*", 0x12)) return steps::QuietNotFoundExit(c);
  char* text = steps::ReadRest(c);
  if (!text) return 0;
  char* behind = CutHere(SkipDigits(StepOne(text)));
  char* tag = c.Keep(DupString(text));
  ERRORLINE(steps::ParseLong(RunToDigit(behind)));
  c.Release(text);

  GotoLineEnd();
  PushPosition();
  if (SearchBuffer("SOURCE FILE: \\c", 0x10, nullptr)) {
    char* file = c.Keep(GetLineText(steps::kMaxLine));
    if (!file) {
      PopPosition();
      return 0;
    }
    ERRORSRCFILE(file);
    c.Release(file);
  } else {
    ERRORSRCFILE(nullptr);
  }

  GotoBufferEnd();
  if (tag && asm96::FindLastTag(tag)) {
    char* line = c.Keep(GetLineText(steps::kMaxLine));
    if (!line) {
      PopPosition();
      return 0;
    }
    ERRORMSGLINE(steps::SkipBlanks(SkipDigits(StepOne(line))));
    c.Release(line);
  } else {
    ERRORMSGLINE(tag);
  }
  PopPosition();  // the end of the message line
  c.result = 2;
  return steps::StayExit(c);
}

// Lint output: messages with a location on their own line, or messages
// without one under a «--- Module: name» header.
namespace {

// A message without location: the text behind its first ':' under the
// nearest module header, whose name is the file.
ParserResult LintUnlocated(steps::Call& c, char* line) {
  if (!SearchBuffer("^--- Module:[ \\t]*\\c", 0x10, nullptr)) return 0;
  ParserResult severity = steps::SeverityByKeyword(line, "Error", 5, false) ? 2 : 1;
  ERRORMSGLINE(SkipSet(StepOne(RunTo(line, ':')), ":" STEPS_BLANKS));
  c.Release(line);
  char* module = c.Keep(GetLineText(steps::kMaxLine));
  if (!module) return severity;
  char* name = steps::SkipBlanks(module);
  TRIM(name, " \t");
  ERRORSRCFILE(name);
  return severity;
}

// «a.c  14  Warning 522: text»: file, an optional line (in parentheses or
// not) and the message; the column from an underscore marker line above.
ParserResult LintMarkerLocated(char* line) {
  if (!SearchBuffer("^[ \\t]*_", 0x10, nullptr)) return 0;
  steps::CaretColumn('_');

  char* p = line;
  while (*p && !steps::IsBlank(static_cast<unsigned char>(*p)) && *p != '(') ++p;
  if (!*p) return 0;
  p = CutHere(p);
  ERRORSRCFILE(line);

  p = SkipSet(p, "(" STEPS_BLANKS);
  if (IsDigit(*p)) {
    char* end = SkipDigits(p);
    if (!*end) return 0;
    char* behind = CutHere(end);
    ERRORLINE(steps::ParseLong(p));
    p = behind;
  }
  if (!*p) return 0;
  // The location may end in «)» and «:» («a.c (14) : Error 10: text»); the
  // severity word and the message follow them.
  p = SkipSet(p, "):" STEPS_BLANKS);
  ParserResult severity = steps::SeverityByKeyword(p, "Error", 5, false) ? 2 : 1;
  ERRORMSGLINE(p);
  return severity;
}

// «a.c 14:7 Error 10: text»: file, line and column, then the message.
ParserResult LintLineColumnLocated(char* line) {
  char* p = steps::SkipNonBlanks(line);
  if (!*p) return 0;
  p = CutHere(p);
  ERRORSRCFILE(line);

  p = steps::SkipBlanks(p);
  if (IsDigit(*p)) {
    char* end = SkipDigits(p);
    if (!*end) return 0;
    ERRORLINE(steps::ParseLong(p));
    p = end;
  }
  if (*p == ':') {
    ++p;
    char* end = SkipDigits(p);
    // No column, or a column that ends the text: nothing is left to report.
    if (end == p || !*end) return 0;
    char* behind = CutHere(end);
    ERRORCOLUMN(static_cast<int16_t>(steps::ParseLong(p)));
    p = behind;
  }
  if (!*p) return 0;
  p = steps::SkipBlanks(p);
  ParserResult severity = steps::SeverityByKeyword(p, "Error", 5, false) ? 2 : 1;
  ERRORMSGLINE(p);
  return severity;
}

// Both lint forms. Line and column start at 0: a message without location
// carries neither, and must not show those of the message before it.
ParserResult Lint(const char* pattern, ParserResult (*located)(char* line)) {
  steps::Call c;
  steps::ClearFields();
  if (!steps::FindMessage(pattern, 0x92)) return 0;
  GotoLineStart();
  PushPosition();
  char* line = steps::ReadRest(c);
  if (!line) {
    DropPosition(1);
    GotoLineEnd();
    return 0;
  }
  if (steps::SeverityByKeyword(line, "Warning", 7, false) || steps::SeverityByKeyword(line, "Error", 5, false) ||
      steps::SeverityByKeyword(line, "Info", 4, false))
    c.result = LintUnlocated(c, line);
  else
    c.result = located(line);
  PopPosition();  // the start of the message line
  GotoLineEnd();
  return c.result;
}

}  // namespace

DOVIRIVA_PARSER(PCLint1, "_PCLINT1ERRORINFO") {
  return Lint(
      "^(.*\\..*[ \\t]+(\\()*[0-9]+(\\))*([ \\t]+:)*[ \\t]+(Error|Warning|Info))|(Error|Warning|Info)",
      LintMarkerLocated);
}

DOVIRIVA_PARSER(PCLint2, "_PCLINT2ERRORINFO") {
  return Lint(
      "((^.*\\..*[ \\t]*[0-9]+:[0-9]+[ \\t]*(Error|Warning|Info))|(Error|Warning|Info)) [0-9]+:",
      LintLineColumnLocated);
}
