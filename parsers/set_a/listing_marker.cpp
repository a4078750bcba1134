// Parsers of tools that print their messages into a listing or next to an
// echo of the source line: the line, the column or the text come from the
// lines around the message line (a caret, dash or star marker, the echoed
// source line), and where the tool names no file the source buffer's name
// stands for it.
#include <cstring>

#include "parsers/steps.h"

namespace {

// The next PL/M message «*** ERROR ...» or «*** WARNING ...»: the text
// behind the stars, with the severity of its leading word (2 or 1) in
// *severity. Null when there is none or another word leads it; the call then
// ends with 0. Line and text are cleared first: a message without them must
// not show those of the message before it.
char* PlmMessage(steps::Call& c, ParserResult* severity) {
  steps::ClearAllFields();
  if (!steps::FindMessage("^\\*\\*\\* \\c")) return nullptr;
  char* text = steps::ReadRest(c);
  if (!text) return nullptr;
  *severity = steps::LeadingSeverity(text, "ERROR", "WARNING");
  return *severity ? text : nullptr;
}

// The source buffer's name with the extension PLM: the PL/M source the
// listing was made from. Owned by the call.
char* PlmSourceName(steps::Call& c) { return c.Keep(REPEXTENSION(GETSOURCEBUFFERNAME(), "PLM", 1)); }

}  // namespace

// «Error in 34: text» (the source buffer's file) or «Error in 12/34 in
// "file": text», with a caret line two lines below.
DOVIRIVA_PARSER(Asm51ErrorInfo, "_ASM51ERRORINFO") {
  steps::Call c;
  // The message text is cleared too: a message line without text must not
  // show the text of the message before it.
  char* text = steps::OpenMessage(c, steps::Clear::kAllFields, "^Error in [0-9]+");
  if (!text) return c.result;

  bool named;
  if (MatchString("Error in [0-9]+/[0-9]+ in \"\\c.*:", text, steps::kForwardRegex, nullptr) > 0)
    named = true;
  else if (MatchString("Error in [0-9]+[ \t]*:", text, steps::kForwardRegex, nullptr) > 0)
    named = false;
  else
    return steps::StandardExit(c);

  char* file;
  if (named) {
    // The name between the first two double quotes; without the closing one
    // the line cannot be taken apart.
    char* open = steps::RunTo(text, '"');
    char* close = *open ? steps::RunTo(open + 1, '"') : open;
    if (!*close) return steps::StandardExit(c);
    *close = '\0';
    file = c.Keep(DupString(open + 1));
    *close = '"';
  } else {
    file = c.Keep(GETSOURCEBUFFERNAME());
  }
  ERRORSRCFILE(file);
  c.result = 2;

  char* p = steps::RunToDigit(text);
  if (named) p = steps::StepOne(steps::RunTo(p, '/'));
  if (steps::IsDigit(*p)) ERRORLINE(steps::ParseLong(p));
  p = steps::StepOne(steps::SkipDigits(p));
  if (named) {
    p = steps::StepOne(steps::RunTo(p, '"'));
    p = steps::StepOne(steps::RunTo(p, '"'));
    p = steps::StepOne(steps::RunTo(p, ':'));
  }
  p = steps::SkipBlanks(p);
  if (*p) ERRORMSGLINE(p);

  // The cursor stays on the caret line only when it is one. Otherwise it
  // goes back to the message line: the line two below may be the next
  // message, which the next search must still find.
  PushPosition();
  LineDown(2);
  GotoLineStart();
  if (steps::CaretColumn('^'))
    DropPosition(1);
  else
    PopPosition();
  return steps::StandardExit(c);
}

