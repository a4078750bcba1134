// Set A parsers that take the file from a header line (or the first line of
// the output), over whole walks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/walk.h"

namespace {

using testing_walk::CallParser;
using testing_walk::PrepareHost;
using testing_walk::Step;
using testing_walk::Walk;
using testing_walk::WalkCurrent;
constexpr auto kNone = std::nullopt;

std::vector<testing_walk::Case> Cases() {
  return {
      // 2500AD_8051: the line from the listing line above, the file from the
      // nearest header above; the closing stars and blanks are trimmed.
      {"P2500AD_8051_listing_with_header", "2500AD_8051",
       "Input Filename : prog.a51 \n  42  0010  MOV A,#X\n      ***** Undefined symbol *****\n"
       "  43  0012  MOV B,#Y\n  ***** Bad operand\t*\n",
       {{2, "prog.a51", 42, 0, "Undefined symbol"}, {2, "prog.a51", 43, 0, "Bad operand"}}},
      {"P2500AD_8051_without_header_no_file", "2500AD_8051",
       "  7  0000  NOP\n   ***** Odd *****\n", {{2, kNone, 7, 0, "Odd"}}},
      {"P2500AD_8051_first_line_has_no_line_above", "2500AD_8051", " ***** First *****\n",
       {{2, kNone, 0, 0, "First"}}},
      {"P2500AD_8051_stars_in_any_case_of_header", "2500AD_8051",
       "INPUT FILENAME\t:  b.a51\n 3 x\n ***** x\n", {{2, "b.a51", 3, 0, "x"}}},

      // ObjectView
      {"ObjectView_header_and_include_file", "ObjectView",
       "Compilation messages for a.cpp\n*** [Line:12,Col:5]\n   Undefined type\n"
       "*** [Line:3,Col:1] in include file : defs.h\n\tBad include\n",
       {{2, "a.cpp", 12, 5, "Undefined type"}, {2, "defs.h", 3, 1, "Bad include"}}},
      // Other text behind the brackets names no file: the last one stays.
      {"ObjectView_other_text_keeps_file", "ObjectView",
       "Compilation messages for a.cpp\n*** [Line:1,Col:2]\n x\n** [line:4,col:6] (note)\n y\n",
       {{2, "a.cpp", 1, 2, "x"}, {2, "a.cpp", 4, 6, "y"}}},
      {"ObjectView_without_header_ends_walk", "ObjectView", "*** [Line:1,Col:2]\n x\n", {}},
      // The marker line is the last line: reported once, its own text the
      // message, and the walk goes on past it.
      {"ObjectView_marker_on_last_line", "ObjectView",
       "Compilation messages for a.cpp\n*** [Line:7,Col:3]",
       {{2, "a.cpp", 7, 3, "*** [Line:7,Col:3]"}}},

      // CFW
      {"CFW_caution_and_error", "CFW",
       "prog.app compiled\nLine 7: CAUTION!, label never used\nLine 9:   undefined x\n",
       {{1, "prog.app", 7, 0, "label never used"}, {2, "prog.app", 9, 0, "undefined x"}}},
      {"CFW_first_line_one_word", "CFW", "prog.app\nLine 3: x\n", {{2, "prog.app", 3, 0, "x"}}},
      {"CFW_first_line_leading_blanks", "CFW", "  p.app  ok\nLine 3: x\n", {{2, "p.app", 3, 0, "x"}}},
      {"CFW_empty_first_line_names_no_file", "CFW", "\nLine 3: x\n", {{2, kNone, 3, 0, "x"}}},
      // Texts that end behind the number or the colon.
      {"CFW_short_lines", "CFW", "p.app\nLine 5\nLine 6:\nLine 7: CAUTION!,",
       {{2, "p.app", 5, 0, ""}, {2, "p.app", 6, 0, ""}, {2, "p.app", 7, 0, "CAUTION!,"}}},

      // OracleSQL: the name stays for every message of the run.
      {"OracleSQL_two_messages_one_name", "OracleSQL",
       "Precompiling emp.pc for you\n  12  ....^\nPCC-S-0001: bad\n 15 ..^\n   PCC-S-0002: worse\n",
       {{2, "emp.pc", 12, 7, "PCC-S-0001: bad"}, {2, "emp.pc", 15, 4, "PCC-S-0002: worse"}}},
      // A coded message below the echo line says its severity.
      {"OracleSQL_warning_code_below_echo_line", "OracleSQL",
       "Precompiling a.pc\n  4  ..^\nPCC-W-0012: odd\n  5  ..^\nPCC-I-0013: note\n  6 .^\nno code\n",
       {{1, "a.pc", 4, 4, "PCC-W-0012: odd"}, {1, "a.pc", 5, 4, "PCC-I-0013: note"}, {2, "a.pc", 6, 2, "no code"}}},
      {"OracleSQL_without_precompiling_line", "OracleSQL", "  12  ....^\nPCC-S-0001: bad\n", {}},
      // A caret right behind the number is found; the text is not read past
      // its end.
      {"OracleSQL_caret_behind_number", "OracleSQL", "Precompiling a.pc\n3^\nm\n",
       {{2, "a.pc", 3, 0, "m"}}},
      // The echo line is the last line: reported once.
      {"OracleSQL_echo_on_last_line", "OracleSQL", "Precompiling a.pc\n  12  ..^",
       {{2, "a.pc", 12, 5, "12  ..^"}}},
      // Today's precompiler names the file on the message: a header with
      // the coded message a few lines below it (the header itself when none
      // follows before the next located line), or one coded line.
      {"OracleSQL_located_messages", "OracleSQL",
       "Pro*C/C++: Release 8.1.7.0.0 - Production on Tue Mar 3 10:00:00 2026\n\n"
       "System default option values taken from: /u01/precomp/admin/pcscfg.cfg\n\n"
       "Error at line 41, column 10 in file inc/x.hpp\n    int foo(\n.........1\n"
       "PCC-S-02201, Encountered the symbol \"(\" when expecting one of the following:\n\n   ; , = ( [\n\n"
       "Semantic error at line 528, column 5, file emp.pc:\n    EXEC SQL SELECT ename INTO :n FROM empx;\n"
       "....1\nPCS-S-02201, table or view does not exist\n"
       "Warning at line 3, column 1 in file a.pc\nno code line here\n"
       "PCC-02150: error at line 49, column 27 in file x.pc\n"
       "PCC-W-00003: something odd in line 12 of file My Dir/x.hpp\n",
       {{2, "inc/x.hpp", 41, 10, "PCC-S-02201, Encountered the symbol \"(\" when expecting one of the following:"},
        {2, "emp.pc", 528, 5, "PCS-S-02201, table or view does not exist"},
        {1, "a.pc", 3, 1, "Warning at line 3, column 1 in file a.pc"},
        {2, "x.pc", 49, 27, "PCC-02150: error at line 49, column 27 in file x.pc"},
        {1, "My Dir/x.hpp", 12, 0, "PCC-W-00003: something odd in line 12 of file My Dir/x.hpp"}}},
      // Between the echo lines of a «Precompiling» run; an echo line before
      // any «Precompiling» line is still passed over.
      {"OracleSQL_located_between_echo_lines", "OracleSQL",
       "  3 ..^\nm\nPrecompiling emp.pc\n  12  ....^\nPCC-S-0001: bad\n"
       "Error at line 3, column 2 in file b.pc\nb\n..1\nPCC-S-02201, x\n 15 ..^\n PCC-S-0002: worse\n",
       {{2, "emp.pc", 12, 7, "PCC-S-0001: bad"},
        {2, "b.pc", 3, 2, "PCC-S-02201, x"},
        {2, "emp.pc", 15, 4, "PCC-S-0002: worse"}}},
      {"OracleSQL_echo_line_before_located_line", "OracleSQL",
       "  3 ..^\nm\nPCC-00003: x in line 12 of file y.hpp\n", {{2, "y.hpp", 12, 0, "PCC-00003: x in line 12 of file y.hpp"}}},
      {"OracleSQL_long_name_kept_to_260", "OracleSQL",
       "Precompiling " + std::string(300, 'n') + ".pc\n 1 ^\nm\n", {{2, std::string(260, 'n'), 1, 1, "m"}}},

      // Asm96: the message from the last line carrying the tag.
      {"Asm96_message_from_last_tag_line", "Asm96",
       "SOURCE FILE: A.A96\n#3 LINE 20\n#4\tLINE 22\nERRORS:\n  ERROR #3 UNDEFINED SYMBOL\n  ERROR #4  BAD\n",
       {{2, "A.A96", 20, 0, "UNDEFINED SYMBOL"}, {2, "A.A96", 22, 0, "BAD"}}},
      // Only the message line carries the tag; no header: a null file.
      {"Asm96_tag_only_on_message_line", "Asm96", "#3 LINE 20\n", {{2, kNone, 20, 0, "LINE 20"}}},
      // «#31» carries the tag «#3» too.
      {"Asm96_longer_tag_matches", "Asm96", "#3 LINE 20\n#31 X\n",
       {{2, kNone, 20, 0, "X"}, {2, kNone, 0, 0, "X"}}},
      // A tag that ends the text: nothing behind it is read.
      {"Asm96_tag_ends_text", "Asm96", "SOURCE FILE: B.A96\n#5", {{2, "B.A96", 0, 0, ""}}},

      // PCLint1
      {"PCLint1_module_and_marker", "PCLint1",
       "--- Module: a.c  \n        _\na.c  14  Warning 522: Expected void\nError 129: declaration expected\n"
       "Info 783:: Line does not end\n",
       {{1, "a.c", 14, 9, "Warning 522: Expected void"},
        {2, "a.c", 0, 0, "declaration expected"},
        {1, "a.c", 0, 0, "Line does not end"}}},
      // «file (line) : Error» and «file(line) : Error»: the line in
      // parentheses, the severity word behind the colon.
      {"PCLint1_parenthesised_line", "PCLint1",
       "\t _\nb.c (21) : Error 10: Expecting ';'\n  _\nc.c(5) : Warning 1: odd\n",
       {{2, "b.c", 21, 10, "Error 10: Expecting ';'"}, {1, "c.c", 5, 3, "Warning 1: odd"}}},
      {"PCLint1_no_module_header_is_skipped", "PCLint1", "Error 129: x\n--- Module: a.c\nError 1: y\n",
       {{2, "a.c", 0, 0, "y"}}},
      {"PCLint1_no_marker_line_ends_walk", "PCLint1", "a.c  14  Warning 522: x\n", {}},
      // The location forms lint prints by its format options: the file is all
      // text before the location, blanks and brackets included; a column
      // comes from the location, else from a marker right above the line.
      {"PCLint1_location_forms", "PCLint1",
       "capwap_data.c(974): Error 40: Undeclared identifier 'x'\n"
       "src\\a.c(12,5): Warning 534: Ignoring return value of function 'f'\n"
       "<command line option>(1): Info 123: Macro 'X' defined with arguments\n"
       "C:\\src\\b.c:14:7: warning 522: Highest operation lacks side-effects\n"
       "b.c:3: Error 10: Expecting ';'\n"
       "        _\n"
       "C:\\My Dir\\c.c  14  warning 522: Expected void\n"
       "c.c  20  supplemental 891: declaration of 'f'\n",
       {{2, "capwap_data.c", 974, 0, "Error 40: Undeclared identifier 'x'"},
        {1, "src\\a.c", 12, 5, "Warning 534: Ignoring return value of function 'f'"},
        {1, "<command line option>", 1, 0, "Info 123: Macro 'X' defined with arguments"},
        {1, "C:\\src\\b.c", 14, 7, "warning 522: Highest operation lacks side-effects"},
        {2, "b.c", 3, 0, "Error 10: Expecting ';'"},
        {1, "C:\\My Dir\\c.c", 14, 9, "warning 522: Expected void"},
        {1, "c.c", 20, 0, "supplemental 891: declaration of 'f'"}}},
      // «file(line):» under a marker right above is cut as before; a marker
      // further up belongs to another message and gives no column.
      {"PCLint1_parenthesis_and_marker_lines", "PCLint1",
       "    x = 1;\n    _\na.c(3): Warning 1: odd\nb.c(4): Error 2: far from the marker\n",
       {{1, "a.c", 3, 5, "Warning 1: odd"}, {2, "b.c", 4, 0, "Error 2: far from the marker"}}},
      // Messages without location in today's words keep their word; the
      // language behind the module name goes; without a module no file.
      {"PCLint1_today_without_location", "PCLint1",
       "note 900: Successful completion\n--- Module:   a.c (C)\nerror 129: declaration expected\n"
       "Error 10: x\n--- Module:   b.cpp (C++)\nNote 970: Use of modifier 'int'\n",
       {{1, kNone, 0, 0, "note 900: Successful completion"},
        {2, "a.c", 0, 0, "error 129: declaration expected"},
        {2, "a.c", 0, 0, "x"},
        {1, "b.cpp", 0, 0, "Note 970: Use of modifier 'int'"}}},
      // A line that only a small-letter kind word found, and that no form
      // takes apart, is passed over.
      {"PCLint1_kind_word_in_other_text", "PCLint1", "see warning 5: in the manual\na.c(1): Error 2: y\n",
       {{2, "a.c", 1, 0, "Error 2: y"}}},

      // PCLint2
      {"PCLint2_location_and_module", "PCLint2",
       "a.c 14:7 Error 10: Expecting ';'\n--- Module: b.c\nWarning 5: x y\n",
       {{2, "a.c", 14, 7, "Error 10: Expecting ';'"}, {1, "b.c", 0, 0, "x y"}}},
      {"PCLint2_column_is_16_bit", "PCLint2", "a.c 3:70000 Info 1: x\n", {{1, "a.c", 3, 4464, "Info 1: x"}}},
      // A line number without a column.
      {"PCLint2_colon_without_column_is_skipped", "PCLint2", "a.c 14: Error 10: x\na.c 1:1 Error 1: y\n",
       {{2, "a.c", 1, 1, "Error 1: y"}}},
      // The other location forms, names with blanks and brackets; a line
      // number alone between blanks is cut as before.
      {"PCLint2_location_forms", "PCLint2",
       "capwap_data.c(974): Error 40: Undeclared identifier 'x'\n"
       "<command line option>(1): Info 123: Macro 'X'\n"
       "a.c:14:7: Warning 522: Highest operation lacks side-effects\n"
       "My Dir/a.c 14:7 warning 10: Expecting ';'\n"
       "a.c 14 Error 10: Expecting ';'\n"
       "--- Module:   b.c (C)\nWarning 5: x y\n",
       {{2, "capwap_data.c", 974, 0, "Error 40: Undeclared identifier 'x'"},
        {1, "<command line option>", 1, 0, "Info 123: Macro 'X'"},
        {1, "a.c", 14, 7, "Warning 522: Highest operation lacks side-effects"},
        {1, "My Dir/a.c", 14, 7, "warning 10: Expecting ';'"},
        {2, "a.c", 14, 0, "Error 10: Expecting ';'"},
        {1, "b.c", 0, 0, "x y"}}},
  };
}

WALK_TABLE(SetAHeaderFile, Cases());

// 2500AD_8051 leaves the cursor behind the stars; ObjectView and OracleSQL
// at the start of the message line below the marker line.
const testing_walk::CursorCase kCursorCases[] = {
    {"2500AD_8051_behind_the_stars", "2500AD_8051", "1 x\n  ***** m *****\n", 2, 2, 9},
    {"ObjectView_on_the_message_line", "ObjectView", "Compilation messages for a\n*** [Line:1,Col:1]\n m\n", 2, 3, 1},
    {"OracleSQL_on_the_message_line", "OracleSQL", "Precompiling a.pc\n 1 ^\n m\n", 2, 3, 1},
};

CURSOR_TABLE(SetAHeaderFile, kCursorCases);

// After a failed message search OracleSQL forgets the name and takes it from
// the next «Precompiling» line; a walk started afresh forgets it too.
TEST(SetAHeaderFile, OracleSqlNameForgottenAfterRun) {
  PrepareHost("Precompiling a.pc\n 1 ^\nm\n");
  EXPECT_EQ(CallParser("OracleSQL"), 2);
  EXPECT_EQ(CallParser("OracleSQL"), 0);

  BufferHandle second = host::CreateBuffer("second.log", "Precompiling b.pc\n 2 ^\nn\n", true);
  host::SetOutputContext(second);
  SetCurrentBuffer(second);
  SetOffset(0);
  EXPECT_EQ(WalkCurrent("OracleSQL"), (std::vector<Step>{{2, "b.pc", 2, 1, "n"}}));

  PrepareHost("Precompiling c.pc\n 1 ^\nm\n");
  EXPECT_EQ(CallParser("OracleSQL"), 2);
  EXPECT_EQ(Walk("OracleSQL", " 3 ^\nm\n"), std::vector<Step>{});
}

// Line and column of a lint message without location are 0, not those of
// the message before it.
TEST(SetAHeaderFile, LintMessageWithoutLocationClearsLineAndColumn) {
  PrepareHost("--- Module: a.c\nError 1: x\n");
  ERRORLINE(5);
  ERRORCOLUMN(6);
  EXPECT_EQ(WalkCurrent("PCLint2"), (std::vector<Step>{{2, "a.c", 0, 0, "x"}}));
}

}  // namespace
