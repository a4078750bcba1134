// Set C parsers that report the message from their search's mark first and
// then cut file, line and severity out of the whole line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/walk.h"

namespace {

using testing_walk::CallParser;
using testing_walk::PrepareHost;
using testing_walk::Step;
using testing_walk::Walk;
using testing_walk::WithSource;
constexpr auto kNone = std::nullopt;

std::vector<testing_walk::Case> Cases() {
  const std::string x2000(2000, 'x');
  const std::string x1023(1023, 'x');
  return {
      // AvocetHiTech: a one-letter token is a drive.
      {"AvocetHiTech_drive_and_plain_name", "AvocetHiTech",
       "C:\\hitech\\a.c: 12: undefined identifier: x\nmain.c: 7: missing ;\n",
       {{2, "C:\\hitech\\a.c", 12, 0, "undefined identifier: x"}, {2, "main.c", 7, 0, "missing ;"}}},
      // The successor's linker lines without file or line.
      {"AvocetHiTech_linker_lines_without_file", "AvocetHiTech",
       "main.c:12: error: (192) undefined identifier \"x\"\n:: error: (500) undefined symbols:\n"
       ":: advisory: (1233) Employing 12F675 errata work-arounds:\n",
       {{2, "main.c", 12, 0, "error: (192) undefined identifier \"x\""},
        {2, kNone, 0, 0, "error: (500) undefined symbols:"},
        {1, kNone, 0, 0, "advisory: (1233) Employing 12F675 errata work-arounds:"}}},

      // VSL: the column after a point is optional.
      {"VSL_with_and_without_column", "VSL", "\"a.vsl\"(12.5): syntax error\n\"b.vsl\"(7): unknown\n",
       {{2, "a.vsl", 12, 5, "syntax error"}, {2, "b.vsl", 7, 0, "unknown"}}},
      {"VSL_long_file_cut_to_block", "VSL", "\"" + x2000 + "\"(12.5): syntax error\n",
       {{2, x1023, 12, 5, "syntax error"}}},

      // DiabCpp
      {"DiabCpp_message", "DiabCpp", "\"a.c\", line 12: error (dcc:1525): identifier x not declared\n",
       {{2, "a.c", 12, 0, "error (dcc:1525): identifier x not declared"}}},
      // The line's own severity word: warning and info are warnings; without
      // a word an error as before.
      {"DiabCpp_severity_words", "DiabCpp",
       "\"lint.c\", line 7: warning (dcc:1521): CODE generated: unused variable x\n"
       "\"b.c\", line 3: info (dcc:1606): conditional expression is constant\n"
       "\"c.c\", line 1: fatal error (dcc:1068): cannot open include file \"z.h\"\n"
       "\"d.c\", line 9: warnings are off\n",
       {{1, "lint.c", 7, 0, "warning (dcc:1521): CODE generated: unused variable x"},
        {1, "b.c", 3, 0, "info (dcc:1606): conditional expression is constant"},
        {2, "c.c", 1, 0, "fatal error (dcc:1068): cannot open include file \"z.h\""},
        {2, "d.c", 9, 0, "warnings are off"}}},
      // Names with blanks and messages without a file, in order with the
      // form above; a file-less message names no file.
      {"DiabCpp_today_forms", "DiabCpp",
       "\"My Dir/a.c\", line 12: error (etoa:4016): identifier \"y\" is undefined\n"
       "\"b.c\", line 4: warning (etoa:1234): x\n"
       "fatal error (dcc:1001): can't open source file q.c\n"
       "warning: no code, no message\n",
       {{2, "My Dir/a.c", 12, 0, "error (etoa:4016): identifier \"y\" is undefined"},
        {1, "b.c", 4, 0, "warning (etoa:1234): x"},
        {2, kNone, 0, 0, "fatal error (dcc:1001): can't open source file q.c"}}},

      // SofttoolsZ80: blanks before the name stay; a line with an unknown
      // severity word is skipped.
      {"SofttoolsZ80_severities", "SofttoolsZ80",
       "  test.z80[12] - Error 23: Undefined symbol\nlib.z80[7] WARNING 4 Truncated\n"
       "x.z80[3] see Error 5: y\nx.z80[4] - Error 6: not reached\n",
       {{2, "  test.z80", 12, 0, "Undefined symbol"}, {1, "lib.z80", 7, 0, "Truncated"},
        {2, "x.z80", 4, 0, "not reached"}}},

      // IARC: the caret line right above gives the column.
      {"IARC_caret_above", "IARC",
       "   x = y;\n  ----^\n\"a.c\",12  Error[20]: identifier \"y\" is undefined\n"
       "\"a.c\",14  Warning[177]: variable \"z\" was declared but never referenced\n",
       {{2, "a.c", 12, 7, "identifier \"y\" is undefined"},
        {1, "a.c", 14, 0, "variable \"z\" was declared but never referenced"}}},
      // A caret line further down belongs to the next message: it neither
      // gives this message a column nor lets the walk skip the next one.
      {"IARC_caret_below_belongs_to_next_message", "IARC",
       "\"a.c\",3  Error[65]: expected a \";\"\n   x = y;\n  ----^\n"
       "\"a.c\",12  Error[20]: identifier \"y\" is undefined\n",
       {{2, "a.c", 3, 0, "expected a \";\""}, {2, "a.c", 12, 7, "identifier \"y\" is undefined"}}},
      // Today's forms, in order with the form above: letter codes, blanks in
      // the quoted name, the parenthesis form, remarks, a fatal error without
      // a location (no file, not the one before); the caret line right above
      // gives the column as before. The older linker's «Error[46]:» is not
      // the compiler's.
      {"IARC_today_forms", "IARC",
       "  int x = 1\n"
       "          ^\n"
       "\"C:\\Work Space\\app\\main.c\",12  Warning[Pe177]: variable \"x\" was declared but never referenced\n"
       "\"a.c\",3  Error[65]: expected a \";\"\n"
       "main.c(40) : Error[Pe020]: identifier \"y\" is undefined\n"
       "C:\\Program Files (x86)\\proj\\util.c(7) : Remark[Pe550]: variable \"z\" was set but never used\n"
       "Fatal Error[Pe1696]: cannot open source file \"board.h\"\n"
       "            searched: \"C:\\proj\\inc\"\n"
       "Error[46]: b ( main.r90 )\n"
       "Error[Li005]: no definition for \"foo\" [referenced from main.o]\n",
       {{1, "C:\\Work Space\\app\\main.c", 12, 11, "Warning[Pe177]: variable \"x\" was declared but never referenced"},
        {2, "a.c", 3, 0, "expected a \";\""},
        {2, "main.c", 40, 0, "Error[Pe020]: identifier \"y\" is undefined"},
        {1, "C:\\Program Files (x86)\\proj\\util.c", 7, 0,
         "Remark[Pe550]: variable \"z\" was set but never used"},
        {2, kNone, 0, 0, "Fatal Error[Pe1696]: cannot open source file \"board.h\""},
        {2, kNone, 0, 0, "Error[Li005]: no definition for \"foo\" [referenced from main.o]"}}},
      // The parenthesis form with its word in lower case, as newer
      // compilers print it; the word alone at a line start, with a code in
      // brackets, is another tool's.
      {"IARC_lower_case_word", "IARC",
       "main.c(12) : warning[Pe550]: variable \"x\" was set but never used\n"
       "error[E0308]: mismatched types\n"
       "src\\util.c(7) : fatal error[Pe1696]: cannot open source file \"board.h\"\n"
       "lib.c(3) : remark[Pa082]: undefined behavior: the order of volatile accesses is undefined\n",
       {{1, "main.c", 12, 0, "warning[Pe550]: variable \"x\" was set but never used"},
        {2, "src\\util.c", 7, 0, "fatal error[Pe1696]: cannot open source file \"board.h\""},
        {1, "lib.c", 3, 0, "remark[Pa082]: undefined behavior: the order of volatile accesses is undefined"}}},
      // First line, no caret anywhere: the message right below is not lost.
      {"IARC_messages_on_consecutive_lines", "IARC",
       "\"a.c\",1  Error[1]: one\n\"a.c\",2  Error[2]: two\n\"a.c\",3  Error[3]: three\n",
       {{2, "a.c", 1, 0, "one"}, {2, "a.c", 2, 0, "two"}, {2, "a.c", 3, 0, "three"}}},

      // IARAsm: a second location names the file; otherwise the source
      // buffer's name, and the caret two lines below gives the column.
      {"IARAsm_both_forms", "IARAsm",
       "Error in 12 : Undefined symbol\n    12  LDAA FOO\n             ^\n"
       "Warning in 2/14 of \"inc.s\": Value out of range\n"
       "Error in 30 : Bad operand\nError in 31 : Another\nError in 32 : Third\n",
       {{2, "main.s", 12, 14, "Undefined symbol"},
        {1, "inc.s", 14, 0, "Value out of range"},
        {2, "main.s", 30, 0, "Bad operand"},
        {2, "main.s", 31, 0, "Another"},
        {2, "main.s", 32, 0, "Third"}},
       WithSource("main.s")},
      {"IARAsm_without_source_buffer", "IARAsm", "Warning in 2/14 of \"inc.s\": x\nError in 3 : y\n",
       {{1, "inc.s", 14, 0, "x"}, {2, kNone, 3, 0, "y"}}},
      // Today's assemblers print the compilers' form, the caret line right
      // above giving the column; in order with the older form.
      {"IARAsm_today_forms", "IARAsm",
       "   45   MOV R0, #FOO\n"
       "                 ^\n"
       "\"startup.s\",45  Error[As010]: Illegal operand\n"
       "Error in 12 : Undefined symbol\n"
       "\"startup.s\",46  Warning[25]: Label is defined pubweak\n",
       {{2, "startup.s", 45, 18, "Error[As010]: Illegal operand"},
        {2, "main.s", 12, 0, "Undefined symbol"},
        {1, "startup.s", 46, 0, "Warning[25]: Label is defined pubweak"}},
       WithSource("main.s")},

      // Delphi: also on the first line of the output, with or without a
      // blank in front of the name.
      {"Delphi_first_line_and_severities", "Delphi",
       "Unit1.pas(12) Error: Undeclared identifier: 'x'\nCompiling...\n"
       "Unit2.pas(3) Warning: Variable 'i' is declared but never used\n"
       "Unit3.pas(9) Fatal: File not found: 'Foo.dcu'\n",
       {{2, "Unit1.pas", 12, 0, "Undeclared identifier: 'x'"},
        {1, "Unit2.pas", 3, 0, "Variable 'i' is declared but never used"},
        {2, "Unit3.pas", 9, 0, "File not found: 'Foo.dcu'"}}},
      {"Delphi_blank_before_name_on_first_line", "Delphi", " Unit1.pas(12) Error: x\n\tUnit2.pas(4) Warning: y\n",
       {{2, "Unit1.pas", 12, 0, "x"}, {1, "Unit2.pas", 4, 0, "y"}}},
      // The progress line the compiler rewrites with carriage returns stays
      // out of the file, in every form.
      {"Delphi_progress_before_message", "Delphi",
       "Project1.dpr(10)\rUnit1.pas(12)\rUnit1.pas(28) Error: E2003 Undeclared identifier: 'x'\n"
       "Unit1.pas(29)\rUnit1.pas(30) Hint: H2164 Variable 'i' is declared but never used\r\n",
       {{2, "Unit1.pas", 28, 0, "E2003 Undeclared identifier: 'x'"},
        {1, "Unit1.pas", 30, 0, "Hint: H2164 Variable 'i' is declared but never used"}}},
      // Names with blanks or parentheses, also behind the location and word
      // MSBuild puts in front; its project suffix goes. The message starts
      // behind the word, as on the compiler's own line.
      {"Delphi_names_with_blanks", "Delphi",
       "C:\\Delphi Projects\\DCU 2010\\x.pas(469) Warning: W1000 Symbol 'x' is deprecated\n"
       "C:\\Program Files\\Embarcadero\\RAD Studio\\8.0\\bin\\CodeGear.Delphi.Targets(150,5): warning : "
       "C:\\Delphi Projects\\x.pas(12) Error: E2003 Undeclared identifier: 'y' [C:\\Delphi Projects\\app.dproj]\n"
       "Compiling...\rsrc\\old (1).pas(7) Fatal: F1026 File not found: 'z.dcu'\n",
       {{1, "C:\\Delphi Projects\\DCU 2010\\x.pas", 469, 0, "W1000 Symbol 'x' is deprecated"},
        {2, "C:\\Delphi Projects\\x.pas", 12, 0, "E2003 Undeclared identifier: 'y'"},
        {2, "src\\old (1).pas", 7, 0, "F1026 File not found: 'z.dcu'"}}},
      // MSBuild's own form, «file(line[,column]): word CODE: text», and the
      // IDE's list, «[dcc32 Word] file(line): CODE text»: the word and code
      // stay in the message; a hint gives 1.
      {"Delphi_msbuild_and_ide_forms", "Delphi",
       "  C:\\src\\x.pas(4522): Hint warning H2164: Variable 'i' is declared but never used "
       "[C:\\src\\app.dproj]\n"
       "Unit1.pas(28,5): error E2003: Undeclared identifier: 'x'\n"
       "My Unit.pas(3): warning W1036: Variable 'j' might not have been initialized\n"
       "[dcc32 Error] Unit1.pas(28): E2003 Undeclared identifier: 'x'\n"
       "[dcc64 Hint] Unit 2.pas(30): H2164 Variable 'i' is declared but never used\n"
       "[Warning] Unit3.pas(4): Comparison always evaluates to True\n",
       {{1, "C:\\src\\x.pas", 4522, 0, "Hint warning H2164: Variable 'i' is declared but never used"},
        {2, "Unit1.pas", 28, 5, "error E2003: Undeclared identifier: 'x'"},
        {1, "My Unit.pas", 3, 0, "warning W1036: Variable 'j' might not have been initialized"},
        {2, "Unit1.pas", 28, 0, "E2003 Undeclared identifier: 'x'"},
        {1, "Unit 2.pas", 30, 0, "H2164 Variable 'i' is declared but never used"},
        {1, "Unit3.pas", 4, 0, "Comparison always evaluates to True"}}},
      // Without a location no file is named, not even the one before.
      {"Delphi_messages_without_location", "Delphi",
       "Unit1.pas(5) Warning: x\nFatal: F1026 File not found: 'Project1.dpr'\n"
       "[dcc32 Fatal Error] F2613 Unit 'Foo' not found.\nError: E2202 Required package 'rtl' not found\n"
       "Error: no code, another tool's line\nFatal: 'x.obj' does not exist\n",
       {{1, "Unit1.pas", 5, 0, "x"},
        {2, kNone, 0, 0, "Fatal: F1026 File not found: 'Project1.dpr'"},
        {2, kNone, 0, 0, "F2613 Unit 'Foo' not found."},
        {2, kNone, 0, 0, "Error: E2202 Required package 'rtl' not found"}}},

      // OrganonCC86: the colon behind the file goes.
      {"OrganonCC86_severities", "OrganonCC86",
       "CC86-E-SYNTAX: a.c: 12: missing ;\nCC86-W-UNUSED: C:\\src\\b.c: 3: x unused\n",
       {{2, "a.c", 12, 0, "missing ;"}, {1, "C:\\src\\b.c", 3, 0, "x unused"}}},

      // OrganonASM86: a one-letter token is a drive.
      {"OrganonASM86_drive_and_plain_name", "OrganonASM86",
       "AS86-E-UNDEF: C:\\src\\a.asm:12:undefined symbol\nAS86-W-RANGE: lib.asm:7:value truncated\n",
       {{2, "C:\\src\\a.asm", 12, 0, "undefined symbol"}, {1, "lib.asm", 7, 0, "value truncated"}}},

      // MetaLink: the file is the source buffer's.
      {"MetaLink_severities", "MetaLink", "Line #12, ERROR #23: Undefined symbol\nLine #3, warning #4: Unused\n",
       {{2, "prog.asm", 12, 0, "Undefined symbol"}, {1, "prog.asm", 3, 0, "Unused"}}, WithSource("prog.asm")},

      // Avocet6502
      {"Avocet6502_severities", "Avocet6502",
       "test.asm Line 12 - Error 5: Undefined symbol\nlib.asm  Line 7 - Warning 2: Branch\n",
       {{2, "test.asm", 12, 0, "Undefined symbol"}, {1, "lib.asm", 7, 0, "Branch"}}},

      // AvocetHiTechCG: the first two characters stand as they are.
      {"AvocetHiTechCG_drive_and_plain_name", "AvocetHiTechCG", "C:\\src\\a.c:12: undefined\nmain.c:7: missing ;\n",
       {{2, "C:\\src\\a.c", 12, 0, "undefined"}, {2, "main.c", 7, 0, "missing ;"}}},
  };
}

WALK_TABLE(SetCMessageFirst, Cases());

// Every parser leaves the cursor at the end of the message line, so that
// the same message twice in a row is reported twice and the walk ends.
const testing_walk::RepeatCase kRepeatCases[] = {
    {"AvocetHiTech", "a.c: 1: x"},
    {"VSL", "\"a.vsl\"(1.2): x"},
    {"DiabCpp", "\"a.c\", line 1: x"},
    {"SofttoolsZ80", "a.z80[1] - Error 2: x"},
    {"IARC", "\"a.c\",1  Error[1]: x"},
    {"IARAsm", "Error in 1 : x"},
    {"Delphi", "a.pas(1) Error: x"},
    {"OrganonCC86", "CC86-E-X: a.c: 1: x"},
    {"OrganonASM86", "AS86-E-X: a.asm:1:x"},
    {"MetaLink", "Line #1, ERROR #2: x"},
    {"Avocet6502", "a.asm Line 1 - Error 2: x"},
    {"AvocetHiTechCG", "a.c:1: x"},
};

REPEAT_TABLE(SetCMessageFirst, kRepeatCases);

// IARAsm takes the column from the caret line two below and leaves the
// cursor there; the walk goes on behind it.
TEST(SetCMessageFirst, IARAsmLeavesTheCursorOnItsCaretLine) {
  PrepareHost("Error in 12 : x\n  LDAA FOO\n\t ^\nError in 13 : y\n");
  EXPECT_EQ(CallParser("IARAsm"), 2);
  EXPECT_EQ(host::CurrentRecord().column, 3);  // byte column of the caret
  EXPECT_EQ(GetLine(), 3);
  EXPECT_EQ(GetChar(), -1);
  EXPECT_EQ(CallParser("IARAsm"), 2);
  EXPECT_EQ(host::CurrentRecord().line, 13);
}

// A missing message (nothing behind the search's mark) is an empty text,
// not a missing one: the fields are still cut.
TEST(SetCMessageFirst, EmptyMessageAtLineEnd) {
  PrepareHost("\"a.vsl\"(3): \n");
  EXPECT_EQ(CallParser("VSL"), 2);
  EXPECT_EQ(host::CurrentRecord().message, "");
  EXPECT_EQ(host::CurrentRecord().file, "a.vsl");
  EXPECT_EQ(host::CurrentRecord().line, 3);
}

}  // namespace
