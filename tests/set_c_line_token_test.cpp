// Set C parsers that cut every field from the matched line, token by token.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/walk.h"

namespace {

using testing_walk::CallParser;
using testing_walk::PrepareHost;
using testing_walk::Setup;
using testing_walk::Step;
using testing_walk::Walk;
constexpr auto kNone = std::nullopt;

// --- the parsers, over whole walks -------------------------------------------

// Captured from this machine's `perl -c` (perl 5.36) on broken scripts.
const char kPerlSyntaxError[] =
    "Global symbol \"%x\" requires explicit package name (did you forget to declare \"my %x\"?) at "
    "syn.pl line 5.\n"
    "syntax error at syn.pl line 5, at EOF\n"
    "Missing right curly or square bracket at syn.pl line 5, at end of line\n"
    "syn.pl had compilation errors.\n";
const char kPerlStrict[] =
    "Global symbol \"$y\" requires explicit package name (did you forget to declare \"my $y\"?) at "
    "strict.pl line 4.\n"
    "strict.pl had compilation errors.\n";
const char kPerlNear[] =
    "syntax error at t3.pl line 1, near \"2;\"\n"
    "t3.pl had compilation errors.\n";
const char kPerlMasks[] =
    "\"my\" variable $v masks earlier declaration in same scope at w.pl line 4.\n"
    "Missing right curly or square bracket at w.pl line 6, at end of line\n"
    "syntax error at w.pl line 6, at EOF\n"
    "w.pl had compilation errors.\n";

std::vector<testing_walk::Case> Cases() {
  const std::string x2000(2000, 'x');
  const std::string x1023(1023, 'x');
  const std::string x40000(40000, 'x');
  return {
      // AvMac11: the location splits at its last colon.
      {"AvMac11_drive_and_severity", "AvMac11",
       "noise\n-----> C:\\src\\a.mac:12 ERROR undefined symbol\n-----> b.mac:7 WARNING truncated\n",
       {{2, "C:\\src\\a.mac", 12, 0, "ERROR undefined symbol"}, {1, "b.mac", 7, 0, "WARNING truncated"}}},
      // A line longer than the line text: the location is cut to the block
      // and has no colon left, so neither file nor line is reported.
      {"AvMac11_location_beyond_line_text", "AvMac11", "-----> " + x40000 + ":12 ERROR x\n",
       {{1, kNone, 0, 0, ""}}},

      // PPL
      {"PPL_line_keyword_any_case", "PPL",
       "prog.ppl E 102: undefined variable X on line 14\nprog.ppl W 7: unused LINE 3\n"
       "other.ppl E 5: no number here\n",
       {{2, "prog.ppl", 14, 0, "undefined variable X on line 14"},
        {1, "prog.ppl", 3, 0, "unused LINE 3"},
        {2, "other.ppl", 0, 0, "no number here"}}},
      {"PPL_lines_is_no_line_keyword", "PPL", "a.ppl W 1: 3 lines 9 too long\n",
       {{1, "a.ppl", 0, 0, "3 lines 9 too long"}}},

      // FrankAsm51_494, strict.
      {"FrankAsm51_494_both_severities", "FrankAsm51_494",
       "*** ERRORS #24 IN 15 (C:\\src\\a.a51, LINE 15): SYNTAX ERROR\n"
       "*** WARNING #3 IN 2 (b.a51, LINE 9): value truncated\n",
       {{2, "C:\\src\\a.a51", 15, 0, "SYNTAX ERROR"}, {1, "b.a51", 9, 0, "value truncated"}}},
      // Strict: the line ends before the file; the severity stands and the
      // message of the previous call is cleared.
      {"FrankAsm51_494_strict_short_line", "FrankAsm51_494",
       "*** WARNING #3 IN 2 (b.a51, LINE 9): value truncated\n*** ERROR #1 IN 3\n*** ERROR\n",
       {{1, "b.a51", 9, 0, "value truncated"}, {2, "b.a51", 0, 0, kNone}, {2, "b.a51", 0, 0, kNone}}},

      // WebLint, strict, always 2.
      {"WebLint_messages", "WebLint", "index.html(12): unclosed <B>\nsub/page.htm(3): odd quotes\na.html(5):\n",
       {{2, "index.html", 12, 0, "unclosed <B>"}, {2, "sub/page.htm", 3, 0, "odd quotes"}, {2, "a.html", 5, 0, ""}}},
      {"WebLint_long_file_cut_to_block", "WebLint", x2000 + "(12): msg\n", {{2, x1023, 12, 0, "msg"}}},
      // Today's form: «file (line:column) text», the file may hold blanks
      // and parentheses; a message of the whole document has no line. The
      // old form still reads as before between them.
      {"WebLint_line_column_form", "WebLint",
       "site/a b.html (13:1) Unknown element <fdjsk>\nx (2).htm (1:22) <body> tag is required\n"
       "c.html(4): old form\nd.html (:1) <title> tag is required\ne.html (7:3)\n",
       {{2, "site/a b.html", 13, 1, "Unknown element <fdjsk>"},
        {2, "x (2).htm", 1, 22, "<body> tag is required"},
        {2, "c.html", 4, 0, "old form"},
        {2, "d.html", 0, 1, "<title> tag is required"},
        {2, "e.html", 7, 3, ""}}},
      // Neither a location without a blank before it nor one without its
      // column is this form.
      {"WebLint_line_column_needs_blank_and_column", "WebLint", "a.html(1:2) x\nb.html (3) y\n", {}},

      // Perl5 on real output: the whole line is the message.
      {"Perl5_syntax_error", "Perl5", kPerlSyntaxError,
       {{2, "syn.pl", 5, 0,
         "Global symbol \"%x\" requires explicit package name (did you forget to declare \"my %x\"?) at "
         "syn.pl line 5."},
        {2, "syn.pl", 5, 0, "syntax error at syn.pl line 5, at EOF"},
        {2, "syn.pl", 5, 0, "Missing right curly or square bracket at syn.pl line 5, at end of line"}}},
      {"Perl5_undeclared_under_strict", "Perl5", kPerlStrict,
       {{2, "strict.pl", 4, 0,
         "Global symbol \"$y\" requires explicit package name (did you forget to declare \"my $y\"?) at "
         "strict.pl line 4."}}},
      {"Perl5_line_before_comma", "Perl5", kPerlNear,
       {{2, "t3.pl", 1, 0, "syntax error at t3.pl line 1, near \"2;\""}}},
      {"Perl5_masked_declaration", "Perl5", kPerlMasks,
       {{2, "w.pl", 4, 0, "\"my\" variable $v masks earlier declaration in same scope at w.pl line 4."},
        {2, "w.pl", 6, 0, "Missing right curly or square bracket at w.pl line 6, at end of line"},
        {2, "w.pl", 6, 0, "syntax error at w.pl line 6, at EOF"}}},

      // PowerBASIC: the file keeps its inner blanks, leading ones go.
      {"PowerBASIC_error_and_warning", "PowerBASIC",
       "C:\\PB\\TEST.BAS(12:5): Error 426: Variable expected\n  MY PROG.BAS(3:1): Warning 12: Unused\n",
       {{2, "C:\\PB\\TEST.BAS", 12, 5, "426: Variable expected"}, {1, "MY PROG.BAS", 3, 1, "12: Unused"}}},
      // Nothing behind the file in the line text: no severity word, the line
      // is skipped.
      {"PowerBASIC_fields_beyond_line_text", "PowerBASIC",
       x40000 + "(12:5): Error 1: x\nb.bas(1:1): Error 2: y\n", {{2, "b.bas", 1, 1, "2: y"}}},

      // ViewLogic: a column only with blanks before the colon; the word
      // decides the severity in both forms.
      {"ViewLogic_both_forms", "ViewLogic",
       "Line 12: Warning <3> unused net\nLine 7 : Warning <4> bad pin\nLine 9: Error<2> short\n"
       "Line  20:  Warning  x y\n",
       {{1, kNone, 12, 0, "unused net"},
        {1, kNone, 7, 8, "Warning <4> bad pin"},
        {2, kNone, 9, 0, ""},
        {1, kNone, 20, 0, "y"}}},

      // IntrolAS11: a third token "in" names the including file.
      {"IntrolAS11_include_forms", "IntrolAS11",
       " ***** inc.s 5 - undefined symbol\n ***** inc.s 5 in main.s at 20 - undefined symbol\n"
       " ***** a.s 8 IN b.s at 30 - x\n ***** a.s 9 inside b.s\n",
       {{2, "inc.s", 5, 0, "undefined symbol"},
        {2, "main.s", 20, 0, "undefined symbol"},
        {2, "b.s", 30, 0, "x"},
        {2, "a.s", 9, 0, "inside b.s"}}},
      // "in" without the line behind it keeps the first message.
      {"IntrolAS11_in_without_line", "IntrolAS11", " ***** a.s 8 in b.s\n", {{2, "a.s", 8, 0, "in b.s"}}},

      // AA6502
      {"AA6502_messages", "AA6502", "test.asm (12, 5): Undefined label\nTEST.ASM   (3,14):   Branch out of range\n",
       {{2, "test.asm", 12, 5, "Undefined label"}, {2, "TEST.ASM", 3, 14, "Branch out of range"}}},
      // The line text ends inside the file token: the file is cut to the
      // block, nothing after it is reported.
      {"AA6502_fields_beyond_line_text", "AA6502", x40000 + " (12, 5): y\n", {{2, x1023, 0, 0, kNone}}},

      // VisualAge, strict.
      {"VisualAge_messages", "VisualAge", "a.cpp(12:5) : error EDC0123: bad\nb.h(3:1) :  : informational x\n",
       {{2, "a.cpp", 12, 5, "error EDC0123: bad"}, {1, "b.h", 3, 1, "informational x"}}},
      // The line's own word: a warning is a warning; a severe error and a
      // text without a word stay errors.
      {"VisualAge_severity_words", "VisualAge",
       "foo.c(3:8) : warning EDC0833: Implicit return statement assumed\n"
       "foo.c(4:1) : severe error EDC0090: bad\n"
       "foo.c(5:2) : warnings follow\n",
       {{1, "foo.c", 3, 8, "warning EDC0833: Implicit return statement assumed"},
        {2, "foo.c", 4, 1, "severe error EDC0090: bad"},
        {2, "foo.c", 5, 2, "warnings follow"}}},
      // The forms of other systems: quoted names (blanks allowed) with
      // line.column, or the severity word first; the letter or the word
      // decides the result; the message starts at the code.
      {"VisualAge_other_systems", "VisualAge",
       "\"t.c\", line 3.9: 1506-045 (S) Undeclared identifier y.\n"
       "\"My Dir/a.cpp\", line 12: 1540-0809 (W) The previous message applies to the definition.\n"
       "\"t.c\", line 7.1: 1506-224 (I) Incorrect pragma ignored.\n"
       "\"t.c\", line 9.2: 1506-046 (U) Unrecoverable.\n"
       "ERROR CCN3045 ./t.c:3     Undeclared identifier y.\n"
       "INFORMATIONAL CCN3409 //'USER.SRC(T)':12 The static variable is not used.\n",
       {{2, "t.c", 3, 9, "1506-045 (S) Undeclared identifier y."},
        {1, "My Dir/a.cpp", 12, 0, "1540-0809 (W) The previous message applies to the definition."},
        {1, "t.c", 7, 1, "1506-224 (I) Incorrect pragma ignored."},
        {2, "t.c", 9, 2, "1506-046 (U) Unrecoverable."},
        {2, "./t.c", 3, 0, "Undeclared identifier y."},
        {1, "//'USER.SRC(T)'", 12, 0, "The static variable is not used."}}},

      // TopSpeed, strict; the column is optional.
      {"TopSpeed_with_and_without_column", "TopSpeed",
       "(test.mod 12,5) Undeclared identifier\n(lib.mod 7) Type mismatch\n",
       {{2, "test.mod", 12, 5, "Undeclared identifier"}, {2, "lib.mod", 7, 0, "Type mismatch"}}},

      // IntelAsm86: the LINE form takes the file from the invocation line.
      {"IntelAsm86_both_forms", "IntelAsm86",
       "ASSEMBLER INVOKED BY:  C:\\ASM86.EXE FOO.ASM DEBUG\n\n"
       "*** ERROR #38 IN LINE 12 UNDEFINED SYMBOL\n*** WARNING #7 IN BAR.INC, LINE 44, VALUE TRUNCATED\n",
       {{2, "FOO.ASM", 12, 0, "12 UNDEFINED SYMBOL"}, {1, "BAR.INC", 44, 0, "VALUE TRUNCATED"}}},
      // Without an invocation line the file is cleared, not kept from the
      // message before.
      {"IntelAsm86_no_invocation_line", "IntelAsm86",
       "*** WARNING #7 IN BAR.INC, LINE 44, V\n*** ERROR #38 IN LINE 12 X\n*** ERROR #1 IN LINE \n",
       {{1, "BAR.INC", 44, 0, "V"}, {2, kNone, 12, 0, "12 X"}, {2, kNone, 0, 0, ""}}},
      {"IntelAsm86_strict_short_line", "IntelAsm86", "*** ERROR #1 IN a.asm\n", {{2, "a.asm", 0, 0, kNone}}},
  };
}

WALK_TABLE(SetCLineToken, Cases());

// Every parser leaves the cursor at the end of the message line, so that
// the same message twice in a row is reported twice and the walk ends.
const testing_walk::RepeatCase kRepeatCases[] = {
    {"AvMac11", "-----> a.mac:1 ERROR x"},
    {"PPL", "a.ppl E 1: x line 2"},
    {"FrankAsm51_494", "*** ERROR #1 IN 2 (a.a51, LINE 3): x"},
    {"WebLint", "a.html(1): x"},
    {"Perl5", "died at a.pl line 3."},
    {"PowerBASIC", "A.BAS(1:2): Error 3: x"},
    {"ViewLogic", "Line 4 : Error x"},
    {"IntrolAS11", " ***** a.s 5 in b.s at 6 - x"},
    {"AA6502", "a.asm (1, 2): x"},
    {"VisualAge", "a.cpp(1:2) : x"},
    {"TopSpeed", "(a.mod 1,2) x"},
    {"IntelAsm86", "*** ERROR #1 IN LINE 3 x"},
};

REPEAT_TABLE(SetCLineToken, kRepeatCases);

// The invocation search at the top of the listing does not move the cursor
// that the next call searches on from.
TEST(SetCLineToken, IntelAsm86KeepsItsPlaceAfterTheInvocationSearch) {
  PrepareHost("ASSEMBLER INVOKED BY: asm86 A.ASM\n*** ERROR #1 IN LINE 3 x\nnext\n");
  EXPECT_EQ(CallParser("IntelAsm86"), 2);
  EXPECT_EQ(GetLine(), 2);
  EXPECT_EQ(GetChar(), -1);
  EXPECT_EQ(host::CurrentRecord().file, "A.ASM");
}

// Perl5 reads the message from the whole line although the search stops
// after " at ".
TEST(SetCLineToken, Perl5MessageIsTheWholeLine) {
  PrepareHost("  Bareword found where operator expected at x.pl line 9, near \"1 a\"\n");
  EXPECT_EQ(CallParser("Perl5"), 2);
  EXPECT_EQ(host::CurrentRecord().message, "  Bareword found where operator expected at x.pl line 9, near \"1 a\"");
  EXPECT_EQ(host::CurrentRecord().line, 9);
}

// Output of the HTML::Lint library as weblint prints it, made by
// tests/data/real/weblint/make.sh from the pages beside it.
TEST(SetCLineToken, WebLintRealOutput) {
  std::ifstream in(DOVIRIVA_SOURCE_DIR "/tests/data/real/weblint/weblint.log");
  std::stringstream log;
  log << in.rdbuf();
  ASSERT_FALSE(log.str().empty());
  std::vector<Step> steps = Walk("WebLint", log.str());
  ASSERT_EQ(steps.size(), 14u);
  EXPECT_EQ(steps[0], (Step{2, "page.html", 5, 1, "Unknown element <fdjsk>"}));
  EXPECT_EQ(steps[4], (Step{2, "page.html", 8, 1, "<b> at (4:10) is never closed"}));
  EXPECT_EQ(steps[5], (Step{2, "My Site/index.html", 5, 1, "<table> at (4:1) is never closed"}));
  EXPECT_EQ(steps[13], (Step{2, "frag.html", 1, 22, "<title> tag is required"}));
}

}  // namespace
