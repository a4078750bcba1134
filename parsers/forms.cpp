#include "parsers/forms.h"

#include <cstring>

#include "parsers/set_c/file_lookup.h"

namespace forms {

namespace {

using steps::IsBlank;
using steps::IsDigit;
using steps::IsLetter;

// The cast matters where char is signed: a byte above 127 would otherwise reach the character
// tests as a negative number.
bool Blank(char c) { return IsBlank(static_cast<unsigned char>(c)); }
bool Digit(char c) { return IsDigit(static_cast<unsigned char>(c)); }
bool Letter(char c) { return IsLetter(static_cast<unsigned char>(c)); }

// Reports a message of result (nothing for 0) and returns the result.
ParserResult Report(ParserResult result, const char* file, int32_t line, int32_t column, const char* message) {
  // Callers lean on this test: several pass a result on unchecked and count on 0 setting no field
  // at all.
  if (!result) return 0;
  ERRORSRCFILE(file);
  ERRORLINE(line);
  ERRORCOLUMN(column);
  ERRORMSGLINE(message);
  return result;
}

// «"name", line 12»: the name between the quotes (cut out of the line) and
// the number; the text behind the number, or null when the line does not
// start so.
char* QuotedNameAndLine(char* line, char** file, int32_t* number) {
  // Nothing is written to the line or the outputs until every check has passed. TiLine depends on
  // that, since after a null it reads the same line again as an assembler message and needs the
  // closing quote intact.
  if (*line != '"') return nullptr;
  char* close = std::strchr(line + 1, '"');
  if (!close || close[1] != ',') return nullptr;
  char* p = steps::SkipBlanks(close + 2);
  if (!steps::StartsWithNoCase(p, "line")) return nullptr;
  p = steps::SkipBlanks(p + 4);
  if (!Digit(*p)) return nullptr;
  *close = '\0';
  *file = line + 1;
  *number = steps::ParseLong(p);
  return steps::SkipDigits(p);
}

// A code of letters and digits in brackets right behind a severity word and
// a colon behind it: «[Pe177]:».
bool BracketCodeAndColon(const char* p) {
  if (*p != '[') return false;
  const char* code = ++p;
  while (Letter(*p) || Digit(*p)) ++p;
  // An empty code, «[]:», fails because p has not moved past code. p[1] is read only once p[0] is
  // the bracket, so the test stays inside the string.
  return p > code && p[0] == ']' && p[1] == ':';
}

// --- IAR ----------------------------------------------------------------------

const steps::SeverityWord kIarWords[] = {{"Fatal error", 2}, {"Error", 2}, {"Warning", 1}, {"Remark", 1}, {nullptr, 0}};

// «Severity[code]:» at text: its result; 0 when text does not start so.
// *digits, when given, tells whether the code is all digits.
ParserResult IarSeverity(const char* text, bool* digits = nullptr) {
  size_t n = 0;
  ParserResult result = steps::LeadingWord(text, kIarWords, &n);
  if (!result || !BracketCodeAndColon(text + n)) return 0;
  // BracketCodeAndColon has already proved that text[n] is the opening bracket, so the code starts
  // at n + 1. «[46]» gives true and «[Pe177]» false. On a refused text *digits is left as it was,
  // so the caller has to initialise it.
  if (digits) *digits = Digit(text[n + 1]) && *steps::SkipDigits(const_cast<char*>(text + n + 1)) == ']';
  return result;
}

// --- TI -----------------------------------------------------------------------

const steps::SeverityWord kTiWords[] = {
    {"fatal error", 2}, {"error", 2}, {"warning", 1}, {"remark", 1}, {nullptr, 0}};

// The assembler's «ERROR!   at line 5:» (or «at EOF:») behind the name.
char* TiAssemblerLocation(char* p, ParserResult* result, int32_t* number) {
  size_t n = 0;
  *result = steps::LeadingWord(p, kTiWords, &n);
  // The exclamation mark must touch the word; it tells this form from ordinary messages. *result
  // may already be set when null is returned, so callers must go by the pointer.
  if (!*result || p[n] != '!') return nullptr;
  p = steps::SkipBlanks(p + n + 1);
  if (!steps::StartsWithNoCase(p, "at")) return nullptr;
  p = steps::SkipBlanks(p + 2);
  if (steps::StartsWithNoCase(p, "line")) {
    p = steps::SkipBlanks(p + 4);
    if (!Digit(*p)) return nullptr;
    *number = steps::ParseLong(p);
    p = steps::SkipDigits(p);
  } else if (steps::StartsWithNoCase(p, "EOF")) {
    // No number is stored for the end of the file, so the caller's initial 0 stays as the line.
    p += 3;
  } else {
    return nullptr;
  }
  p = steps::SkipBlanks(p);
  return *p == ':' ? steps::SkipBlanks(p + 1) : nullptr;
}

// --- ARM ----------------------------------------------------------------------

const steps::SeverityWord kArmWords[] = {
    {"serious error", 2}, {"fatal error", 2}, {"error", 2}, {"warning", 1}, {"remark", 1}, {"info", 1}, {nullptr, 0}};
// armclang, in the form of gcc, also prints notes.
const steps::SeverityWord kArmClangWords[] = {
    {"fatal error", 2}, {"error", 2}, {"warning", 1}, {"remark", 1}, {"note", 1}, {nullptr, 0}};

// «armclang: », «armlink.exe: »: a program of the tool chain naming itself.
char* ArmProgramPrefix(char* line) {
  if (!steps::StartsWithNoCase(line, "arm")) return nullptr;
  char* p = line;
  while (Letter(*p) || Digit(*p) || *p == '.' || *p == '_') ++p;
  // The blank behind the colon is required, so a source name such as «arm_io.c:12:3:» is not taken
  // for a program: a digit follows its colon.
  return *p == ':' && Blank(p[1]) ? steps::SkipBlanks(p + 1) : nullptr;
}

// --- Diab ---------------------------------------------------------------------

const steps::SeverityWord kDiabWords[] = {{"fatal error", 2}, {"error", 2}, {"warning", 1}, {"info", 1}, {nullptr, 0}};

// «(dcc:1521)», «(etoa:4016)» at p, after blanks.
bool DiabCode(const char* p) {
  // The tool's name must have at least one letter and the number at least one digit: «(dcc:1521)»
  // passes, «(:1521)» and «(dcc:)» do not. Blanks before the parenthesis are optional.
  p = steps::SkipBlanks(p);
  if (*p != '(') return false;
  const char* tool = ++p;
  while (Letter(*p)) ++p;
  if (p == tool || *p != ':' || !Digit(p[1])) return false;
  p = steps::SkipDigits(const_cast<char*>(p + 1));
  return *p == ')';
}

// --- Microsoft ----------------------------------------------------------------

const steps::SeverityWord kMsvcWords[] = {
    {"fatal error", 2}, {"error", 2}, {"warning", 1}, {"note", 1}, {"message", 1}, {nullptr, 0}};
// For messages that carry a tool's name or an object instead of a source location; notes are left
// out, so such a line counts only as an error or a warning.
const steps::SeverityWord kMsToolWords[] = {{"fatal error", 2}, {"error", 2}, {"warning", 1}, {nullptr, 0}};

// A severity word, a blank and a code of letters and digits with a colon:
// «warning C4101:», «fatal error LNK1181:».
ParserResult WordAndCode(const char* p, const steps::SeverityWord* words) {
  size_t n = 0;
  ParserResult result = steps::LeadingWord(p, words, &n);
  // In «warning C4101:» the word ends at 7, a blank follows, then the letter C, the digits 4101
  // and the colon, giving 1. A code without letters or without digits gives 0, as does anything
  // between the digits and the colon.
  if (!result || !Blank(p[n])) return 0;
  p = steps::SkipBlanks(p + n);
  const char* code = p;
  while (Letter(*p)) ++p;
  if (p == code || !Digit(*p)) return 0;
  p = steps::SkipDigits(const_cast<char*>(p));
  return *p == ':' ? result : 0;
}

// --- HICROSS ------------------------------------------------------------------

const steps::SeverityWord kHicrossWords[] = {
    {"FATAL", 2}, {"ERROR", 2}, {"WARNING", 1}, {"INFORMATION", 1}, {nullptr, 0}};

}  // namespace

// The parenthesis form is also printed with a word in lower case,
// «main.c(12) : warning[Pe550]:»; alone on its line such a word is
// another tool's («error[E0308]:»).
const char* const kIarPattern =
    "^\"[^\"]+\",[0-9]+[ \t]+(Fatal [Ee]rror|Error|Warning|Remark)\\[[A-Za-z0-9]+\\]:"
    "|^[^\"]+\\([0-9]+\\)[ \t]*:[ \t]*(Fatal [Ee]rror|Error|Warning|Remark|fatal error|error|warning|remark)"
    "\\[[A-Za-z0-9]+\\]:"
    "|^(Fatal [Ee]rror|Error|Warning|Remark)\\[[A-Za-z0-9]+\\]:";

ParserResult IarLine(steps::Call& c, char* line) {
  char* file = nullptr;
  int32_t number = 0;
  int32_t column = 0;
  char* message = line;
  if (*line == '"') {
    char* close = std::strchr(line + 1, '"');
    if (!close || close[1] != ',' || !Digit(close[2])) return 0;
    *close = '\0';
    file = line + 1;
    number = steps::ParseLong(close + 2);
    char* p = steps::SkipDigits(close + 2);
    if (!Blank(*p)) return 0;
    message = steps::SkipBlanks(p);
  } else if (char* behind = steps::CutParenLocation(line, &file, &number, &column)) {
    message = behind;
  }
  bool digits = false;
  // All-digit codes are refused only when there is no file; with a location «Error[46]:» is
  // accepted.
  ParserResult result = IarSeverity(message, &digits);
  // «Error[46]: text» without a location is the older linker's, for its
  // parser.
  if (!result || (!file && digits)) return 0;
  // The caret under the source line the tool echoes above the message.
  if (file) {
    if (char* above = steps::ReadLineAbove(c, true)) {
      // MatchString gives a position counted from 1, which serves directly as the column: a caret
      // behind four blanks gives 5. It must be the last character of the line above. Without one,
      // a column found in the location is kept.
      int32_t caret = MatchString("\\^$", above, steps::kForwardRegex, nullptr);
      if (caret > 0) column = caret;
    }
  }
  return Report(result, file, number, column, message);
}

const char* const kIarLinkPattern = "^(Fatal error|Error|Warning|Remark)\\[[a-z0-9]+\\]:";

// Unlike IarLine, this reader asks nothing about digits, so «Error[46]:» is accepted here without
// a location.
ParserResult IarLinkLine(steps::Call& c, char* line) {
  ParserResult result = IarSeverity(line);
  // The whole line is handed over as the message before the code below writes a zero byte into it.
  if (!Report(result, nullptr, 0, 0, line)) return 0;
  // The last parenthesis is used because the text may hold earlier ones. In «( main.r43 )» the
  // name starts after the blanks and is cut at the blank behind it. An empty name skips the lookup
  // and the file is set to null.
  if (char* open = std::strrchr(line, '(')) {
    char* name = steps::SkipBlanks(open + 1);
    *steps::SkipNonBlanks(name) = '\0';
    char* path = *name ? c.Keep(set_c::LookUpSourceFile(name, nullptr, nullptr)) : nullptr;
    ERRORSRCFILE(path);
  }
  return result;
}

const char* const kTiPattern =
    "^\"[^\"]+\",[ \t]*line[ \t]+[0-9]+([ \t]*\\(col\\.[ \t]*[0-9]+\\))?:"
    "|^\"[^\"]+\",[ \t]*(error|warning)![ \t]+at[ \t]"
    "|^(fatal error|error|warning|remark)[ \t]+#[0-9]+"
    "|^>>[ \t]*(fatal error|error|warning)";

ParserResult TiSeverity(const char* message) { return steps::LeadingWord(message, kTiWords); }

ParserResult TiLine(steps::Call&, char* line) {
  char* file = nullptr;
  int32_t number = 0;
  int32_t column = 0;
  char* message = nullptr;
  ParserResult result = 0;
  // The compiler form is tried first; only when it fails is a line with an opening quote read as
  // the assembler's.
  if (char* p = QuotedNameAndLine(line, &file, &number)) {
    char* q = steps::SkipBlanks(p);
    if (steps::StartsWithNoCase(q, "(col.")) {
      q = steps::SkipBlanks(q + 5);
      column = steps::ParseLong(q);
      q = steps::SkipDigits(q);
      if (*q != ')') return 0;
      p = q + 1;
    }
    if (*p != ':') return 0;
    message = steps::SkipBlanks(p + 1);
    result = steps::LeadingWord(message, kTiWords);
  } else if (*line == '"') {
    char* close = std::strchr(line + 1, '"');
    if (!close || close[1] != ',') return 0;
    *close = '\0';
    file = line + 1;
    message = TiAssemblerLocation(steps::SkipBlanks(close + 2), &result, &number);
    if (!message) return 0;
  } else if (steps::StartsWith(line, ">>")) {
    message = steps::SkipBlanks(line + 2);
    result = steps::LeadingWord(message, kTiWords);
  } else {
    size_t n = 0;
    result = steps::LeadingWord(line, kTiWords, &n);
    // Without file or «>>» the word alone is too common, so a code starting with # is required, as
    // in «error #10234-D: text». A line with no severity word can pass this test, but its result 0
    // then keeps Report silent.
    if (!Blank(line[n]) || *steps::SkipBlanks(line + n) != '#') return 0;
    message = line;
  }
  return Report(result, file, number, column, message);
}

const char* const kArmPattern =
    "^\"[^\"]+\",[ \t]*line[ \t]+[0-9]+:[ \t]*(serious error|fatal error|error|warning|remark|info)"
    "|^[^\"]+\\([0-9]+(,[0-9]+)?\\)[ \t]*:[ \t]*(serious error|fatal error|error|warning|remark|info)"
    "|^[^ \t\"].*:[0-9]+:([0-9]+:)?[ \t]+(fatal error|error|warning|remark|note)[ \t]*:"
    "|^(fatal error|error|warning|remark|info):[ \t]+[a-z][0-9]+[a-z]?:"
    "|^arm[a-z0-9_.]*:[ \t]+(fatal error|error|warning|note)";

// The search is case-sensitive. Its last set excludes blanks as well as #, so the regex cannot
// give back a blank and match on that: «Error:  #18: x» fails the pattern and goes on to ArmLine.
ParserResult ArmLineAfterOldForm(steps::Call& c, char* line) {
  // «"b.c", line 3: Error: x», a name without blanks and no code: the
  // older compiler's form, which its parser reads.
  if (MatchString("^\"[^ \t\n]+\",[ \t]+line[ \t]+[0-9]+:[ \t]+(Serious error|Error|Warning):[ \t]*[^ \t#]", line,
                  steps::kForwardRegex, nullptr) > 0)
    return 0;
  return ArmLine(c, line);
}

ParserResult ArmLine(steps::Call&, char* line) {
  char* file = nullptr;
  int32_t number = 0;
  int32_t column = 0;
  char* message = nullptr;
  const steps::SeverityWord* words = kArmWords;
  bool program = false;
  // The locations are tried from the strictest form to the loosest, and each attempt that returns
  // null passes the line to the next. A program prefix is looked for only when no location was
  // found.
  if (char* p = QuotedNameAndLine(line, &file, &number)) {
    if (*p != ':') return 0;
    steps::TrimEnd(file);  // «"main.cpp ", line 23»
    message = steps::SkipBlanks(p + 1);
  } else if ((message = steps::CutParenLocation(line, &file, &number, &column))) {
  } else if ((message = steps::CutColonLocation(line, &file, &number, &column))) {
    words = kArmClangWords;
  } else {
    message = ArmProgramPrefix(line);
    program = message != nullptr;
    if (program)
      words = kArmClangWords;
    else
      message = line;
  }
  size_t n = 0;
  ParserResult result = steps::LeadingWord(message, words, &n);
  // The word ends in a colon («error:», «Warning:») or comes with a code
  // («warning #1-D:»).
  const char* p = message ? message + n : nullptr;
  // Both «error:» and «warning #1-D:» pass, while «error in x» does not, so prose that merely
  // begins with a severity word is refused.
  if (!result || !(*p == ':' || (Blank(*p) && *steps::SkipBlanks(p) == '#'))) return 0;
  if (!file && !program) {
    // Without a location only a tool's own message: «Error: L6218E: text».
    if (*p != ':') return 0;
    p = steps::SkipBlanks(p + 1);
    // One letter and then a digit are required, as L6 in «Error: L6218E:». A bare «error: text» is
    // refused here but accepted behind a program's name.
    if (!Letter(p[0]) || !Digit(p[1])) return 0;
  }
  return Report(result, file, number, column, message);
}

const char* const kDiabPattern =
    "^\"[^\"]+\",[ \t]*line[ \t]+[0-9]+:[ \t]*(fatal error|error|warning|info)"
    "|^(fatal error|error|warning|info)[ \t]+\\([a-z]+:[0-9]+\\)";

ParserResult DiabSeverity(const char* message) { return steps::LeadingWord(message, kDiabWords); }

ParserResult DiabLine(steps::Call&, char* line) {
  char* file = nullptr;
  int32_t number = 0;
  char* message = line;
  ParserResult result = 0;
  if (char* p = QuotedNameAndLine(line, &file, &number)) {
    if (*p != ':') return 0;
    message = steps::SkipBlanks(p + 1);
    result = DiabSeverity(message);
  } else {
    size_t n = 0;
    result = steps::LeadingWord(line, kDiabWords, &n);
    // The code is demanded only without a location; behind a quoted name and line the severity
    // word is enough.
    if (!DiabCode(line + n)) return 0;
  }
  return Report(result, file, number, 0, message);
}

const char* const kDiabLinkPattern =
    "^([^ \t]*[/\\\\])?dld(\\.exe)?:[ \t]+(fatal error|error|warning|info)"
    "|^(fatal error|error|warning|info)[ \t]+\\(dld:[0-9]+\\)";

ParserResult DiabLinkLine(steps::Call& c, char* line) {
  char* message = line;
  // The \c marks the point whose position, counted from 1, is returned. For «dld: warning: x» that
  // is 6, so the message starts at line + 5. A directory in front of the program is skipped too.
  int32_t at = MatchString("^([^ \t]*[/\\\\])?dld(\\.exe)?:[ \t]*\\c", line, steps::kForwardRegexNoCase, nullptr);
  if (at > 0) {
    message = steps::SkipBlanks(line + at - 1);
  } else {
    size_t n = 0;
    // Only the length of the word is needed here; DiabSeverity reads the result from the message
    // below.
    steps::LeadingWord(line, kDiabWords, &n);
    if (!DiabCode(line + n)) return 0;
  }
  ParserResult result = DiabSeverity(message);
  // This comes before the object's name is cut out, because that name lies inside the message.
  if (!Report(result, nullptr, 0, 0, message)) return 0;

  // The object named in the text, looked up by its base name as a source.
  int32_t name_at = MatchString("(defined in|in file)[ \t]+\\c", message, steps::kForwardRegexNoCase, nullptr);
  if (name_at > 0) {
    char* name = steps::SkipSet(steps::SkipBlanks(message + name_at - 1), "'\"`");
    char* end = name;
    while (*end && !Blank(*end) && !std::strchr("'\"`(", *end)) ++end;
    *end = '\0';
    // The object's own suffix goes so that source suffixes can be tried: «in file 'main.o'» gives
    // main, which is looked up with the list below. The cut is at the first dot, and a name left
    // empty is not looked up.
    if (char* dot = std::strchr(name, '.')) *dot = '\0';
    static const char* const kSuffixes[] = {".c", ".cpp", ".cxx", ".cc", ".asm", nullptr};
    char* path = *name ? c.Keep(set_c::LookUpSourceFile(name, kSuffixes, nullptr)) : nullptr;
    ERRORSRCFILE(path);
  }
  return result;
}

const char* const kMsvcPattern =
    "^[ \t]*[^ \t].*\\([0-9]+(,[0-9]+)?\\)[ \t]*:[ \t]*(fatal error|error|warning|note|message|see )"
    "|^[a-z0-9_]+(\\.exe)?[ \t]+:[ \t]+(command line[ \t]+)?(fatal error|error|warning)[ \t]+[a-z]+[0-9]+:";

ParserResult MsvcLine(steps::Call&, char* line) {
  steps::DropProjectSuffix(line);
  char* file = nullptr;
  int32_t number = 0;
  int32_t column = 0;
  if (char* message = steps::CutParenLocation(line, &file, &number, &column)) {
    size_t n = 0;
    ParserResult result = steps::LeadingWord(message, kMsvcWords, &n);
    if (result && message[n] != ':' && !Blank(message[n])) result = 0;  // «Warning!» is another tool's
    if (!result && steps::StartsWithNoCase(message, "see ")) result = 1;  // «see declaration of 'x'»
    // A line with a location ends here even when its result is 0; it is never read as a program's
    // own message.
    return Report(result, file, number, column, message);
  }
  // A program's own message: «cl : Command line warning D9002: text».
  char* p = line;
  while (Letter(*p) || Digit(*p) || *p == '_' || *p == '.') ++p;
  if (p == line || !Blank(*p)) return 0;
  p = steps::SkipBlanks(p);
  if (*p != ':') return 0;
  char* message = steps::SkipBlanks(p + 1);
  char* word = message;
  // Only word moves on by the 12 characters of "command line"; message keeps them, so they appear
  // in the reported text.
  if (steps::StartsWithNoCase(word, "command line")) word = steps::SkipBlanks(word + 12);
  // The compiler's codes (C1083, D9002); the linker's LNK codes are read by
  // its own parser.
  size_t n = 0;
  steps::LeadingWord(word, kMsToolWords, &n);
  char code = *steps::SkipBlanks(word + n);
  // This looks at just the first letter, in capitals. Text without a severity word may get
  // through, but WordAndCode then returns 0 and nothing is reported.
  if (code != 'C' && code != 'D') return 0;
  return Report(WordAndCode(word, kMsToolWords), nullptr, 0, 0, message);
}

const char* const kMsLinkPattern = "^[^ \t].* : (fatal error|error|warning) lnk[0-9]+:";

ParserResult MsLinkLine(steps::Call&, char* line) {
  steps::DropProjectSuffix(line);
  int32_t at = MatchString(" : \\c(fatal error|error|warning) lnk[0-9]+:", line, steps::kForwardRegexNoCase, nullptr);
  // A match has the three characters « : » in front of the word, so its position is at least 4;
  // smaller values mean no match, and message[-3] below would lie before the line.
  if (at <= 3) return 0;
  char* message = line + at - 1;
  ParserResult result = WordAndCode(message, kMsToolWords);
  if (!result) return 0;
  // Ends the name at the blank before the colon. In «main.obj : error LNK2019:» the match is at
  // 12, message is line + 11 and the zero goes to line[8], leaving main.obj.
  message[-3] = '\0';
  char* name = steps::SkipBlanks(line);
  steps::TrimEnd(name);
  // «lib.lib(mod.obj)»: the member.
  size_t length = std::strlen(name);
  char* open = std::strrchr(name, '(');
  // For «lib.lib(mod.obj)» the closing parenthesis is removed and name moves to mod.obj. The
  // length test keeps an empty name from being indexed at -1, and a name that begins with its last
  // parenthesis is left whole.
  if (length > 0 && name[length - 1] == ')' && open && open > name) {
    name[length - 1] = '\0';
    name = open + 1;
  }
  // The linker itself and the program it makes name no source.
  const char* file = (steps::EqualsNoCase(name, "LINK") || steps::IsProgramName(name) || !*name) ? nullptr : name;
  return Report(result, file, 0, 0, message);
}

ParserResult HicrossSeverity(const char* message) { return steps::LeadingWord(message, kHicrossWords); }

ParserResult HicrossLine(steps::Call&, char* line) {
  char* file = nullptr;
  int32_t number = 0;
  int32_t column = 0;
  char* message = steps::CutParenLocation(line, &file, &number, &column);
  if (!message) return 0;
  // Colons and blanks still in front of the severity word would keep it from being found at the
  // start.
  message = steps::SkipSet(message, " \t:");
  // The severity word decides alone; no code behind it is checked.
  return Report(HicrossSeverity(message), file, number, column, message);
}

}  // namespace forms
