// Parsers whose tools spread one message over several output lines: a caret
// line above, the text on the next line, continuation lines below, or a
// header line far above that names the source file.
#include <cstring>

#include "parsers/steps.h"

namespace {

// The whole current line (owned by the call); the cursor goes to its start.
char* ReadFromLineStart(steps::Call& c) {
  GotoLineStart();
  return steps::ReadRest(c);
}

bool Matches(const char* pattern, const char* text) {
  return MatchString(pattern, text, steps::kBackwardRegex, nullptr) > 0;
}

}  // namespace

// «"file.c",45  Error[12]: text», under a caret line «-----^» whose length
// is the column.
DOVIRIVA_PARSER(Archimedes68HC11ErrorInfo, "_ARCHIMEDES68HC11ERRORINFO") {
  steps::Call c;
  steps::ClearFields();
  if (!steps::FindMessage("^\"[^ \t]+\",[0-9]+[ \t]+(E|W).*: ", steps::kForwardRegex))
    return steps::NotFoundExit(c);

  // On the first line there is no line above, and nothing to come back from.
  if (LineUp(1)) {
    char* above = ReadFromLineStart(c);
    if (!above) return steps::StandardExit(c);
    if (above[0] == '-' || above[0] == '^') ERRORCOLUMN(static_cast<int32_t>(std::strlen(above)));
    c.Release(above);
    LineDown(1);
  }

  char* text = ReadFromLineStart(c);
  if (!text) return steps::StandardExit(c);
  steps::Tokens cut(c, text);
  if (!cut.NextFile(" \t\",")) return steps::StandardExit(c);
  if (!cut.NextLine(" \t\",")) return steps::StandardExit(c);
  const char* severity = cut.Next(" \t\",");
  if (!severity) return steps::StandardExit(c);
  c.result = (severity[0] == 'E' || severity[0] == 'e') ? 2 : 1;
  ERRORMSGLINE(cut.rest);
  return steps::StandardExit(c);
}

// «  ***** FILE.ASM  LINE: 45» with the message on the next line.
DOVIRIVA_PARSER(P2500AD_6502ErrorInfo, "_2500AD_6502ERRORINFO") {
  steps::Call c;
  steps::ClearFields();
  if (!steps::FindMessage("^[ \t]+\\*\\*\\*\\*\\*", steps::kForwardRegex)) return steps::NotFoundExit(c);
  c.result = 2;
  char* text = ReadFromLineStart(c);
  if (!text) return steps::StandardExit(c);
  {
    steps::Tokens cut(c, text);
    if (!cut.NextFile(" \t*")) return steps::StandardExit(c);
    if (!cut.Skip(" \t*:")) return steps::StandardExit(c);
    if (!cut.NextLine(" \t*:")) return steps::StandardExit(c);
  }
  c.Release(text);

  char* below = steps::ReadLineBelow(c, false);
  if (!below) return steps::StandardExit(c);
  steps::Tokens cut(c, below);
  if (!cut.Skip(" \t")) return steps::StandardExit(c);
  char* message = c.Keep(TrimString(cut.rest, " \t*"));
  ERRORMSGLINE(message);
  return steps::StandardExit(c);
}

// «     *****  Undefined symbol *****» below the listing line that carries
// the line number; the file is named by the listing header.
DOVIRIVA_PARSER(P2500AD_Z8000ErrorInfo, "_2500AD_Z8000ERRORINFO") {
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kFields,
                                  "^[ \t]+\\*\\*\\*\\*\\*[ \t]+\\c", steps::kForwardRegexLongest);
  if (!text) return c.result;
  char* message = c.Keep(TrimString(text, " \t*"));
  ERRORMSGLINE(message);
  c.Release(message);
  c.Release(text);

  // The listing line above; on the first line there is none (nor a header).
  if (!LineUp(1)) return steps::StandardExit(c);
  char* above = ReadFromLineStart(c);
  LineDown(1);
  if (!above) return steps::StandardExit(c);
  {
    steps::Tokens cut(c, above);
    cut.NextLine(" \t");
  }
  c.Release(above);

  PushPosition();
  if (!SearchBuffer("Input  Filename : \\c", steps::kBackwardRegex, nullptr)) {
    PopPosition();
    return steps::StandardExit(c);
  }
  char* header = steps::ReadRest(c);
  PopPosition();
  if (!header) return steps::StandardExit(c);
  char* file = c.Keep(TrimString(header, " \t"));
  ERRORSRCFILE(file);
  c.result = 2;
  return steps::StandardExit(c);
}

