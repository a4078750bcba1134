// Parsers of tools that print the file name and the line number on the
// message line itself, separated by punctuation. Each finds the line with
// one pattern, takes the file and the line as successive tokens and reports
// the text behind them; every message is an error but where the line's own
// word says warning.
#include <cstring>

#include "parsers/forms.h"
#include "parsers/steps.h"

namespace {

// How a tool's message line is found and split into tokens.
struct TokenForm {
  const char* pattern;     // searched with kForwardRegex
  bool clears;             // ClearAllFields at entry and NotFoundExit; else nothing is cleared
  bool work_block;         // tokens go to the work block, else to one as long as the line
  const char* file;        // delimiters of the file token
  const char* word;        // delimiters of a word stepped over behind it, or null
  const char* number;      // delimiters of the line token, or null: the number at the position
  const char* skip;        // characters skipped before the message, or null
};

// What a parser does with the text behind the last token.
using Finish = ParserResult (*)(steps::Call& c, char* text, const char* rest);

ParserResult MessageIsRest(steps::Call& c, char*, const char* rest) {
  ERRORMSGLINE(rest);
  c.result = 2;
  return steps::StandardExit(c);
}

// Finds the message line, reports the file and the line taken as tokens and
// hands the rest to finish. A line that runs out of tokens ends the walk
// with 0, keeping what was reported.
ParserResult TokenFields(const TokenForm& form, Finish finish = MessageIsRest) {
  steps::Call c;
  const steps::Clear clear = form.clears ? steps::Clear::kAllFields : steps::Clear::kNothing;
  const steps::NotFound not_found = form.clears ? steps::NotFound::kToLineEnd : steps::NotFound::kStay;
  char* text = steps::OpenMessage(c, clear, form.pattern, steps::kForwardRegex, not_found);
  if (!text) return c.result;
  steps::Tokens cut(c, text, form.work_block ? steps::kWorkBlock : steps::kWholeTokens);

  if (!cut.NextFile(form.file)) return steps::StandardExit(c);
  if (form.word && !cut.Skip(form.word)) return steps::StandardExit(c);
  if (!form.number)
    ERRORLINE(steps::ParseLong(cut.rest));
  else if (!cut.NextLine(form.number))
    return steps::StandardExit(c);
  cut.SkipRestOf(form.skip);
  return finish(c, text, cut.rest);
}

constexpr const char* kPunct = " \t,():";
constexpr const char* kPunctQuote = " \t,():\"";

// 1 when the message line, read from its start, holds the warning word
// before the search's mark (where the cursor stands), else 2.
ParserResult SeverityBeforeMark(steps::Call& c, const char* warning_word) {
  int32_t mark = GetColumn() - 1;
  char* line = steps::ReadWholeLine(c);
  ParserResult result = 2;
  if (line) {
    if (mark >= 0 && static_cast<size_t>(mark) < std::strlen(line)) line[mark] = '\0';
    if (std::strstr(line, warning_word)) result = 1;
  }
  c.Release(line);
  return result;
}

// As MessageIsRest, a warning word before the mark giving 1.
ParserResult MessageIsRestBySeverity(steps::Call& c, char*, const char* rest) {
  ERRORMSGLINE(rest);
  c.result = SeverityBeforeMark(c, ":warning:");
  return steps::StandardExit(c);
}

// The message is on a later line «Fatal - text»; without one no later File
// line can be completed either, so the walk ends.
ParserResult MessageOnFatalLine(steps::Call& c, char*, const char*) {
  if (!SearchBuffer("^Fatal[ \t]-[ \t]\\c.*$", steps::kForwardRegex, nullptr)) return steps::NotFoundExit(c);
  char* message = steps::ReadRest(c);
  if (!message) return steps::StandardExit(c);
  ERRORMSGLINE(message);
  c.result = 2;
  return steps::StandardExit(c);
}

// The message is the whole next line (the same line when it is the last);
// a line that opens with "Warning:" gives 1.
ParserResult MessageOnNextLine(steps::Call& c, char* text, const char*) {
  const ParserResult result = SeverityBeforeMark(c, "Warning:");
  c.Release(text);
  LineDown(1);
  GotoLineStart();
  char* message = steps::ReadRest(c);
  if (!message) return steps::StandardExit(c);
  ERRORMSGLINE(message);
  c.result = result;
  return steps::StandardExit(c);
}

}  // namespace

