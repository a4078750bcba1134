// The structured message (level, code, text) of parser reports, from the
// family tables of severity words and code shapes. Each case is a message as
// its parser reports it, with the output line it came from.
#include <gtest/gtest.h>
#include <re2/re2.h>

#include <optional>
#include <set>
#include <string>

#include "frame/names.h"
#include "host/message_words.h"

namespace {

constexpr auto kNone = std::nullopt;

struct WordsCase {
  const char* tool;
  int result;
  const char* message;  // as the parser reports it; null for none
  const char* line;     // the output line
  const char* level;
  std::optional<std::string> code;
  std::string text;
};

std::ostream& operator<<(std::ostream& os, const WordsCase& c) {
  return os << c.tool << " " << c.result << " '" << (c.message ? c.message : "<null>") << "'";
}

const WordsCase kCases[] = {
    // GNU: the word stays in the message for errors and notes; the parser
    // cuts "warning" off, so the line shows it. Codes in brackets at the end.
    {"Gcc", 2, "error: assignment of read-only variable 'limit'",
     "src/parse.c:8:26: error: assignment of read-only variable 'limit'", "error", kNone,
     "assignment of read-only variable 'limit'"},
    {"Gcc", 1, ": unused variable 'unused' [-Wunused-variable]",
     "src/parse.c:6:9: warning: unused variable 'unused' [-Wunused-variable]", "warning", "-Wunused-variable",
     "unused variable 'unused'"},
    // Blanks and a carriage return behind the code; a bracket that is no code.
    {"Gcc", 1, ": unused variable 'u' [-Wunused-variable] \t\r",
     "a.c:6:9: warning: unused variable 'u' [-Wunused-variable] \t\r", "warning", "-Wunused-variable",
     "unused variable 'u'"},
    {"Gcc", 1, ": array subscript [3] ", "a.c:6:9: warning: array subscript [3] ", "warning", kNone,
     "array subscript [3]"},
    {"Gcc", 2, "error: format '%d' expects argument of type 'int' [-Werror=format=]",
     "src/parse.c:9:14: error: format '%d' expects argument of type 'int' [-Werror=format=]", "error",
     "-Werror=format=", "format '%d' expects argument of type 'int'"},
    {"Gcc", 2, "error: unused variable 'x' [-Werror,-Wunused-variable]",
     "a.c:3:9: error: unused variable 'x' [-Werror,-Wunused-variable]", "error", "-Werror,-Wunused-variable",
     "unused variable 'x'"},
    {"Gcc", 1, "note: each undeclared identifier is reported only once",
     "My Project/a.c:3:16: note: each undeclared identifier is reported only once", "note", kNone,
     "each undeclared identifier is reported only once"},
    {"Gcc", 2, "fatal error: foo.h: No such file or directory", "a.c:1:10: fatal error: foo.h: No such file or directory",
     "error", kNone, "foo.h: No such file or directory"},
    {"Gcc", 1, "required from here", "src/tmpl.cpp:8:16:   required from here", "note", kNone, "required from here"},
    {"Gcc", 1, "required from 'T quad(T) [with T = int]'", "t.cpp:3:55:   required from 'T quad(T) [with T = int]'",
     "note", kNone, "required from 'T quad(T) [with T = int]'"},
    // An error -fpermissive would make a warning names that option.
    {"Gcc", 2, "error: invalid conversion from 'int' to 'int*' [-fpermissive]",
     "a.cpp:5:12: error: invalid conversion from 'int' to 'int*' [-fpermissive]", "error", "-fpermissive",
     "invalid conversion from 'int' to 'int*'"},
    {"Gcc", 1, "remark: loop vectorized [-Rpass=loop-vectorize]", "a.c:4:3: remark: loop vectorized [-Rpass=loop-vectorize]",
     "note", "-Rpass=loop-vectorize", "loop vectorized"},
    {"Gcc", 2, "Error: no such instruction: `bogus_op %eax'", "src/asm.c:1: Error: no such instruction: `bogus_op %eax'",
     "error", kNone, "no such instruction: `bogus_op %eax'"},
    {"Gcc", 1, ": odd", "src/asm.c:1: Warning: odd", "warning", kNone, "odd"},
    // make's own error at a makefile's line: its stars and its «Stop.» are no text.
    {"Gcc", 2, "*** missing separator.  Stop.", "Makefile:3: *** missing separator.  Stop.", "error", kNone,
     "missing separator"},
    {"Gcc", 2, "*** recipe commences before first target.  Stop.",
     "GNUmakefile:12: *** recipe commences before first target.  Stop.", "error", kNone,
     "recipe commences before first target"},
    // No word anywhere: the result decides; a word inside a file name is no word.
    {"Gcc", 2, "undefined reference to `foo'", "/src/error.c:2: undefined reference to `foo'", "error", kNone,
     "undefined reference to `foo'"},
    {"Gcc", 1, "- lost", "warning/x.c:2: - lost", "warning", kNone, "lost"},
    {"Gcc", 2, "cannot find -lfoo: No such file or directory", "/usr/bin/ld: cannot find -lfoo: No such file or directory",
     "error", kNone, "cannot find -lfoo: No such file or directory"},
    // Brackets that are not a code stay in the text.
    {"Gcc", 2, "error: no match for 'operator*' [with T = int]", "t.cpp:2:47: error: no match for 'operator*' [with T = int]",
     "error", kNone, "no match for 'operator*' [with T = int]"},

    // Diab: word then code in parentheses, in the message.
    {"DiabCpp", 2, "error (dcc:1525): identifier x not declared",
     "\"a.c\", line 12: error (dcc:1525): identifier x not declared", "error", "dcc:1525", "identifier x not declared"},
    {"DiabCpp", 2, "warning (dcc:1521): lint check", "\"lint.c\", line 7: warning (dcc:1521): lint check", "warning",
     "dcc:1521", "lint check"},
    {"DiabCpp", 1, "info (etoa:4177): x", "\"b.c\", line 2: info (etoa:4177): x", "note", "etoa:4177", "x"},
    // IAR: the parser cuts word and code; the line has them.
    {"IARC", 1, "variable \"z\" was declared but never referenced",
     "\"a.c\",14  Warning[Pe177]: variable \"z\" was declared but never referenced", "warning", "Pe177",
     "variable \"z\" was declared but never referenced"},
    {"IARC", 2, "Warning[Pe177]: x", "a.c(3) : Warning[Pe177]: x", "warning", "Pe177", "x"},
    {"IARC", 1, "Remark[Pe550]: x set but never used", "x.c(9) : Remark[Pe550]: x set but never used", "note", "Pe550",
     "x set but never used"},
    {"IARXLink", 2, "b ( main.r90 )", "Error[46]: b ( main.r90 )", "error", "46", "b ( main.r90 )"},
    // The level is the word in its place, never a word of the text.
    {"IARC", 1, "Error message", "\"foo.c\",3  Warning[32]: Error message", "warning", "32", "Error message"},
    // Today's IAR compilers print the word in lower case.
    {"IARC", 1, "warning[Pe550]: x set but never used", "a.c(18) : warning[Pe550]: x set but never used", "warning",
     "Pe550", "x set but never used"},
    {"IARC", 2, "error[Pe065]: expected a \";\"", "a.c(31) : error[Pe065]: expected a \";\"", "error", "Pe065",
     "expected a \";\""},
    {"IARC", 1, "remark[Pe177]: y", "a.c(2) : remark[Pe177]: y", "note", "Pe177", "y"},
    // The message inside the line rather than at its end; its last place.
    {"ALink", 2, "undefined symbol ", "Error[12]: undefined symbol (mod.obj)", "error", "12", "undefined symbol"},
    {"Watcom", 1, "x", "x.c(1): Warning! W201: x  ", "warning", "W201", "x"},
    // HICROSS: a word the line shows contradicts the result; the word wins.
    {"HICROSS", 2, "WARNING C4448: x", "Test1.c(570): WARNING C4448: x", "warning", "C4448", "x"},
    {"HICROSS", 2, "undefined symbol", "x.c(12): undefined symbol", "error", kNone, "undefined symbol"},
    {"HICROSS", 1, "INFORMATION C1420: y", "b.c(3): INFORMATION C1420: y", "note", "C1420", "y"},
    // Microsoft: word and code before the message; the project suffix goes.
    {"Grok", 2, "'x': undeclared", "a.c(10) : error C2065: 'x': undeclared", "error", "C2065", "'x': undeclared"},
    {"Grok", 2, "unused", "a.c(11) : warning C4101: unused", "warning", "C4101", "unused"},
    {"Grok", 1, "warning C4101: 'x': unreferenced local variable [C:\\src\\proj.vcxproj]",
     "a.c(10): warning C4101: 'x': unreferenced local variable [C:\\src\\proj.vcxproj]", "warning", "C4101",
     "'x': unreferenced local variable"},
    {"MSLink", 2, "'_f' : unresolved external", "a.obj(a.c) : error L2029: '_f' : unresolved external", "error", "L2029",
     "'_f' : unresolved external"},
    // Watcom and its FORTRAN compiler.
    {"Watcom", 2, "bad: thing", "foo.c(9) : Error! E1009: bad: thing", "error", "E1009", "bad: thing"},
    {"Watcom", 1, "unreachable code", "foo.c(7): Warning! W201: unreachable code", "warning", "W201", "unreachable code"},
    {"WatcomF77", 1, "extension used", "a.for(7): *EXT* CC-05 extension used", "warning", "CC-05", "extension used"},
    // IBM: informational is a note.
    {"VisualAge", 2, "error EDC0123: bad", "a.cpp(12:5) : error EDC0123: bad", "error", "EDC0123", "bad"},
    {"IBMSet", 1, "note: here", "C:\\src\\x.cpp(3:14) : informational EDC0800: note: here", "note", "EDC0800",
     "note: here"},
    {"VisualAge", 2, "warning EDC0833: x", "foo.c(3:8) : warning EDC0833: x", "warning", "EDC0833", "x"},
    // Delphi: word, then a code where today's compiler prints one.
    {"Delphi", 2, "Undeclared identifier: 'x'", "Unit1.pas(12) Error: Undeclared identifier: 'x'", "error", kNone,
     "Undeclared identifier: 'x'"},
    {"Delphi", 1, "Warning: W1000 Symbol 'x' is deprecated", "x.pas(469) Warning: W1000 Symbol 'x' is deprecated",
     "warning", "W1000", "Symbol 'x' is deprecated"},
    {"Delphi", 1, "Hint warning H2164: Variable 'x' is declared but never used",
     "x.pas(4522): Hint warning H2164: Variable 'x' is declared but never used", "note", "H2164",
     "Variable 'x' is declared but never used"},
    // PC-lint: the number behind the word.
    {"PCLint1", 2, "Error 40: Undeclared identifier 'x'", "capwap_data.c(974): Error 40: Undeclared identifier 'x'",
     "error", "40", "Undeclared identifier 'x'"},
    {"PCLint2", 1, "plain", "Warning 5: plain", "warning", "5", "plain"},
    {"PCLint2", 1, "Info 715: y not referenced", "a.c 3:1 Info 715: y not referenced", "note", "715",
     "y not referenced"},
    // Texas Instruments: codes with their severity letter, or behind the word.
    {"TMS320C", 2, "[E0001] bad thing", "\"A.C\", line 12: [E0001] bad thing", "error", "E0001", "bad thing"},
    {"TMS320C", 2, "[I0003] y", "\"a.c\", line 4: [I0003] y", "note", "I0003", "y"},
    {"TMS320C", 1, "warning #1-D: last line of file ends without a newline",
     "\"x.c\", line 354: warning #1-D: last line of file ends without a newline", "warning", "#1-D",
     "last line of file ends without a newline"},
    {"TexasInstTMS320", 1, "error: expected a \";\"", "\"t.c\", line 11: error: expected a \";\"", "error", kNone,
     "expected a \";\""},
    // Oracle: code first, with a severity letter in the older form.
    {"OracleSQL", 2, "PCC-W-0002: worse", "PCC-W-0002: worse", "warning", "PCC-W-0002", "worse"},
    {"OracleSQL", 2, "PCC-02150: error at line 49, column 27 in file x.pc",
     "PCC-02150: error at line 49, column 27 in file x.pc", "error", "PCC-02150",
     "at line 49, column 27 in file x.pc"},
    // ARM.
    {"ArmCC22", 2, "Serious error: bad thing", "\"src/a.c\", line 12: Serious error: bad thing", "error", kNone,
     "bad thing"},
    {"ArmCC", 2, "error:  #18: expected a \")\"", "..\\src\\x.c(197): error:  #18: expected a \")\"", "error", "#18",
     "expected a \")\""},
    // Intel-style banners: the word and number before the message.
    {"KeilC51", 1, "'i': unreferenced local variable",
     "*** WARNING C280 IN LINE 5 OF UTIL.C: 'i': unreferenced local variable", "warning", "C280",
     "'i': unreferenced local variable"},
    {"MasmA51", 2, "odd", "*** WARNING #3, LINE #14, odd", "warning", "#3", "odd"},
    {"PLM51", 1, "NO EFFECT", "*** WARNING 150 IN 3 (LINE #3), NO EFFECT", "warning", "150", "NO EFFECT"},
    // Words the line shows at a distance from the message.
    {"ByteCraftC", 2, " bad", "ERROR a.c 12:5: bad", "error", kNone, "bad"},
    {"CFW", 1, "label never used", "Line 7: CAUTION!, label never used", "warning", kNone, "label never used"},
    {"CFW", 2, "ERROR!, bad", "Line 9: ERROR!, bad", "error", kNone, "bad"},
    {"SymantecDeutsch", 2, nullptr, "foo.c(12) : Fehler: undefiniert", "error", kNone, ""},
    {"ViewLogic", 2, "", "Line 9: Error<2> short", "error", "2", ""},
    // One letter as the word.
    {"NewHighC", 1, "W z", "W \"b.c\",L3/C4: z", "warning", kNone, "z"},
    {"LiantCOBOL85", 2, "  data name undefined", "**   1)  12: E  data name undefined", "error", kNone,
     "data name undefined"},
    {"OrganonCC86", 1, "x unused", "CC86-W-UNUSED: C:\\src\\b.c: 3: x unused", "warning", "CC86-W-UNUSED", "x unused"},
    {"VLC", 1, "odd cast", "foo.c(13) W2 odd cast", "warning", "W2", "odd cast"},
    {"MicrotecC", 1, "(W) unused", "\"b.c\", line 9 pos 1; (W) unused", "warning", kNone, "unused"},
    {"MCC68K", 1, "note", "\"n.c\", line 2 pos 1; (I) note", "note", kNone, "note"},
    // A colon family keeps a text that begins with a bare word.
    {"CFront", 2, "error near x", "\"b.C\", line 7: syntax error near x", "error", kNone, "error near x"},
    {"CFront", 1, "x unused", "\"a.C\", line 5: warning: x unused", "warning", kNone, "x unused"},
    // A message the parser took from another line: only its own words count.
    {"Intermet", 2, "undefined x   continued here", "   continued here", "error", kNone,
     "undefined x   continued here"},
    {"Watcom", 2, "x", "", "error", kNone, "x"},
    // No family: the result's level, leading punctuation and blanks cut.
    {"2500AD_8051", 2, "Undefined symbol", "      ***** Undefined symbol *****", "error", kNone, "Undefined symbol"},
    {"GenAsm", 2, ":: : odd  ", "bar.s line 3:: : odd  ", "error", kNone, "odd  "},
    {"Perl5", 1, "warning: x", "warning: x", "warning", kNone, "warning: x"},
    {"Silos3", 2, nullptr, "", "error", kNone, ""},
    // No message reported.
    {"Gcc", 0, nullptr, "", nullptr, kNone, ""},
};

class Words : public ::testing::TestWithParam<WordsCase> {};

TEST_P(Words, LevelCodeText) {
  const WordsCase& c = GetParam();
  host::Structured s = host::Structure(c.tool, c.result, c.message, c.line);
  if (c.level)
    EXPECT_STREQ(s.level, c.level);
  else
    EXPECT_EQ(s.level, nullptr);
  EXPECT_EQ(s.code, c.code);
  EXPECT_EQ(s.text, c.text);
}

INSTANTIATE_TEST_SUITE_P(Families, Words, ::testing::ValuesIn(kCases));

TEST(WordsTable, EveryMemberIsAParserOfOneFamily) {
  // A misspelt member would silently fall back to the plain rule, and a tool
  // listed twice would read only its first family's words.
  std::set<std::string> parsers;
  for (const char* const* table : kParserNameTables)
    for (const char* const* name = table; *name; ++name) parsers.insert(*name);
  std::set<std::string_view> seen;
  for (std::string_view tool : host::FamilyMembers()) {
    EXPECT_TRUE(parsers.count(std::string(tool))) << tool << " is no parser";
    EXPECT_TRUE(seen.insert(tool).second) << tool << " is in two families";
  }
  EXPECT_STREQ(host::FamilyOf("gcc"), "GNU");  // letter case ignored
  EXPECT_EQ(host::FamilyOf("NoSuchTool"), nullptr);
}

// The option at the end of a gcc warning is cut exactly as its pattern
// reads it: random ends of messages made of the bytes that matter (brackets,
// dashes, W and R, blanks of every kind, ';' and ','), against the pattern
// itself run by the engine.
TEST(WordsGnuOption, CutAsThePatternReadsIt) {
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingLatin1);
  const RE2 tail(R"((?:[;,]?\s*\[(-[WR][^\]\s]*)\])\s*$)", options);
  ASSERT_TRUE(tail.ok());
  const std::string bytes = "[]-WR x;,\t\n\r\f\v\xe9";
  uint32_t r = 2024;
  int matched = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string message = "error: x";
    const int n = static_cast<int>((r >> 7) % 24);
    for (int k = 0; k < n; ++k) {
      r = r * 1103515245u + 12345u;
      // Now and then a whole option, so that many ends do match.
      if ((r >> 9) % 7 == 0)
        message += (r >> 13) % 2 ? " [-Wall]" : "; [-Rx]";
      else
        message += bytes[(r >> 16) % bytes.size()];
    }
    r = r * 1103515245u + 12345u;
    const size_t p = 7;  // behind "error: "
    re2::StringPiece g[2];
    std::optional<std::string> code;
    size_t end = message.size();
    if (tail.Match(message, p, message.size(), RE2::UNANCHORED, g, 2)) {
      code = std::string(g[1].data(), g[1].size());
      end = static_cast<size_t>(g[0].data() - message.data());
      ++matched;
    }
    std::string text = message.substr(p, end - p);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    host::Structured got = host::Structure("Gcc", 2, message.c_str(), "a.c:1: " + message);
    ASSERT_EQ(got.code, code) << "«" << message << "»";
    ASSERT_EQ(got.text, text) << "«" << message << "»";
  }
  EXPECT_GT(matched, 1000);
}

}  // namespace
