// One-line parsers cut character by character: WatcomF77, IBMSet, Grok,
// WLink, Introl, ArmCC, CvtIni, MPAsm.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/walk.h"

namespace {

using testing_walk::Step;
using testing_walk::Walk;
constexpr auto kNone = std::nullopt;

std::vector<testing_walk::Case> Cases() {
  return {
      // WatcomF77
      {"watcom_error_with_column", "WatcomF77",
       "compiling foo.for\n"
       "foo.for(12): *ERR* SX-02 column 5, bad statement\n"
       "bar.for(3): *WRN* VA-01 unused variable X\n"
       "a.for(7): *EXT* CC-05 extension used\n",
       {{2, "foo.for", 12, 5, "bad statement"},
        {1, "bar.for", 3, 0, "unused variable X"},
        {1, "a.for", 7, 0, "extension used"}}},
      {"watcom_without_code_reports_no_message", "WatcomF77",
       "a.for(9): *ERR* something else\n", {{2, "a.for", 9, 0, std::nullopt}}},
      // The line ends right after the severity: the cut stops at the end of
      // the text and the walk goes on.
      {"watcom_severity_ends_line", "WatcomF77",
       "a.for(4): *ERR*\n"
       "b.for(5): *WRN* XX-01 x\n",
       {{2, "a.for", 4, 0, std::nullopt}, {1, "b.for", 5, 0, "x"}}},
      // A code further on in the text is not skipped: nothing is cut mid-word.
      {"watcom_code_not_at_place", "WatcomF77",
       "a.for(2): *ERR* value XY-12 out of range\n", {{2, "a.for", 2, 0, "value XY-12 out of range"}}},

      // IBMSet
      {"ibmset_severities", "IBMSet",
       "foo.c(12:5) : error EDC0123: bad thing\n"
       "C:\\src\\x.cpp(3:14) : informational EDC0800: note: here\n"
       "x.h(1:2) : warning EDC1: careful\n",
       {{2, "foo.c", 12, 5, "bad thing"},
        {1, "C:\\src\\x.cpp", 3, 14, "note: here"},
        {1, "x.h", 1, 2, "careful"}}},

      // Grok: the first digit after a warning keyword decides the severity.
      {"grok_levels", "Grok",
       "a.c(10) : error C2065: 'x': undeclared\n"
       "a.c(11) : warning C4101: unused\n"
       "A.C(12) : WARNING C1234: level one\n",
       {{2, "a.c", 10, 0, "'x': undeclared"}, {2, "a.c", 11, 0, "unused"}, {1, "A.C", 12, 0, "level one"}}},
      {"grok_level_five_is_skipped", "Grok",
       "a.c(1) : warning C2001: w2\n"
       "a.c(2) : warning C5001: w5\n"
       "a.c(3) : error C1: after\n",
       {{1, "a.c", 1, 0, "w2"}, {2, "a.c", 3, 0, "after"}}},
      // Today's forms, in order with the older one (whose warning levels
      // still decide): no blank before the colon, a column, notes and «see
      // declaration» lines, fatal errors, the compiler's own programs. The
      // project MSBuild appends is not part of the message; a message
      // without a file names none; the linker's lines are not the compiler's.
      {"grok_today_forms", "Grok",
       "a.c(11): warning C4101: 'y': unreferenced local variable\n"
       "a.c(10) : warning C4101: 'x' : unreferenced local variable\n"
       "C:\\src\\a.cpp(101,11): error C2143: syntax error: missing ';' before '}' [C:\\src\\proj.vcxproj]\n"
       "C:\\src\\a.h(5): note: see declaration of 'f'\n"
       "        c:\\src\\b.h(7) : see declaration of 'g'\n"
       "C:\\src\\a.cpp(12): fatal error C1083: Cannot open include file: 'x.h': No such file or directory\n"
       "C:\\Program Files (x86)\\VC\\include\\xutility(2372): warning C4996: 'std::copy': unsafe\n"
       "cl : Command line warning D9002: ignoring unknown option '/foo'\n"
       "c1xx : fatal error C1083: Cannot open source file: 'nope.cpp': No such file or directory\n"
       "LINK : fatal error LNK1181: cannot open input file 'x.obj'\n"
       "foo.c(7): Warning! W201: another compiler's\n",
       {{1, "a.c", 11, 0, "warning C4101: 'y': unreferenced local variable"},
        {2, "a.c", 10, 0, "'x' : unreferenced local variable"},
        {2, "C:\\src\\a.cpp", 101, 11, "error C2143: syntax error: missing ';' before '}'"},
        {1, "C:\\src\\a.h", 5, 0, "note: see declaration of 'f'"},
        {1, "c:\\src\\b.h", 7, 0, "see declaration of 'g'"},
        {2, "C:\\src\\a.cpp", 12, 0, "fatal error C1083: Cannot open include file: 'x.h': No such file or directory"},
        {1, "C:\\Program Files (x86)\\VC\\include\\xutility", 2372, 0, "warning C4996: 'std::copy': unsafe"},
        {1, kNone, 0, 0, "Command line warning D9002: ignoring unknown option '/foo'"},
        {2, kNone, 0, 0, "fatal error C1083: Cannot open source file: 'nope.cpp': No such file or directory"}}},

      // WLink
      {"wlink", "WLink",
       "Searching libraries\n"
       "file foo.obj(bar.c): undefined symbol _x\n"
       "file lib.lib(m.c): duplicate symbol _y\n",
       {{2, "bar.c", 0, 0, "undefined symbol _x"}, {2, "m.c", 0, 0, "duplicate symbol _y"}}},
      // The linker's own messages name no file.
      {"wlink_own_messages", "WLink",
       "Error! E2028: foo_ is an undefined reference\nfile main.obj(C:\\src\\main.c): undefined symbol foo_\n"
       "Warning! W1008: cannot open x.lib : No such file or directory\n",
       {{2, std::nullopt, 0, 0, "Error! E2028: foo_ is an undefined reference"},
        {2, "C:\\src\\main.c", 0, 0, "undefined symbol foo_"},
        {1, std::nullopt, 0, 0, "Warning! W1008: cannot open x.lib : No such file or directory"}}},

      // Introl: a first word ending in a colon loses it.
      {"introl", "Introl",
       "main.c: 42 warning - unused variable\n"
       "io.c 7 - syntax error\n",
       {{1, "main.c", 42, 0, "unused variable"}, {2, "io.c", 7, 0, "syntax error"}}},

      // ArmCC
      {"armcc", "ArmCC",
       "foo.c: 12: Warning: unused\n"
       "+++ bar.c: 7: Serious error: x\n",
       {{1, "foo.c", 12, 0, "Warning: unused"}, {2, "bar.c", 7, 0, "Serious error: x"}}},
      // No blank after the file's colon: no line number follows the word.
      {"armcc_no_blank_is_skipped", "ArmCC", "foo.c:12: error\nbar.c: 3: later\n", {{2, "bar.c", 3, 0, "later"}}},
      {"armcc_word_without_colon_is_skipped", "ArmCC", "foo.c:12:x bar\nbar.c: 3: later\n",
       {{2, "bar.c", 3, 0, "later"}}},
      // A remark, note or info is a warning.
      {"armcc_remark_note_info", "ArmCC", "foo.c: 3: Remark: r\nfoo.c: 4: Note: n\nfoo.c: 5: Info: i\nfoo.c: 6: x\n",
       {{1, "foo.c", 3, 0, "Remark: r"}, {1, "foo.c", 4, 0, "Note: n"}, {1, "foo.c", 5, 0, "Info: i"},
        {2, "foo.c", 6, 0, "x"}}},
      // Today's compilers, in order with the older form, also where its cut
      // cannot take the line apart (armclang's «file:12:5: error:»). The
      // older «"b.c", line 3: Error: x» is ArmCC22's, not read here.
      {"armcc_today_forms", "ArmCC",
       "src/main.c:12:5: error: use of undeclared identifier 'z'\n"
       "foo.c: 12: Warning: unused\n"
       "src/main.c:3:9: note: 'x' declared here\n"
       "..\\src\\x.c(197): error:  #18: expected a \")\"\n"
       "\"x.c\", line 354: warning #1-D: last line of file ends without a newline\n"
       "\"b.c\", line 3: Error: x\n"
       "+++ bar.c: 7: Serious error: x\n"
       "Warning: L6310W: Unable to find ARM libraries.\n"
       "armlink: error: no input files\n",
       {{2, "src/main.c", 12, 5, "error: use of undeclared identifier 'z'"},
        {1, "foo.c", 12, 0, "Warning: unused"},
        {1, "src/main.c", 3, 9, "note: 'x' declared here"},
        {2, "..\\src\\x.c", 197, 0, "error:  #18: expected a \")\""},
        {1, "x.c", 354, 0, "warning #1-D: last line of file ends without a newline"},
        {2, "bar.c", 7, 0, "Serious error: x"},
        {1, kNone, 0, 0, "Warning: L6310W: Unable to find ARM libraries."},
        {2, kNone, 0, 0, "error: no input files"}}},

      // CvtIni
      {"cvtini", "CvtIni",
       "Line 12: bad key\n"
       "Line\t3 :   missing value\n",
       {{2, std::nullopt, 12, 0, "bad key"}, {2, std::nullopt, 3, 0, "missing value"}}},

      // MPAsm: punctuation at the start of the message is dropped.
      {"mpasm", "MPAsm",
       "Error[113] foo.asm 12 : Symbol not previously defined (x)\n"
       "Warning[202] foo.asm 30 : Argument out of range.\n"
       "Error bar.asm 5 : \"quoted\" text\n",
       {{2, "foo.asm", 12, 0, "Symbol not previously defined (x)"},
        {1, "foo.asm", 30, 0, "Argument out of range."},
        {2, "bar.asm", 5, 0, "quoted\" text"}}},
      // The assembler's messages, and names with blanks.
      {"mpasm_messages_and_names_with_blanks", "MPAsm",
       "Message[302] C:\\PIC\\A.ASM 40 : Register in operand not in bank 0.  Ensure that bank bits are correct.\n"
       "Error[113]   C:\\My Projects\\a.asm 12 : Symbol not previously defined (X)\n"
       "Warning[205] C:\\My Projects\\a.asm 7 : Found directive in column 1. (END)\n",
       {{1, "C:\\PIC\\A.ASM", 40, 0, "Register in operand not in bank 0.  Ensure that bank bits are correct."},
        {2, "C:\\My Projects\\a.asm", 12, 0, "Symbol not previously defined (X)"},
        {1, "C:\\My Projects\\a.asm", 7, 0, "Found directive in column 1. (END)"}}},
  };
}

WALK_TABLE(SetBCharCut, Cases());

// A line that matches but cannot be cut still reports what came before the
// failure: ArmCC's whole first word, less its colon, is the file.
TEST(SetBCharCut, ArmCCReportsFileBeforeGivingUp) {
  EXPECT_TRUE(Walk("ArmCC", "foo.c:12: error\n").empty());
  EXPECT_EQ(host::CurrentRecord().file, "foo.c:12");
}

// CvtIni reports no file: the one already in the record stays.
TEST(SetBCharCut, CvtIniKeepsEarlierFile) {
  testing_walk::PrepareHost("Line 4: x\n");
  ERRORSRCFILE("setup.ini");
  EXPECT_EQ(testing_walk::WalkCurrent("CvtIni"), (std::vector<Step>{{2, "setup.ini", 4, 0, "x"}}));
}

// After each call the cursor is at the end of the reported line.
TEST(SetBCharCut, CursorAtEndOfReportedLine) {
  testing_walk::PrepareHost("noise\nLine 1: a\nLine 2: b\n");
  EXPECT_EQ(testing_walk::CallParser("CvtIni"), 2);
  EXPECT_EQ(GetLine(), 2);
  EXPECT_EQ(GetChar(), -1);
  EXPECT_EQ(testing_walk::CallParser("CvtIni"), 2);
  EXPECT_EQ(GetLine(), 3);
  EXPECT_EQ(testing_walk::CallParser("CvtIni"), 0);
}

}  // namespace