// «error# 2.01 line 12 of top.v»; the text is on the lines below: the
// line right below, or a caret line two below with the text after the
// caret (and the line after it), or the text before a caret at the end.
// Warnings are returned as errors.
DOVIRIVA_PARSER(Silos3ErrorInfo, "_SILOS3ERRORINFO") {
  steps::Call c;
  c.result = 2;
  char* text = steps::OpenMessage(c, steps::Clear::kFields,
                                  "^[ \t]*(error|warning)#[ \t]+[0-9].[0-9]+\\c([ \t]|$)");
  if (!text) return c.result;
  // The word that opens the line: a warning is no error.
  char* line = steps::ReadWholeLine(c);
  if (line && steps::StartsWith(steps::SkipBlanks(line), "warning")) c.result = 1;
  c.Release(line);
  {
    steps::Tokens cut(c, text);
    if (!cut.Skip(" \t")) {
      steps::FileFromSourceBuffer();
    } else {
      cut.NextLine(" \t");
      cut.Skip(" \t");
      cut.NextFile(" \t");
    }
  }
  c.Release(text);

  // Where no text is found the message is cleared rather than left over
  // from an earlier one.
  auto no_message = [&c]() {
    ERRORMSGLINE(nullptr);
    return steps::StandardExit(c);
  };
  if (!LineDown(1) || !LineDown(1)) return no_message();
  char* two_below = ReadFromLineStart(c);
  if (!two_below) return no_message();

  if (Matches("^($|error|warning)", two_below)) {
    // The line below the error line is the whole text.
    LineUp(1);
    c.Release(two_below);
    char* below = ReadFromLineStart(c);
    if (!below) return no_message();
    ERRORMSGLINE(below);
    return steps::StandardExit(c);
  }

  if (Matches("^[ \t]*\\^", two_below)) {
    steps::Tokens cut(c, two_below);
    cut.Skip(" \t");  // the caret
    if (!cut.rest || !*cut.rest) return no_message();
    char* message = DupString(cut.rest);
    if (LineDown(1)) {
      char* next = ReadFromLineStart(c);
      if (next && !Matches("^(warning|error)", next)) {
        message = AppendString(message, " ");
        message = AppendString(message, next);
      }
      c.Release(next);
      LineUp(1);
    }
    c.Keep(message);
    ERRORMSGLINE(message);
    return steps::StandardExit(c);
  }

  if (Matches("\\^[ \t]*$", two_below)) {
    steps::CutAtLast(two_below, '^');
    char* message = c.Keep(TrimStringOrNull(two_below, " \t"));
    ERRORMSGLINE(message ? message : two_below);
    return steps::StandardExit(c);
  }
  return no_message();
}

// «E, file.c(12,5) text» continued on the lines below up to a numbered
// source line, a marker line « v», a rule of underscores or the next
// message, which the next call then reports.
DOVIRIVA_PARSER(NCR_CppErrorInfo, "_NCR_CPPERRORINFO") {
  steps::Call c;
  steps::ClearFields();
  const char* message_line = "^(W|E),[ \\t]+.*\\([0-9]+,[0-9]+\\)[ \\t]+\\c";
  if (!steps::FindMessage(message_line, steps::kForwardRegex)) return steps::NotFoundExit(c);
  PushPosition();  // where the text starts
  GotoLineEnd();
  for (;;) {
    if (!LineDown(1)) {
      // The text runs to the end of the buffer: take the last line whole.
      GotoLineEnd();
      break;
    }
    char* line = ReadFromLineStart(c);
    if (!line) {
      DropPosition(1);
      return steps::StandardExit(c);
    }
    bool ends = Matches("^[0-9]+[ \t]", line) || Matches("^[ \t]+v$", line) || Matches("^_+$", line) ||
                Matches(message_line, line);
    c.Release(line);
    if (ends) break;
  }
  BeginMark(2);
  PopPosition();
  char* marked = c.Keep(GetMarkedText(0, 0));
  if (marked) {
    char* message = c.Keep(ReplaceAll("\\\\?\\n", "", marked, 0));
    ERRORMSGLINE(message);
    c.Release(message);
    c.Release(marked);
  }

  char* text = ReadFromLineStart(c);
  if (!text) return steps::StandardExit(c);
  steps::Tokens cut(c, text);
  const char* kind = cut.Next(" \t,");
  if (!kind || std::strlen(kind) != 1) return steps::StandardExit(c);
  c.result = kind[0] == 'E' ? 2 : 1;
  cut.NextFile(" \t(),");
  cut.NextLine(" \t(),");
  cut.NextColumn(" \t(),");
  return steps::StandardExit(c);
}

// «E  text» with the file from a «NAME.C:» header line above and the line
// from the nearest «   12:» source line above.
DOVIRIVA_PARSER(BSO_8051ErrorInfo, "_BSO_8051ERRORINFO") {
  steps::Call c;
  if (!steps::FindMessage("^E[ \t]+|^W[ \t]+|^S[ \t]+|^F[ \t]+|^I[ \t]+", steps::kForwardRegex))
    return steps::QuietNotFoundExit(c);
  char* text = ReadFromLineStart(c);
  if (!text) return steps::StandardExit(c);
  c.result = (text[0] == 'W' || text[0] == 'I') ? 1 : 2;
  TRIM(text, "\n");
  ERRORMSGLINE(text);
  c.Release(text);

  PushPosition();
  if (SearchBuffer("^([^ \t]+[ \t]+-[ \t]+)?\\c[^ \t]+:($|[ \t])", steps::kBackwardRegexNoCase, nullptr)) {
    if (char* file = steps::ReadRest(c)) {
      *steps::SkipNonBlanks(file) = '\0';
      size_t n = std::strlen(file);
      if (n > 1 && file[n - 1] == ':') file[n - 1] = '\0';
      ERRORSRCFILE(file);
      ShowMessage(3, "Source file: %s", file);
      c.Release(file);
    }
  }
  PopPosition();

  int32_t line = 1;
  PushPosition();
  if (SearchBuffer("^[ \t]+\\c[0-9]+:", steps::kBackwardRegex, nullptr)) {
    if (char* number = steps::ReadRest(c)) {
      line = steps::ParseLong(number);
      c.Release(number);
    }
  }
  PopPosition();
  ERRORLINE(line);

  GotoLineEnd();
  ERRORCOLUMN(0);
  return c.result;
}