// «**   1)  12: E  text» below the echoed source line (two lines up) and
// the marker line (one line up); the file is the source buffer.
DOVIRIVA_PARSER(LiantCOBOL85ErrorInfo, "_LIANTCOBOL85ERRORINFO") {
  steps::Call c;
  steps::FileFromSourceBuffer();
  if (!steps::FindMessage("^\\**[ \\t]*[0-9]*\\)[ \\t]*[0-9]*:[ \\t]*[EW]")) return steps::QuietNotFoundExit(c);
  PushPosition();
  char* text = steps::ReadRest(c);
  if (!text) {
    PopPosition();
    GotoLineEnd();
    return 0;
  }

  char* letter = text;
  while (*letter && *letter != 'E' && *letter != 'W') ++letter;
  c.result = *letter == 'E' ? 2 : (*letter == 'W' ? 1 : 0);
  char* message = steps::StepOne(letter);
  while (*message && !steps::IsBlank(static_cast<unsigned char>(*message))) ++message;
  ERRORMSGLINE(message);  // the blank behind the letter belongs to the message
  c.Release(text);

  // Without two lines above there is neither an echoed source line nor a
  // marker line: no line and no column.
  int32_t line = 0, column = 0;
  if (LineUp(2)) {
    GotoLineStart();
    char* echo = steps::ReadRest(c);
    if (echo) line = steps::ParseLong(steps::SkipBlanks(echo));
    c.Release(echo);

    LineDown(1);
    GotoLineStart();
    char* marker = steps::ReadRest(c);
    // The marker stands behind the first 5 characters; a shorter line holds
    // none.
    if (marker && std::strlen(marker) >= 5) {
      column = 1;
      for (const char* m = marker + 5; steps::IsBlank(static_cast<unsigned char>(*m)); ++m) {
        if (*m == ' ')
          column += 1;
        else if (*m == '\t')
          column = BUFNEXTTAB(column);
      }
    }
    c.Release(marker);
  }
  ERRORLINE(line);
  ERRORCOLUMN(column);

  PopPosition();
  GotoLineEnd();
  return c.result;
}

// «"file",12  Error[34]: text» below a dash line whose caret marks the
// column («-----^»).
DOVIRIVA_PARSER(ArchimedesErrorInfo, "_ARCHIMEDESERRORINFO") {
  steps::Call c;
  steps::ClearFields();
  if (!steps::FindMessage("^\".*\",[0-9]+[\t ]+(Error|Warning)\\[[0-9]+\\]:")) {
    LineDown(1);
    GotoLineEnd();
    return 0;
  }
  char* text = steps::ReadRest(c);
  if (!text) return steps::StandardExit(c);
  if (!LineUp(1)) return steps::StandardExit(c);

  GotoLineStart();
  while (GetChar() == '-' && CursorRight(1)) {
  }
  ERRORCOLUMN(GetColumn());

  char* name = steps::StepOne(steps::RunTo(text, '"'));
  char* close = steps::RunTo(name, '"');
  char* p = steps::CutHere(close);
  ERRORSRCFILE(name);

  p = steps::StepOne(p);  // the ','
  char* behind = steps::CutHere(steps::SkipDigits(p));
  ERRORLINE(steps::ParseLong(p));

  p = steps::SkipBlanks(behind);
  c.result = steps::StartsWith(p, "Error") ? 2 : 1;
  ERRORMSGLINE(steps::SkipSet(steps::RunTo(p, ':'), ":" STEPS_BLANKS));

  LineDown(1);
  return steps::StandardExit(c);
}

