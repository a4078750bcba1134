// Messages spread over more than one output line, or printed in a listing
// that names no file: MPAsmLST, MicrotecH8, EiffelS, NewHighC, IntrolLink.
#include <cstring>

#include "parsers/steps.h"

namespace {

// A host string this file joins lines into with AppendString (which
// consumes its first argument, so it cannot be kept in a Call).
struct Joined {
  char* text = nullptr;
  Joined() = default;
  Joined(const Joined&) = delete;
  Joined& operator=(const Joined&) = delete;
  ~Joined() { FreeString(text); }
  void Append(const char* more) { text = AppendString(text, more); }
};

char* SkipDigitsBlanksPunctuation(char* p) {
  while (*p) {
    int ch = static_cast<unsigned char>(*p);
    if (!steps::IsDigit(ch) && !steps::IsBlank(ch) && !steps::IsPunctuation(ch)) break;
    ++p;
  }
  return p;
}

}  // namespace

// «Error: message» (or «Warning: message») in a listing; the listing line
// right below starts with the line number. The file is the source buffer.
DOVIRIVA_PARSER(MPAsmLSTErrorInfo, "_MPASMLSTERRORINFO") {
  steps::Call c;
  steps::FileFromSourceBuffer();
  steps::ClearFields();
  if (!steps::FindMessage("^(Error|Warning)[ \t]*: ", steps::kForwardRegex)) {
    LineUp(1);
    GotoLineEnd();
    return 0;
  }

  // Every way out goes back to the message line and to its end. Only a
  // cursor that went down to the number line moves up again: from the
  // message line itself a move up would let the next search find the same
  // message once more.
  bool below = false;
  auto exit = [&]() {
    if (below) LineUp(1);
    GotoLineEnd();
    return c.result;
  };

  char* text = steps::ReadRest(c);
  if (!text) return exit();
  size_t keyword = 0;
  ParserResult severity = steps::LeadingSeverity(text, "Error", "Warning", &keyword);
  if (!severity) return exit();
  c.result = severity;
  char* p = steps::SkipBlanks(text + keyword);
  if (*p != ':') return exit();
  ERRORMSGLINE(steps::SkipBlanks(p + 1));
  c.Release(text);

  if (!LineDown(1)) {  // the message ends the listing: no line number
    ERRORLINE(0);
    GotoLineEnd();
    return c.result;
  }
  below = true;
  GotoLineStart();
  char* number = steps::ReadRest(c);
  if (!number) return exit();
  ERRORLINE(steps::ParseLong(steps::SkipBlanks(number)));
  return exit();
}

// «*** ERROR (line) message» in a listing; the file is the source buffer.
DOVIRIVA_PARSER(MicrotecH8ErrorInfo, "_MICROTECH8ERRORINFO") {
  steps::Call c;
  steps::FileFromSourceBuffer();
  // The message is cleared as well: a marker without a line number reports
  // none, and must not show the text of an earlier message.
  char* text = steps::OpenMessage(c, steps::Clear::kAllFields, "^[ \t]*\\*+[ \t]*\\c(ERROR|WARNING)");
  if (!text) return c.result;

  size_t keyword = 0;
  c.result = steps::LeadingSeverity(text, "ERROR", "WARNING", &keyword);
  if (!c.result) return steps::StandardExit(c);
  char* p = steps::SkipSet(text + keyword, " \t\n\v\f\r(");
  if (!steps::IsDigit(static_cast<unsigned char>(*p))) return steps::StandardExit(c);
  ERRORLINE(steps::ParseLong(p));
  ERRORMSGLINE(SkipDigitsBlanksPunctuation(p));
  return steps::StandardExit(c);
}

constexpr const char* kLocationMark = "^.* in line \\c[0-9]+ .*:$";
constexpr const char* kLocation = "^.* in line [0-9]+ .*:$";

// «... in line n ...:», up to five message lines, then «Class path :
// "path"». The cursor stays at the start of the last line read; a location
// line met among the message lines ends the message and is found by the
// next call.
DOVIRIVA_PARSER(EiffelSErrorInfo, "_EIFFELSERRORINFO") {
  steps::Call c;
  char* number = steps::OpenMessage(c, steps::Clear::kAllFields,
                                    kLocationMark, steps::kForwardRegex, steps::NotFound::kStay);
  if (!number) return c.result;
  ERRORLINE(steps::ParseLong(number));
  c.Release(number);
  const int32_t location_line = GetLine();

  Joined message;
  for (int i = 0; i < 5; ++i) {
    GotoLineStart();
    if (!LineDown(1)) break;
    char* line = GetLineText(steps::kMaxLine);
    if (!line) break;
    // The location line of the next message ends this one; the cursor stays
    // at its start for the next call.
    if (MatchString(kLocation, line, steps::kForwardRegex, nullptr) > 0) {
      FreeString(line);
      break;
    }
    int32_t length = 0;
    int32_t at = MatchString("Class path : \"\\c.*\"", line, steps::kForwardRegex, &length);
    if (at > 0 && length > 0) {
      if (char* close = std::strchr(line + at, '"')) {
        *close = '\0';
        ERRORSRCFILE(line + at - 1);
      }
      FreeString(line);
      break;
    }
    message.Append(line);
    FreeString(line);
  }
  ERRORMSGLINE(message.text);

  // A location line with no line after it: the cursor is still at its
  // start, where the next search would find it again.
  if (GetLine() == location_line) GotoLineEnd();
  c.result = 2;
  return steps::StayExit(c);
}

