// Parsers that find a message with one search but take it apart in a way of
// their own: the file from the whole line while the cursor stays at the
// pattern's mark, fields cut as tokens, the severity from a leading keyword
// alone, a message continued on the next line, or several messages on one
// line kept between calls.
#include <cstring>

#include "parsers/state.h"
#include "parsers/steps.h"

// «PROG.CBL, line 12: Warning: text». The file is cut from the whole line;
// line and message are read from the cursor mark in front of the number,
// where the cursor stays: the anchored pattern cannot match there again.
// A relative name may start with a dot («..\COPY\A.CPY, line 7: …»).
DOVIRIVA_PARSER(AcuCobolErrorInfo, "_ACUCOBOLERRORINFO") {
  steps::Call c;
  ERRORCOLUMN(0);
  if (!steps::FindMessage("^[A-Z0-9/\\\\_.].+[:,][ \t]+line[ \t]+\\c[0-9]+[:,]", steps::kForwardRegexNoCase))
    return steps::QuietNotFoundExit(c);
  char* line = steps::ReadWholeLine(c);
  if (!line) return steps::StayExit(c);
  char* end = std::strchr(line, ',');
  if (!end) end = std::strchr(line, ':');
  if (!end) return steps::StayExit(c);
  *end = '\0';
  ERRORSRCFILE(line);
  c.Release(line);

  char* text = steps::ReadRest(c);
  if (!text) return steps::StayExit(c);
  ERRORLINE(steps::ParseLong(text));
  char* p = steps::SkipSet(text, STEPS_BLANKS "0123456789:,");
  c.result = steps::StartsWith(p, "Warning:") ? 1 : 2;
  ERRORMSGLINE(p);
  return steps::StayExit(c);
}

// «"file", line 8 pos 3; (E) text». A rooted name without a drive takes the
// drive of the source buffer's file. The cursor stays at the mark in front
// of the line number.
DOVIRIVA_PARSER(MicrotecCErrorInfo, "_MICROTECCERRORINFO") {
  steps::Call c;
  if (!steps::FindMessage("^\"[\\.a-zA-Z/\\\\_].+\", line \\c[0-9]+ ", steps::kForwardRegexNoCase))
    return steps::QuietNotFoundExit(c);
  char* line = steps::ReadWholeLine(c);
  if (!line) return steps::StayExit(c);
  char* name = steps::RunTo(line, '"');
  if (*name) ++name;
  char* close = steps::RunTo(name, '"');
  if (!*close) return steps::StayExit(c);
  *close = '\0';

  char* file;
  if (*name == '/' || *name == '\\') {
    char* source = c.Keep(GETSOURCEBUFFERNAME());
    char* drive = source ? FormatPath(source, "%v") : nullptr;
    c.Release(source);
    file = c.Keep(AppendString(drive, name));  // consumes drive
  } else {
    file = c.Keep(DupString(name));
  }
  ERRORSRCFILE(file);
  c.Release(file);

  // Behind the closing quote: «, line » and the number.
  char* p = close + 1;
  for (int i = 0; i < 7; ++i) p = steps::StepOne(p);
  ERRORLINE(steps::ParseLong(p));
  p = steps::SkipBlanks(steps::SkipDigits(p));
  // Nothing is cleared at entry, so a message without a column says so
  // rather than keeping the column of an earlier one.
  ERRORCOLUMN(steps::StartsWithNoCase(p, "pos ") ? steps::ParseLong(p + 4) : 0);

  p = steps::RunTo(p, ';');
  if (!*p) return steps::StayExit(c);
  char* msg = steps::StepOne(steps::StepOne(p));
  c.result = steps::StartsWith(msg, "(E)") ? 2 : 1;
  ERRORMSGLINE(msg);
  return steps::StayExit(c);
}

// «#error pass file:line message» or «#warning ...». The pass name and the
// location word are stepped over as tokens; the line number is found by
// stepping back from the message over digits and blanks to the ':'.
static ParserResult HashKeywordPassLocation() {
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kNothing, "^#\\c(error|warning) .*:[0-9]+[ \t]",
                                  steps::kForwardRegexNoCase, steps::NotFound::kStay);
  if (!text) return c.result;

  size_t keyword = 0;
  c.result = steps::LeadingSeverity(text, "error", "warning", &keyword);
  if (!c.result) return steps::StandardExit(c);
  char* pos = steps::StepOne(text + keyword);

  steps::Tokens words(c, pos);
  if (!words.Skip(" \t")) return steps::StandardExit(c);  // the pass name
  char* after_pass = text + (words.rest - text);
  char* location = steps::SkipBlanks(after_pass);
  words.rest = location;
  char* msg;
  if (words.Skip(" \t")) {
    msg = steps::SkipBlanks(text + (words.rest - text));
  } else {
    // A single word behind the keyword: it is the location (no pass name)
    // and the message is empty.
    location = steps::SkipBlanks(pos);
    msg = after_pass;
  }
  ERRORMSGLINE(msg);

  char* at = msg;
  if (at > location) {
    do --at;
    while (at > location && (steps::IsDigit(*at) || steps::IsBlank(*at)));
  }
  ERRORLINE(steps::ParseLong(*at == ':' ? at + 1 : at));
  *at = '\0';
  ERRORSRCFILE(location);
  return steps::StandardExit(c);
}