// «* 12-S*****    *» below the echoed source line, the message text on the
// line below; the width of the star run gives the column, the file is the
// source buffer.
DOVIRIVA_PARSER(MSCobolErrorInfo, "_MSCOBOLERRORINFO") {
  steps::Call c;
  char* source = c.Keep(GETSOURCEBUFFERNAME());
  ERRORSRCFILE(source);
  if (!steps::FindMessage("^\\*[ \t]*\\c[0-9]+[-][A-Z]\\*+[ \\t]+\\*")) return steps::QuietNotFoundExit(c);
  PushPosition();
  char* text = steps::ReadRest(c);
  if (!text) {
    PopPosition();
    return 0;
  }

  int32_t column = 0;
  if (char* p = std::strrchr(text, '*')) {
    while (p > text && *p == '*') --p;
    while (p > text && steps::IsBlank(static_cast<unsigned char>(*p))) --p;
    column = static_cast<int32_t>(p - text);
  }
  ERRORCOLUMN(column);
  // The letter behind the error number: W(arning) and I(nformation) are no
  // errors.
  const char* letter = steps::StepOne(steps::RunTo(text, '-'));
  const ParserResult result = (*letter == 'W' || *letter == 'I') ? 1 : 2;
  c.Release(text);

  if (!LineUp(1)) {
    PopPosition();
    return 0;
  }
  GotoLineStart();
  char* echo = steps::ReadRest(c);
  if (echo) ERRORLINE(steps::ParseLong(steps::RunToDigit(echo)));
  c.Release(echo);

  if (!LineDown(2)) {
    PopPosition();
    return 0;
  }
  GotoLineStart();
  char* message = steps::ReadRest(c);
  if (message) ERRORMSGLINE(steps::SkipSet(message, "*" STEPS_BLANKS));
  c.Release(message);

  PopPosition();
  GotoLineEnd();
  return result;
}

// «*** ERROR 2 (LINE 17): text» in the source file (the source buffer's name
// with the extension PLM), or «*** WARNING 5 (INC.PLM,5): text» in an
// include file of the directory the build command ran in.
DOVIRIVA_PARSER(PLM96ErrorInfo, "_PLM96ERRORINFO") {
  steps::Call c;
  ParserResult severity = 0;
  char* text = PlmMessage(c, &severity);
  if (!text) return 0;
  char* paren = steps::RunTo(text, '(');
  if (!*paren) return 0;
  c.result = severity;
  char* main_file = PlmSourceName(c);

  char* from;  // where the message search starts
  if (steps::StartsWith(paren, "(LINE ")) {
    from = paren + 6;
    if (*from) ERRORLINE(steps::ParseLong(from));
    ERRORSRCFILE(main_file);
  } else {
    // «(name,line)»; without a ',' the name ends at the ')' and no line is
    // reported.
    char* name = paren + 1;
    char* end = steps::RunTo(name, ',');
    bool comma = *end != '\0';
    if (!comma) end = steps::RunTo(name, ')');
    from = steps::CutHere(end);

    // The include file lies in the build directory; when the host names
    // none, the name stands alone rather than becoming a rooted path.
    const char* dir = reinterpret_cast<const char*>(CallFunction("ExecQCmndDir"));
    char* file = (dir && *dir) ? DupString(dir) : nullptr;
    if (file) {
      file = AppendString(file, "\\");
      file = AppendString(file, name);
    } else {
      file = DupString(name);
    }
    c.Keep(file);
    ERRORSRCFILE(file);
    c.Release(file);
    if (comma && *from) ERRORLINE(steps::ParseLong(from));
  }

  char* colon = steps::RunTo(from, ':');
  if (*colon && colon[1] && colon[2]) ERRORMSGLINE(colon + 2);
  return steps::StandardExit(c);
}

// «*** WARNING 150 IN 3 (LINE #3), NO EFFECT» in the source file (the source
// buffer's name with the extension PLM), or «*** ERROR 1, text» without
// location.
DOVIRIVA_PARSER(PLM51ErrorInfo, "_PLM51ERRORINFO") {
  steps::Call c;
  ParserResult severity = 0;
  char* text = PlmMessage(c, &severity);
  if (!text) return 0;

  if (char* at = std::strstr(text, "LINE #")) {
    c.result = severity;
    ERRORSRCFILE(PlmSourceName(c));
    char* p = at + 6;
    if (*p) ERRORLINE(steps::ParseLong(p));
    p = steps::RunTo(steps::StepOne(steps::SkipDigits(p)), ',');
    if (*p && p[1]) ERRORMSGLINE(p + 2);
  } else {
    char* p = steps::RunTo(text, ',');
    if (!*p) return 0;
    c.result = severity;
    ERRORMSGLINE(steps::SkipBlanks(p + 1));
  }
  return steps::StandardExit(c);
}