// «E "file",L12/C5: message» with continuation lines that start with '|'.
// The cursor stays on the line number, where the anchored pattern cannot
// match again.
DOVIRIVA_PARSER(NewHighCErrorInfo, "_NEWHIGHCERRORINFO") {
  steps::Call c;
  if (!steps::FindMessage("^(E|W)[ \t].+L\\c[0-9]+", steps::kForwardRegexNoCase))
    return steps::QuietNotFoundExit(c);

  Joined text;
  PushPosition();
  GotoLineStart();
  text.text = GetLineText(steps::kWholeLine);
  while (text.text && LineDown(1)) {
    GotoLineStart();
    char* line = GetLineText(steps::kWholeLine);
    if (!line) break;
    bool continued = line[0] == '|';
    // From the character before the first non-blank after the bar: one
    // blank, or the bar itself when no blank follows it.
    if (continued) text.Append(steps::SkipBlanks(line + 1) - 1);
    FreeString(line);
    if (!continued) break;
  }
  PopPosition();
  if (!text.text) return steps::StayExit(c);
  const char* t = text.text;

  c.result = (t[0] == 'E' || t[0] == 'e') ? 2 : 1;

  // The name between double quotes; the length covers its closing quote.
  int32_t length = 0;
  int32_t at = MatchString("\"\\c[^ \t]+\"", t, steps::kForwardRegex, &length);
  const char* rest = t;
  if (at > 0) {
    char* file = c.Keep(Substring(t, at, length - 1));
    ERRORSRCFILE(file);
    c.Release(file);
    // The second character after the closing quote, or the end.
    rest = steps::StepOver(const_cast<char*>(t), static_cast<size_t>(at) + length);
  }
  const char* colon = std::strchr(rest, ':');
  rest = steps::SkipBlanks(colon ? colon + 1 : rest + std::strlen(rest));
  Joined message;
  message.Append(c.result == 2 ? "E " : "W ");
  message.Append(rest);
  ERRORMSGLINE(message.text);

  // Line and column from the cursor: «12/C5», «12/...» or «12».
  char* number = c.Keep(GetLineText(32));
  if (number) {
    ERRORLINE(steps::ParseLong(number));
    char* p = number;
    while (steps::IsDigit(static_cast<unsigned char>(*p))) ++p;
    // A '/' without a C letter carries no column: 0, as without the '/',
    // rather than the column of an earlier message.
    int32_t column = 0;
    if (p[0] == '/' && (p[1] == 'C' || p[1] == 'c')) column = steps::ParseLong(p + 2);
    ERRORCOLUMN(column);
  }
  return steps::StayExit(c);
}

// «In File: 'name» (a module with undefined symbols) or «Undefined symbol
// ... file name». Every "In File:" line is found before any "Undefined
// symbol" line, since the second search runs only when the first fails.
DOVIRIVA_PARSER(IntrolLinkErrorInfo, "_INTROLLINKERRORINFO") {
  steps::Call c;
  steps::ClearFields();
  ERRORSRCFILE("");
  ERRORMSGLINE("");
  if (steps::FindMessage("^In File:[ \t]+'\\c", steps::kForwardRegex)) {
    c.result = 2;
    char* name = steps::ReadRest(c);
    if (!name) return steps::StandardExit(c);
    ERRORSRCFILE(name);  // to the end of the line, a closing quote included
    ERRORMSGLINE("Undefined symbols");
    return steps::StandardExit(c);
  }
  c.result = 2;
  char* name = steps::OpenMessage(c, steps::Clear::kNothing, "^Undefined symbol .* file \\c");
  if (!name) return c.result;
  ERRORSRCFILE(name);
  c.Release(name);
  char* line = steps::ReadWholeLine(c);
  if (!line) return steps::StandardExit(c);
  ERRORMSGLINE(line);
  return steps::StandardExit(c);
}
