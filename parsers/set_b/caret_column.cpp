// Messages split into tokens (steps::Tokens), two of them with the column taken
// from a caret on the line above: VADS, Motorola, MicroStation, HP68kC,
// ic960. Lines that match but cannot be taken apart are reported on screen.
#include <cstring>

#include "parsers/steps.h"

namespace {

// Moves to the start of the line above and takes the column from a caret
// there. Nothing is reported when there is no line above.
void CaretColumnAbove() {
  if (!LineUp(1)) return;
  GotoLineStart();
  steps::CaretColumn('^');
}

// HP68kC after its search: the message at the cursor, then the file and
// line from the start of the line and the column from the caret above.
void CutHP68kCMessage(steps::Call& c) {
  char* message = steps::ReadRest(c);
  if (!message) return;
  if (steps::StartsWithNoCase(message, "warning")) c.result = 1;
  ERRORMSGLINE(message);
  c.Release(message);

  GotoLineStart();
  char* line = steps::ReadRest(c);
  if (!line) return;
  // Whole tokens: a long file name is not cut.
  steps::Tokens cut(c, line, steps::kWholeTokens);
  if (!cut.ready()) return;
  if (const char* file = cut.Next("\", \t")) {
    ERRORSRCFILE(file);
    const char* number = cut.Next("\", \t:");
    if (number && steps::IsDigit(static_cast<unsigned char>(*number))) ERRORLINE(steps::ParseLong(number));
  }
  CaretColumnAbove();
}

// ic960 after its search, cursor at the keyword. A garbled line is shown to
// the user and ends the cut.
void CutIc960Message(steps::Call& c) {
  char* text = steps::ReadRest(c);
  if (!text) return;
  c.result = steps::ErrorOrWarning(text);
  if (!c.result) {
    ShowMessage(3, "_ic960ErrorInfo: garbled error message: %s", text);
    return;
  }

  char* open = steps::RunTo(text, '"');
  if (!*open) {
    ShowMessage(3, "_ic960ErrorInfo: garbled filename in %s", text);
    return;
  }
  char* close = steps::RunTo(open + 1, '"');
  if (!*close) {
    ShowMessage(3, "_ic960ErrorInfo: garbled filename in %s", text);
    return;
  }
  *close = '\0';
  ERRORSRCFILE(open + 1);

  char* after = close + 1;
  char* p = steps::RunToDigit(after);
  if (!*p) {
    ShowMessage(3, "_ic960ErrorInfo: garbled line number in %s", after);
    return;
  }
  ERRORLINE(steps::ParseLong(p));
  p = steps::SkipSet(p, "0123456789 \t-");
  if (!*p) {
    ShowMessage(3, "_ic960ErrorInfo: garbled error message in %s", after);
    return;
  }
  ERRORMSGLINE(p);
  CaretColumnAbove();
}

}  // namespace

namespace {

// VADS lines whose text after the location starts with another word than
// «warning» or «error», as in «main.a, line 361, char 6:syntax error: ","
// inserted»: file, line and column from the location, the message is the
// text behind it. A warning, note or info word gives 1, anything else 2.
ParserResult VADSOtherWord(char* text) {
  char* line = steps::CutHere(steps::RunTo(text, ','));
  ERRORSRCFILE(text);
  line = steps::RunToDigit(line);
  steps::ReportLine(line);
  char* column = steps::RunToDigit(steps::SkipDigits(line));
  steps::ReportColumn(column);
  char* message = steps::SkipBlanks(steps::StepOne(steps::SkipSet(steps::SkipDigits(column), STEPS_BLANKS)));
  ERRORMSGLINE(message);
  return steps::StartsWithNoCase(message, "warning") || steps::StartsWithNoCase(message, "note") ||
                 steps::StartsWithNoCase(message, "info")
             ? 1
             : 2;
}

}  // namespace

// «file, line n, char m:warning: message». Clears nothing. The tool's fixed
// spacing puts each number 6 characters after the comma before it.
DOVIRIVA_PARSER(VADSErrorInfo, "_VADSERRORINFO") {
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kNothing,
                                  "^[^ \t]+,[ \t]*line[ \t]*[0-9]+,[ \t]*char[ \t]*[0-9]+:",
                                  steps::kForwardRegexNoCase);
  if (!text) return c.result;
  if (!MatchString("^[^ \t]+,[ \t]*line[ \t]*[0-9]+,[ \t]*char[ \t]*[0-9]+:(warning|error)", text,
                   steps::kForwardRegexNoCase, nullptr)) {
    c.result = VADSOtherWord(text);
    return steps::StandardExit(c);
  }
  steps::Tokens cut(c, text, steps::kWholeTokens);

  if (!cut.NextFile(",")) return steps::StandardExit(c);
  // The message keeps the location words: «line 12, char 5:warning: text».
  ERRORMSGLINE(steps::StepOver(cut.rest, 1));

  cut.rest = steps::StepOver(cut.rest, 6);
  if (!cut.NextLine(",")) return steps::StandardExit(c);

  cut.rest = steps::StepOver(cut.rest, 6);
  if (!cut.NextColumn(":")) return steps::StandardExit(c);

  const char* kind = cut.Next(":");
  c.result = steps::EqualsNoCase(kind, "warning") ? 1 : 2;
  return steps::StandardExit(c);
}