DOVIRIVA_PARSER(WhitesmithCErrorInfo, "_WHITESMITHCERRORINFO") { return HashKeywordPassLocation(); }

DOVIRIVA_PARSER(White68ErrorInfo, "_WHITE68ERRORINFO") { return HashKeywordPassLocation(); }

// «**** 12 [file line]: ERROR --- text» (numbered) or
// «**** [... file,Line n]: WARNING --- text]».
DOVIRIVA_PARSER(Asm56ErrorInfo, "_ASM56ERRORINFO") {
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kAllFields, "**** ", steps::kForwardText);
  if (!text) return c.result;

  char* p = steps::SkipSet(text, " *");
  bool numbered = steps::IsDigit(*p);
  if (numbered)
    p = steps::RunTo(p, '[');
  else if (*p == '[')
    p = steps::RunTo(p, ' ');
  else
    return steps::StandardExit(c);
  if (!*p || !p[1]) return steps::StandardExit(c);
  char* file = p + 1;
  char* end = file;
  while (*end && *end != ',' && *end != ' ') ++end;
  char saved = *end;
  *end = '\0';
  ERRORSRCFILE(c.Keep(DupString(file)));
  *end = saved;
  if (!saved) return steps::StandardExit(c);

  p = end;
  if (numbered) {
    p = steps::StepOne(p);
    if (!*p) return steps::StandardExit(c);
  } else {
    p = std::strstr(p, "Line ");
    if (!p) return steps::StandardExit(c);
    p += 5;
  }
  ERRORLINE(steps::ParseLong(p));

  p = steps::RunTo(p, ':');
  if (!*p || !p[1] || !p[2]) return steps::StandardExit(c);
  p += 2;
  c.result = steps::StartsWith(p, "ERROR") ? 2 : 1;

  p = steps::RunTo(p, '-');
  if (!*p || !p[1] || !p[2]) return steps::StandardExit(c);
  p = steps::SkipSet(p, "- ");
  if (!*p) return steps::StandardExit(c);
  if (!numbered) p[std::strlen(p) - 1] = '\0';  // the ']' that closes this layout
  ERRORMSGLINE(p);
  return steps::StandardExit(c);
}

// «ERROR file line:column: text» cut into four tokens.
DOVIRIVA_PARSER(ByteCraftCErrorInfo, "_BYTECRAFTCERRORINFO") {
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kNothing,
                                  "^(ERROR|WARNING)", steps::kForwardRegexNoCase, steps::NotFound::kStay);
  if (!text) return c.result;

  // Once the text runs out of tokens the block keeps the last one, which
  // the remaining fields then see again. Tokens longer than the block are
  // cut to its size.
  steps::Tokens cut(c, text);
  const char* token = cut.block;
  cut.Next(" ");
  if (std::strcmp(token, "ERROR") == 0)
    c.result = 2;
  else if (steps::StartsWith(token, "WARNING"))
    c.result = 1;
  else
    return steps::StandardExit(c);

  cut.Next(" ");
  ERRORSRCFILE(token);
  cut.Next(":");
  ERRORLINE(steps::ParseLong(token));
  cut.Next(":");
  ERRORCOLUMN(steps::ParseLong(token));
  ERRORMSGLINE(cut.rest && *cut.rest ? cut.rest : nullptr);
  // The line end, not the line start: a forward search matches at the
  // cursor, so the next call would find this line again.
  return steps::StandardExit(c);
}

// «Fatal: text», «Error: text» or «Warning: text»; make names no source
// file, so none is reported, only the text behind the keyword.
DOVIRIVA_PARSER(BorlandMakeErrorInfo, "_BORLANDMAKEERRORINFO") {
  steps::Call c;
  // «** error 1 ** deleting app.exe»: a command make ran failed.
  char* text = steps::OpenMessage(c, steps::Clear::kNothing,
                                  "^(Fatal|Error|Warning): "
                                  "|^\\*\\* error [0-9]+ \\*\\* ",
                                  steps::kForwardRegex, steps::NotFound::kStay);
  if (!text) return c.result;

  const char* msg = nullptr;
  if (steps::StartsWith(text, "** error ")) {
    c.result = 2;
    msg = text;
  } else if (steps::StartsWith(text, "Fatal: ") ||
      steps::StartsWith(text, "Error: ")) {
    c.result = 2;
    msg = text + 7;
  } else if (steps::StartsWith(text, "Warning: ")) {
    c.result = 1;
    msg = text + 9;
  }
  ERRORSRCFILE(nullptr);
  ERRORMSGLINE(msg);
  // The line end: a forward search from the line start would match again.
  return steps::StandardExit(c);
}

