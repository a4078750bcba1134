// Parsers of tools that name the source file once, on a header line above a
// group of messages or on the first line of the output, and print the
// messages without it. Each finds the message first, then the header, and
// reads the other fields from the message line and its neighbours.
#include <cstring>

#include "parsers/set_a/asm96_tags.h"
#include "parsers/state.h"
#include "parsers/steps.h"

namespace {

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
DOVIRIVA_PARSER(P2500AD_8051ErrorInfo, "_2500AD_8051ERRORINFO") {
  steps::Call c;
  if (!steps::FindMessage("^ +\\*\\*\\*\\*\\* \\c", steps::kForwardRegexNoCase))
    return steps::QuietNotFoundExit(c);
  steps::FileFromHeader("Input[ \t]+Filename[ \t]+:[ \t]+\\c", steps::kBackwardRegexNoCase, "\n\t ");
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
DOVIRIVA_PARSER(ObjectViewErrorInfo, "_OBJECTVIEWERRORINFO") {
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kAllFields, "^\\*+ \\[Line:\\c[0-9]+,Col:[0-9]+\\]",
                                  steps::kForwardRegexNoCase, steps::NotFound::kStay);
  if (!text) return c.result;

  char* p = steps::RunTo(text, ',');
  ERRORLINE(steps::ParseLong(text));
  for (int i = 0; i < 5; ++i) p = steps::StepOne(p);  // «,Col:»
  char* close = steps::RunTo(p, ']');
  ERRORCOLUMN(steps::ParseLong(p));
  char* rest = steps::StepOne(close);

  if (*rest) {
    int32_t length = 0;
    MatchString("in include file : \\c.*$", rest, steps::kForwardRegexNoCase, &length);
    if (length > 0)
      ERRORSRCFILE(rest + std::strlen(rest) - length);
    else
      AcceptText(rest);
  } else {
    PushPosition();
    if (!SearchBuffer("^Compilation messages for \\c", steps::kBackwardRegexNoCase, nullptr)) {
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
DOVIRIVA_PARSER(CFWErrorInfo, "_CFWERRORINFO") {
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

  char* text = steps::OpenMessage(c, steps::Clear::kNothing, "^Line \\c[0-9]");
  if (!text) return c.result;
  ERRORLINE(steps::ParseLong(text));
  char* p = steps::SkipBlanks(steps::StepOne(steps::SkipDigits(text)));  // the digits and the ':'
  if (steps::StartsWith(p, "CAUTION!, ")) {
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
//
// Today's precompiler names file, line and column on the message itself:
//   Error at line 41, column 10 in file x.hpp          (a header; the source
//   Semantic error at line 528, column 5, file x.pc:   line, a marker line and
//       ...                                            the coded message
//   PCS-S-02201, Encountered the symbol "(" ...        follow below it)
//   PCC-02150: error at line 49, column 27 in file x.pc
//   PCC-00003: text in line 12 of file x.hpp
// Those lines are found by the same searches, wherever they stand.
namespace {
constexpr size_t kOracleSqlFileMax = 260;
char OracleSqlFile[kOracleSqlFileMax + 1];
void OracleSqlReset() { OracleSqlFile[0] = '\0'; }

#define ORACLE_HEADER \
  "^[ \t]*([A-Z][a-z]+ )?([Ee]rror|[Ww]arning) at line [0-9]+, column [0-9]+(,| in) file [^ \t]"
#define ORACLE_CODED \
  "^[A-Z][A-Z][A-Z]-([A-Z]-)?[0-9]+[:,] .*(at|in) line [0-9]+(, column [0-9]+)?(,| in| of) file [^ \t]"
#define ORACLE_ECHO "^[ \t]*[0-9]+[ \t]*\\.*\\^"
constexpr const char* kOracleCodeLine = "^[A-Z][A-Z][A-Z]-[A-Z]-[0-9]+[:,] ";
constexpr int kOracleCodeLineReach = 5;  // lines below a header searched for its message

// The severity letter of a coded message («PCC-W-…»): a warning or an
// informational message gives 1, anything else 2.
ParserResult OracleCodeResult(const char* text) {
  const char* letter = text + 4;
  return text[3] == '-' && letter[0] && letter[1] == '-' && (*letter == 'W' || *letter == 'I') ? 1 : 2;
}

// File (behind the last « file »), line and column of a located line.
void ReportOracleLocation(char* line) {
  char* at = steps::MatchIn(line, "line [0-9]");
  if (!at) return;
  char* number = steps::RunToDigit(at);
  steps::ReportLine(number);
  int32_t column = MatchString("column [0-9]", number, steps::kForwardRegex, nullptr);
  if (column > 0) steps::ReportColumn(steps::RunToDigit(number + column - 1));
  char* name = line;
  for (char* p = line; (p = std::strstr(p, " file ")) != nullptr; p += 6) name = p + 6;
  name = steps::SkipBlanks(name);
  TRIM(name, " \t\r:");
  ERRORSRCFILE(name);
}

// One of today's located lines at the cursor (the line start). A header's
// message is the first coded message in the few lines below it, before the
// next located line; the cursor is left at its end. Without one, and for the
// one-line form, the line itself is the message.
ParserResult OracleLocated(steps::Call& c) {
  steps::ClearFields();
  char* line = steps::ReadWholeLine(c);
  if (!line) return steps::StandardExit(c);
  if (!MatchString(ORACLE_HEADER, line, steps::kForwardRegex, nullptr)) {
    ERRORMSGLINE(line);
    c.result = OracleCodeResult(line);
    ReportOracleLocation(line);
    return steps::StandardExit(c);
  }
  c.result = MatchString("^[ \t]*([A-Z][a-z]+ )?[Ww]arning", line, steps::kForwardRegex, nullptr) ? 1 : 2;
  ERRORMSGLINE(steps::SkipBlanks(line));
  ReportOracleLocation(line);
  int32_t home = GetOffset();
  for (int i = 0; i < kOracleCodeLineReach && LineDown(1); ++i) {
    GotoLineStart();
    char* below = steps::ReadRest(c);
    if (!below || MatchString(ORACLE_HEADER "|" ORACLE_CODED, below, steps::kForwardRegex, nullptr)) break;
    if (MatchString(kOracleCodeLine, below, steps::kForwardRegex, nullptr)) {
      ERRORMSGLINE(below);
      c.result = OracleCodeResult(below);
      return steps::StandardExit(c);
    }
    c.Release(below);
  }
  SetOffset(home);
  return steps::StandardExit(c);
}

}  // namespace

DOVIRIVA_STATE_RESET(OracleSqlReset);

DOVIRIVA_PARSER(OracleSQLErrorInfo, "_ORACLESQLERRORINFO") {
  steps::Call c;
  if (!OracleSqlFile[0]) {
    // The «Precompiling» line. A match at a line start is an echo line,
    // which names no file before it and is passed over, or a located line,
    // reported at once.
    for (;;) {
      if (!steps::FindMessage("Precompiling \\c|" ORACLE_ECHO "|" ORACLE_HEADER "|" ORACLE_CODED))
        return 0;
      if (GetColumn() != 1) break;
      char* line = steps::ReadRest(c);
      if (line && MatchString(ORACLE_HEADER "|" ORACLE_CODED, line, steps::kForwardRegex, nullptr))
        return OracleLocated(c);
      c.Release(line);
      NextChar(1);
    }
    char* name = c.Keep(GetLineText(steps::kMaxLine));
    if (name) {
      *steps::SkipNonBlanks(name) = '\0';
      std::strncpy(OracleSqlFile, name, kOracleSqlFileMax);
      OracleSqlFile[kOracleSqlFileMax] = '\0';
    }
    c.Release(name);
  }
  ERRORSRCFILE(OracleSqlFile);

  if (!steps::FindMessage("^[ \\t]*\\c[0-9]+[ \\t]*\\.*\\^|" ORACLE_HEADER "|" ORACLE_CODED)) {
    OracleSqlReset();
    return 0;
  }
  char* text = steps::ReadRest(c);
  if (text && !steps::IsDigit(*text)) return OracleLocated(c);
  char* digits_end = text ? steps::SkipDigits(text) : nullptr;
  if (!text || digits_end == text) {
    OracleSqlReset();
    return 0;
  }
  ERRORLINE(steps::ParseLong(text));
  // The caret is searched from the end of the digits rather than from behind
  // a cut there, so a caret right behind the number is still found and the
  // run never passes the end of the text.
  char* caret = steps::RunTo(digits_end, '^');
  ERRORCOLUMN(static_cast<int32_t>(caret - text) - 1);
  c.Release(text);

  MessageFromLineBelow(c);
  // A coded message says its severity: «PCC-W-…» is a warning.
  char* message = steps::ReadWholeLine(c);
  const char* code = message ? steps::SkipBlanks(message) : nullptr;
  c.result = code && MatchString(kOracleCodeLine, code, steps::kForwardRegex, nullptr) ? OracleCodeResult(code) : 2;
  return steps::StayExit(c);
}

// «#3 LINE 20» gives the tag #3 and the line; the message is on the last line
// of the buffer that carries the tag; «SOURCE FILE: name» above names the
// file.
DOVIRIVA_PARSER(Asm96ErrorInfo, "_ASM96ERRORINFO") {
  asm96::BeginCall();
  steps::Call c;
  if (!steps::FindMessage("^#[0-9]+[ \t]*", steps::kForwardRegex)) return steps::QuietNotFoundExit(c);
  char* text = steps::ReadRest(c);
  if (!text) return 0;
  char* behind = steps::CutHere(steps::SkipDigits(steps::StepOne(text)));
  char* tag = c.Keep(DupString(text));
  ERRORLINE(steps::ParseLong(steps::RunToDigit(behind)));
  c.Release(text);

  GotoLineEnd();
  PushPosition();
  if (SearchBuffer("SOURCE FILE: \\c", steps::kBackwardRegex, nullptr)) {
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
    ERRORMSGLINE(steps::SkipBlanks(steps::SkipDigits(steps::StepOne(line))));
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

// The module header names the file; today's lint puts the language behind
// it («--- Module:   a.c (C)»), which is no part of the name.
void ReportModuleName(char* module) {
  char* name = steps::SkipBlanks(module);
  TRIM(name, " \t");
  size_t length = std::strlen(name);
  for (const char* language : {" (C)", " (C++)"}) {
    size_t tail = std::strlen(language);
    if (length > tail && std::strcmp(name + length - tail, language) == 0) {
      name[length - tail] = '\0';
      TRIM(name, " \t");
      break;
    }
  }
  ERRORSRCFILE(name);
}

// A message without location: the text behind its first ':' under the
// nearest module header, whose name is the file.
ParserResult LintUnlocated(steps::Call& c, char* line) {
  if (!SearchBuffer("^--- Module:[ \\t]*\\c", steps::kBackwardRegex, nullptr)) return 0;
  ParserResult severity = steps::StartsWith(line, "Error") ? 2 : 1;
  ERRORMSGLINE(steps::SkipSet(steps::StepOne(steps::RunTo(line, ':')), ":" STEPS_BLANKS));
  c.Release(line);
  char* module = c.Keep(GetLineText(steps::kMaxLine));
  if (!module) return severity;
  ReportModuleName(module);
  return severity;
}

// «a.c  14  Warning 522: text»: file, an optional line (in parentheses or
// not) and the message; the column from an underscore marker line above.
ParserResult LintMarkerLocated(char* line) {
  if (!SearchBuffer("^[ \\t]*_", steps::kBackwardRegex, nullptr)) return 0;
  steps::CaretColumn('_');

  char* p = line;
  while (*p && !steps::IsBlank(static_cast<unsigned char>(*p)) && *p != '(') ++p;
  if (!*p) return 0;
  p = steps::CutHere(p);
  ERRORSRCFILE(line);

  p = steps::SkipSet(p, "(" STEPS_BLANKS);
  if (steps::IsDigit(*p)) {
    char* end = steps::SkipDigits(p);
    if (!*end) return 0;
    char* behind = steps::CutHere(end);
    ERRORLINE(steps::ParseLong(p));
    p = behind;
  }
  if (!*p) return 0;
  // The location may end in «)» and «:» («a.c (14) : Error 10: text»); the
  // severity word and the message follow them.
  p = steps::SkipSet(p, "):" STEPS_BLANKS);
  ParserResult severity = steps::StartsWith(p, "Error") ? 2 : 1;
  ERRORMSGLINE(p);
  return severity;
}

// «a.c 14:7 Error 10: text»: file, line and column, then the message.
ParserResult LintLineColumnLocated(char* line) {
  char* p = steps::SkipNonBlanks(line);
  if (!*p) return 0;
  p = steps::CutHere(p);
  ERRORSRCFILE(line);

  p = steps::SkipBlanks(p);
  if (steps::IsDigit(*p)) {
    char* end = steps::SkipDigits(p);
    if (!*end) return 0;
    ERRORLINE(steps::ParseLong(p));
    p = end;
  }
  if (*p == ':') {
    ++p;
    char* end = steps::SkipDigits(p);
    // No column, or a column that ends the text: nothing is left to report.
    if (end == p || !*end) return 0;
    char* behind = steps::CutHere(end);
    ERRORCOLUMN(static_cast<int16_t>(steps::ParseLong(p)));
    p = behind;
  }
  if (!*p) return 0;
  p = steps::SkipBlanks(p);
  ParserResult severity = steps::StartsWith(p, "Error") ? 2 : 1;
  ERRORMSGLINE(p);
  return severity;
}

// The kind of a message in the words of both lint generations (capitals in
// the older, small letters in today's), with its number and a colon.
#define LINT_KIND "([Ee]rror|[Ww]arning|[Ii]nfo|[Nn]ote|[Ss]upplemental) [0-9]+:"

// The location forms lint prints by its format options, each as the text
// from the end of the file name up to the kind of message.
enum class LintForm { kParenthesis, kColons, kLineColumn, kLineOnly };
struct LintFormPattern {
  LintForm form;
  const char* pattern;
};
constexpr LintFormPattern kLintForms[] = {
    {LintForm::kParenthesis, "[ \t]*\\([0-9]+(,[0-9]+)?\\)[ \t]*:[ \t]*" LINT_KIND},  // a.c(974): Error 40:
    {LintForm::kColons, ":[0-9]+(:[0-9]+)?:[ \t]*" LINT_KIND},                      // a.c:14:7: warning 522:
    {LintForm::kLineColumn, "[ \t]+[0-9]+:[0-9]+[ \t]+" LINT_KIND},                  // a.c 14:7 Error 10:
    {LintForm::kLineOnly, "[ \t]+\\(*[0-9]+\\)*([ \t]+:)*[ \t]+" LINT_KIND},         // a.c  14  Warning 522:
};

// Where the parts of a located line lie; the line itself is not cut.
struct LintLocation {
  LintForm form;
  char* name;         // the file name, from the first non-blank of the line
  char* name_end;     // the first character behind it
  char* line_number;
  char* column;       // null: none printed
  char* kind;         // the message: kind, number and text
};

// The location of a line whose file name ends before one of the forms (the
// line-and-column form only where asked for); the file is all text in
// front of it, blanks included. False for none, or no name in front of it.
bool FindLintLocation(char* line, bool line_column, LintLocation* out) {
  for (const LintFormPattern& f : kLintForms) {
    if (f.form == LintForm::kLineColumn && !line_column) continue;
    int32_t at = MatchString(f.pattern, line, steps::kForwardRegex, nullptr);
    if (at <= 0) continue;
    out->form = f.form;
    out->name = steps::SkipBlanks(line);
    out->name_end = line + at - 1;
    if (out->name >= out->name_end) return false;
    out->line_number = steps::RunToDigit(out->name_end);
    char* behind = steps::SkipDigits(out->line_number);
    out->column = (*behind == ',' || *behind == ':') && steps::IsDigit(behind[1]) ? behind + 1 : nullptr;
    out->kind = steps::MatchIn(behind, LINT_KIND);
    return out->kind != nullptr;
  }
  return false;
}

// The kind words and names the tool's own cuts read right: a capital kind
// word, a name without blanks or parentheses.
bool OwnKindAndName(const LintLocation& at) {
  if (!steps::StartsWith(at.kind, "Error") && !steps::StartsWith(at.kind, "Warning") &&
      !steps::StartsWith(at.kind, "Info"))
    return false;
  for (const char* p = at.name; p < at.name_end; ++p)
    if (steps::IsBlank(static_cast<unsigned char>(*p)) || *p == '(' || *p == ')') return false;
  return true;
}

bool MarkerRightAbove(steps::Call& c) {
  char* above = steps::ReadLineAbove(c, true);
  bool marker = above && MatchString("^[ \t]*_", above, steps::kForwardRegex, nullptr) > 0;
  c.Release(above);
  return marker;
}

ParserResult LintKindResult(const char* kind) { return steps::StartsWithNoCase(kind, "error") ? 2 : 1; }

// A located line of one of today's forms: the file before the location, the
// line, the column where printed (else, with marker lines, from a marker
// right above: lint with a source height of two or more prints one), and
// the message from its kind on.
ParserResult LintOtherLocated(steps::Call& c, const LintLocation& at, bool marker) {
  if (at.column) {
    steps::ReportColumn(at.column);
  } else if (marker && MarkerRightAbove(c)) {
    LineUp(1);
    GotoLineStart();
    steps::CaretColumn('_');
  }
  steps::ReportLine(at.line_number);
  ERRORMSGLINE(at.kind);
  *at.name_end = '\0';
  TRIM(at.name, " \t");
  ERRORSRCFILE(at.name);
  return LintKindResult(at.kind);
}

// A message without location in today's words («note 900: text», «error
// 322: text»): the whole line is the message, the nearest module header
// above names the file, and without one no file is named.
ParserResult LintOtherUnlocated(steps::Call& c, char* line) {
  ERRORMSGLINE(line);
  ParserResult result = LintKindResult(line);
  if (!SearchBuffer("^--- Module:[ \\t]*\\c", steps::kBackwardRegex, nullptr)) {
    ERRORSRCFILE(nullptr);
    return result;
  }
  char* module = c.Keep(GetLineText(steps::kMaxLine));
  if (module) ReportModuleName(module);
  return result;
}

// The two lint parsers: the search pattern of the tool's own forms, the cut
// of its own located lines, and which located lines that cut takes as they
// stand (the others are read by their location form). «a.c 14:7» is the
// second parser's own form only: the first keeps its own cut there.
struct LintParser {
  const char* own_line;
  const char* any_line;  // own_line or a kind word of either generation
  ParserResult (*located)(char* line);
  bool (*own_form)(steps::Call& c, const LintLocation& at);
  bool marker;       // columns come from marker lines
  bool line_column;  // reads the «a.c 14:7 Error 10:» form
};

// Line and column start at 0: a message without location carries neither,
// and must not show those of the message before it. A line that only the
// kind word found and no form takes apart is passed over.
ParserResult Lint(const LintParser& parser) {
  steps::Call c;
  steps::ClearFields();
  for (;;) {
    if (!steps::FindMessage(parser.any_line, steps::kForwardRegexLongest)) return 0;
    GotoLineStart();
    PushPosition();
    char* line = steps::ReadRest(c);
    if (!line) {
      DropPosition(1);
      GotoLineEnd();
      return 0;
    }
    bool own = MatchString(parser.own_line, line, steps::kForwardRegexLongest, nullptr) > 0;
    LintLocation at;
    bool taken = true;
    if (own && (steps::StartsWith(line, "Warning") || steps::StartsWith(line, "Error") ||
                steps::StartsWith(line, "Info")))
      c.result = LintUnlocated(c, line);
    else if (MatchString("^" LINT_KIND, line, steps::kForwardRegex, nullptr))
      c.result = LintOtherUnlocated(c, line);
    else if (FindLintLocation(line, parser.line_column, &at) && !(own && parser.own_form(c, at)))
      c.result = LintOtherLocated(c, at, parser.marker);
    else if (own)
      c.result = parser.located(line);
    else
      taken = false;
    PopPosition();  // the start of the message line
    GotoLineEnd();
    if (taken) return c.result;
    c.Release(line);
  }
}

// PCLint1 cuts its own way a plain name with a bare line number (a marker
// anywhere above gives the column), and with a line in parentheses under a
// marker line right above it.
bool PCLint1OwnForm(steps::Call& c, const LintLocation& at) {
  if (!OwnKindAndName(at) || at.column) return false;
  if (at.form == LintForm::kLineOnly) return true;
  return at.form == LintForm::kParenthesis && MarkerRightAbove(c);
}

// PCLint2 cuts its own way a plain name with line and column, or with a
// line number alone between blanks.
bool PCLint2OwnForm(steps::Call&, const LintLocation& at) {
  if (!OwnKindAndName(at)) return false;
  if (at.form == LintForm::kLineColumn) return true;
  if (at.form != LintForm::kLineOnly) return false;
  for (const char* p = at.name_end; p < at.kind; ++p)
    if (!steps::IsBlank(static_cast<unsigned char>(*p)) && !steps::IsDigit(*p)) return false;
  return true;
}

}  // namespace

DOVIRIVA_PARSER(PCLint1ErrorInfo, "_PCLINT1ERRORINFO") {
#define PCLINT1_OWN \
  "^(.*\\..*[ \\t]+(\\()*[0-9]+(\\))*([ \\t]+:)*[ \\t]+(Error|Warning|Info))|(Error|Warning|Info)"
  static const LintParser parser = {PCLINT1_OWN, PCLINT1_OWN "|" LINT_KIND, LintMarkerLocated, PCLint1OwnForm,
                                    true, false};
#undef PCLINT1_OWN
  return Lint(parser);
}

DOVIRIVA_PARSER(PCLint2ErrorInfo, "_PCLINT2ERRORINFO") {
#define PCLINT2_OWN "((^.*\\..*[ \\t]*[0-9]+:[0-9]+[ \\t]*(Error|Warning|Info))|(Error|Warning|Info)) [0-9]+:"
  static const LintParser parser = {PCLINT2_OWN, PCLINT2_OWN "|" LINT_KIND, LintLineColumnLocated,
                                    PCLint2OwnForm, false, true};
#undef PCLINT2_OWN
  return Lint(parser);
}
