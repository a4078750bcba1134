// Parsers of assemblers and compilers that write listings: the message lines
// hold no file name. Three take it from a header near the top of the output
// (found by jumping to the start of the buffer and back), one from the
// source buffer; some take the line number from a listing line above the
// message.
#include "parsers/steps.h"

namespace {

// A line number the tool prints as a 16-bit value: the low 16 bits of the
// number, signed, so numbers above 32767 come out negative.
int32_t Number16(const char* p) { return static_cast<int16_t>(steps::ParseLong(p)); }

constexpr const char* kDelimiters = " \t,():\"";

// The message line of pattern, read from its mark: its first token is the
// line number (converted by number), the text behind it the message;
// result 2, or 1 when the line opens with "*** WARNING". Without such a
// line, or a token on it, the call ends with 0.
ParserResult NumberTokenAndText(steps::Call& c, const char* pattern, int32_t (*number)(const char*)) {
  char* text = steps::OpenMessage(c, steps::Clear::kNothing, pattern);
  if (!text) return c.result;
  char* line = steps::ReadWholeLine(c);
  const ParserResult result = line && steps::StartsWith(steps::SkipSet(line, "* \t"), "WARNING") ? 1 : 2;
  c.Release(line);
  steps::Tokens cut(c, text, steps::kWholeTokens);
  const char* token = cut.Next(kDelimiters);
  if (!token) return steps::StandardExit(c);
  ERRORLINE(number(token));
  ERRORMSGLINE(cut.rest);
  c.result = result;
  return steps::StandardExit(c);
}

}  // namespace

// «** ERROR (12) text» below the listing line whose leading number is the
// line; the file is the source buffer.
DOVIRIVA_PARSER(MicrotecNewH8ErrorInfo, "_MICROTECNEWH8ERRORINFO") {
  steps::Call c;
  steps::FileFromSourceBuffer();
  char* text = steps::OpenMessage(c, steps::Clear::kFields, "^[ \t]*\\*+[ \t]*\\c(ERROR|WARNING)");
  if (!text) return c.result;

  size_t keyword = 0;
  c.result = steps::LeadingSeverity(text, "ERROR", "WARNING", &keyword);
  if (!c.result) return steps::StandardExit(c);
  char* p = text + keyword;
  while (steps::IsBlank(static_cast<unsigned char>(*p)) || *p == '(') ++p;
  if (!steps::IsDigit(*p)) {
    // No number: the text behind the keyword is the message (the message
    // field is not cleared at entry, so it would else show an earlier one).
    ERRORMSGLINE(p);
    return steps::StandardExit(c);
  }
  ERRORLINE(steps::ParseLong(p));
  while (steps::IsDigit(*p) || steps::IsBlank(static_cast<unsigned char>(*p)) || steps::IsPunctuation(*p)) ++p;
  ERRORMSGLINE(p);

  // The listing line above replaces the number. On the first line there is
  // none: the number stands and the cursor stays on the message line, so a
  // message on the line below is not passed over.
  if (LineUp(1)) {
    GotoLineStart();
    char* above = steps::ReadRest(c);
    LineDown(1);
    if (above) ERRORLINE(steps::ParseLong(above));
    c.Release(above);
  }
  return steps::StandardExit(c);
}

// «*** ERROR #12 IN STMT 4 (LINE 20) text» under «SOURCE FILE: name» at the
// top of the output.
DOVIRIVA_PARSER(BSOAsm196ErrorInfo, "_BSOASM196ERRORINFO") {
  steps::Call c;
  steps::ClearAllFields();
  char* header = steps::HeaderFromTop(c, "^[ \\t]*SOURCE[ \\t]+FILE:[ \\t]+\\c.");
  if (!header) return steps::NotFoundExit(c);
  ERRORSRCFILE(header);
  return NumberTokenAndText(c, "^\\*\\*\\* (ERROR|WARNING) #[0-9]+ IN STMT [0-9]+ \\(LINE \\c[0-9]+\\)",
                            steps::ParseLong);
}

// «****** text» below the listing line «12: ...» that gives the line, with
// «File: name» at the top of the output.
DOVIRIVA_PARSER(IntrolC68331ErrorInfo, "_INTROLC68331ERRORINFO") {
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kAllFields, "^\\*\\*\\*\\*\\*\\*[ \\t]*\\c[^ \\t]");
  if (!text) return c.result;
  ERRORMSGLINE(text);

  // Every way on returns to the message line, wherever the searches below
  // left the cursor.
  int32_t saved = GetOffset();
  bool complete = false;
  if (SearchBuffer("^\\c[0-9]+:", steps::kBackwardRegex, nullptr)) {
    char* listing = steps::ReadRest(c);
    if (listing) {
      ERRORLINE(Number16(listing));
      SetOffset(0);
      if (SearchBuffer("^File:[ \\t]*\\c[^ \\t]", steps::kForwardRegex, nullptr)) {
        char* file = steps::ReadRest(c);
        if (file) {
          ERRORSRCFILE(file);
          complete = true;
        }
      }
    }
  }
  SetOffset(saved);
  if (complete) c.result = 2;
  return steps::StandardExit(c);
}

// «*** ERROR #1, LINE #20, text» under «ASSEMBLER INVOKED BY: ... PROG.A51»
// at the top of the output.
DOVIRIVA_PARSER(MasmA51ErrorInfo, "_MASMA51ERRORINFO") {
  steps::Call c;
  steps::ClearAllFields();
  char* header = steps::HeaderFromTop(c, "^ASSEMBLER INVOKED BY:.+[ \\t]+\\c([^ \\t]+.(ASM|A51)).*$");
  if (!header) return steps::NotFoundExit(c);
  steps::Tokens name(c, header, steps::kWholeTokens);
  if (!name.NextFile(kDelimiters)) return steps::StandardExit(c);
  return NumberTokenAndText(
      c, "^\\*\\*\\*[ \\t]+(ERROR|WARNING)[ \\t]+#[0-9]+,[ \\t]+LINE[ \\t]+#\\c([0-9]+),[ \\t]+(.+)",
      Number16);
}