// «x:"file"line 3: warning text» or «x:"inc.h"(a.c)line 9: error text». A
// file of an included-file message that does not exist is looked up along
// the directories of INC.
DOVIRIVA_PARSER(CrossCodeErrorInfo, "_CROSSCODEERRORINFO") {
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kFields,
                                  "^[^ \t]*:\"\\c.*\"(\\(.*\\))?line [0-9]+: (error|info|warning)");
  if (!text) return c.result;

  char* p = steps::CutAtFirst(text, '"');
  if (!p) return steps::StandardExit(c);
  ERRORSRCFILE(text);
  bool included = *p == '(';

  p = steps::SkipBlanks(steps::SkipNonBlanks(p));
  ERRORLINE(steps::ParseLong(p));
  p = steps::SkipSet(p, STEPS_BLANKS "0123456789:");
  if (steps::StartsWith(p, "error"))
    c.result = 2;
  else if (steps::StartsWith(p, "warning") ||
           steps::StartsWith(p, "info"))
    c.result = 1;
  ERRORMSGLINE(p);

  if (included && !FileExists(text)) {
    char* inc = c.Keep(GetEnvVar("INC"));
    if (inc) {
      char* found = c.Keep(SEARCHPATH(text, inc));
      if (found) ERRORSRCFILE(found);
    }
  }
  return steps::StandardExit(c);
}

// «:E1:file:line: text», continued on the next line when that line starts
// with a blank.
DOVIRIVA_PARSER(IntermetErrorInfo, "_INTERMETERRORINFO") {
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kNothing,
                                  "^:..:", steps::kForwardRegexNoCase, steps::NotFound::kStay);
  if (!text) return c.result;

  // The first word holds the location: the file from offset 4 up to the
  // ':' in front of the line number's digits.
  char* word_end = steps::SkipNonBlanks(text);
  if (!*word_end || word_end - text < 2) return steps::StandardExit(c);
  char* at = word_end - 2;
  while (at > text && steps::IsDigit(*at)) --at;
  if (*at != ':' || at < text + 4) return steps::StandardExit(c);
  *at = '\0';
  ERRORSRCFILE(text + 4);
  ERRORLINE(steps::ParseLong(at + 1));

  char* msg = steps::SkipBlanks(word_end);
  if (LineDown(1)) {
    GotoLineStart();
    char* next = c.Keep(GetLineText(steps::kMaxLine));
    if (next && steps::IsBlank(static_cast<unsigned char>(*next))) {
      msg = c.Keep(AppendString(DupString(msg), next));  // the cursor stays on the continuation
    } else {
      LineUp(1);
      GotoLineStart();
    }
  }
  // When the message line is the last line the cursor stays on it: going up
  // a line would put it before the message, which the next call would find
  // again.
  ERRORMSGLINE(msg);
  c.result = MatchString("Warning", msg, steps::kForwardTextNoCase, nullptr) > 0 ? 1 : 2;
  return steps::StandardExit(c);
}

// «(file:line) First message. Second message.»: one line carries several
// messages, reported one per call. The line is kept between calls; the
// cursor stays at the search's mark.
namespace {
char* MapInfoLine = nullptr;  // the last matched line (host string) or none
char* MapInfoPos = nullptr;   // read position inside MapInfoLine

void MapInfoReset() {
  FreeString(MapInfoLine);
  MapInfoLine = nullptr;
  MapInfoPos = nullptr;
}
}  // namespace

DOVIRIVA_STATE(&MapInfoLine);
DOVIRIVA_STATE_RESET(MapInfoReset);

DOVIRIVA_PARSER(MapInfoErrorInfo, "_MAPINFOERRORINFO") {
  if (!MapInfoPos) MapInfoPos = MapInfoLine;
  int32_t at = MapInfoLine ? MatchString("[^ ]", MapInfoPos, steps::kForwardRegex, nullptr) : 0;
  if (at > 0) {
    MapInfoPos += at - 1;  // a further message of the remembered line
  } else {
    MapInfoReset();
    if (!steps::FindMessage("\\(\\c.*\\..*:[0-9]+\\) +")) return 0;
    char* text = GetLineText(steps::kMaxLine);
    if (!text) return 0;
    MapInfoLine = MapInfoPos = text;

    char* p = steps::RunTo(text, ':');
    bool colon = *p != '\0';
    *p = '\0';
    ERRORSRCFILE(text);
    if (colon) {
      ++p;
      char* close = steps::RunTo(p, ')');
      bool closed = *close != '\0';
      *close = '\0';
      ERRORLINE(steps::ParseLong(p));
      p = closed ? close + 1 : close;
    }
    MapInfoPos = steps::SkipBlanks(p);
  }

  at = MatchString(". ", MapInfoPos, steps::kForwardText, nullptr);
  if (at > 0) {
    char* space = MapInfoPos + at;
    *space = '\0';
    ERRORMSGLINE(MapInfoPos);
    MapInfoPos = space + 1;
  } else {
    ERRORMSGLINE(MapInfoPos);
    MapInfoReset();
  }
  return 2;
}