// «File a.for, line 12: ...», the text on a later «Fatal - text» line.
DOVIRIVA_PARSER(F77L3ErrorInfo, "_F77L3ERRORINFO") {
  return TokenFields({"^File[ \t]\\c.*,[ \t]line[ \t][0-9]*:", true, true, ",", " \t,()", nullptr, nullptr},
                     MessageOnFatalLine);
}

// «"a.c", line 12: text»
DOVIRIVA_PARSER(PowerPCErrorInfo, "_POWERPCERRORINFO") {
  return TokenFields({"^\"\\c.*\",[ \t]line[ \t][0-9]*:", true, true, "\"", kPunct, kPunct, nullptr});
}

// The message behind a HICROSS location: WARNING and INFORMATION give 1,
// any other word 2.
ParserResult HicrossMessage(steps::Call& c, char*, const char* rest) {
  ERRORMSGLINE(rest);
  ParserResult severity = forms::HicrossSeverity(rest);
  c.result = severity ? severity : 2;
  return steps::StandardExit(c);
}

// «x.c(12): text». Nothing is cleared: fields the line does not carry keep
// their values. A name with blanks, which the token cut would take apart, is
// read whole by forms::HicrossLine where the line has the successors' form
// «C:\My Project\a.c(570): WARNING C4448: text».
DOVIRIVA_PARSER(HICROSSErrorInfo, "_HICROSSERRORINFO") {
  const TokenForm form = {"^.*\\([0-9]+\\):[ \t]+", false, false, " \t()", nullptr, " \t():", " \t:"};
  const int32_t start = GetOffset();
  {
    steps::Call c;
    if (steps::FindMessage(form.pattern)) {
      char* line = steps::ReadWholeLine(c);
      constexpr const char* kBlankName =
          "^[ \t]*[^ \t]+[ \t]+.*\\([0-9]+\\):[ \t]+(ERROR|WARNING|INFORMATION|FATAL)[ \t]+C[0-9]+:";
      if (line && MatchString(kBlankName, line, steps::kForwardRegex, nullptr) > 0) {
        c.result = forms::HicrossLine(c, line);
        return steps::StandardExit(c);
      }
    }
  }
  SetOffset(start);
  return TokenFields(form, HicrossMessage);
}

// «tool:ERROR:a.s, line 12: text» or «...:warning:...».
DOVIRIVA_PARSER(D3ASErrorInfo, "_D3ASERRORINFO") {
  return TokenFields(
      {"^.*:(ERROR|warning):\\c.*[ \t]line[ \t][0-9]*:", true, false, kPunct, kPunct, kPunct, nullptr},
      MessageIsRestBySeverity);
}

// «a.c: 12: text». The ':' is a delimiter, so a drive letter is taken for
// the whole file name.
DOVIRIVA_PARSER(D3CAErrorInfo, "_D3CAERRORINFO") {
  return TokenFields({"^(.+):[\\ \\t]+([0-9]+):[\\ \\t]+(.*)", true, false, kPunct, nullptr, kPunct, nullptr});
}

// «"a.c", line 12: text»
DOVIRIVA_PARSER(D3CBErrorInfo, "_D3CBERRORINFO") {
  return TokenFields(
      {"^\\\"\\c[^\\\"]+\\\", line [0-9]+:.*", true, false, kPunctQuote, kPunctQuote, kPunctQuote, nullptr});
}

// «Warning: a.nc, 12» or «Error: ...», the text on the next line.
DOVIRIVA_PARSER(NeuronCErrorInfo, "_NEURONCERRORINFO") {
  return TokenFields({"^(Warning|Error):[ \\t]+\\c", true, false, kPunctQuote, nullptr, kPunctQuote, nullptr},
                     MessageOnNextLine);
}