// «ERROR file line: message» or «ERROR - message». Clears nothing.
DOVIRIVA_PARSER(MotorolaErrorInfo, "_MOTOROLAERRORINFO") {
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kNothing,
                                  "^(ERROR|WARNING)", steps::kForwardRegexNoCase, steps::NotFound::kStay);
  if (!text) return c.result;
  steps::Tokens cut(c, text, steps::kWholeTokens);
  if (!cut.ready()) return steps::StandardExit(c);

  const char* severity = cut.Next(" \t");
  if (!severity) return steps::StandardExit(c);
  if (steps::EqualsNoCase(severity, "ERROR"))
    c.result = 2;
  else if (steps::EqualsNoCase(severity, "WARNING"))
    c.result = 1;
  else
    return steps::StandardExit(c);

  const char* file = cut.Next(" \t");
  if (!file) {
    ShowMessage(3, "_MotorolaErrorInfo: garbled filename: %s", cut.block);
    return steps::StandardExit(c);
  }
  if (std::strcmp(file, "-") == 0) {
    // «ERROR - text»: the message is all that follows the dash and its blanks.
    ERRORMSGLINE(cut.rest);
    return steps::StandardExit(c);
  }

  ERRORSRCFILE(file);
  const char* line = cut.Next(" \t:");
  if (!line) {
    ShowMessage(3, "_MotorolaErrorInfo: garbled line number:  %s", cut.block);
    return steps::StandardExit(c);
  }
  ERRORLINE(steps::ParseLong(line));
  ERRORMSGLINE(steps::SkipSet(cut.rest, " \t:-"));
  return steps::StandardExit(c);
}

// «file(line): [WARNING] message». Clears nothing.
DOVIRIVA_PARSER(MicroStationErrorInfo, "_MICROSTATIONERRORINFO") {
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kNothing,
                                  "^.*\\([0-9]+\\):[ \t]+", steps::kForwardRegex, steps::NotFound::kStay);
  if (!text) return c.result;
  steps::Tokens cut(c, text, steps::kWholeTokens);
  if (!cut.ready()) return steps::StandardExit(c);

  const char* file = cut.Next(" \t()");
  if (!file) {
    ShowMessage(3, "_MicroStationErrorInfo: garbled filename: %s", cut.block);
    return steps::StandardExit(c);
  }
  ERRORSRCFILE(file);

  const char* line = cut.Next(" \t():");
  if (!line) {
    ShowMessage(3, "_MicroStationErrorInfo: garbled line number: %s", cut.block);
    return steps::StandardExit(c);
  }
  ERRORLINE(steps::ParseLong(line));

  if (steps::StartsWithNoCase(cut.rest, "WARNING")) {
    c.result = 1;
    cut.Skip(" \t()");  // the keyword
  } else {
    c.result = 2;
  }
  ERRORMSGLINE(steps::SkipSet(cut.rest, " \t:"));
  return steps::StandardExit(c);
}

// A caret line, then «"file", n: message». The message is what follows the
// location, its keyword included.
DOVIRIVA_PARSER(HP68kCErrorInfo, "_HP68KCERRORINFO") {
  steps::Call c;
  steps::ClearFields();
  if (!steps::FindMessage("\"[^ \t]+\",[ \t]+[0-9]+: \\c", steps::kForwardRegex))
    return steps::QuietNotFoundExit(c);

  PushPosition();  // at the message, after the location
  c.result = 2;
  CutHP68kCMessage(c);
  PopPosition();
  return steps::StandardExit(c);
}

// A caret line, then «ic960 ERROR ... "file" n - message».
DOVIRIVA_PARSER(ic960ErrorInfo, "_IC960ERRORINFO") {
  steps::Call c;
  steps::ClearFields();
  if (!steps::FindMessage("ic960[ \t]+\\c(ERROR|WARNING)", steps::kForwardRegexNoCase))
    return steps::NotFoundExit(c);

  PushPosition();  // at the keyword
  CutIc960Message(c);
  PopPosition();
  return steps::StandardExit(c);
}
