// Set C parsers that read the lines around the message line.
#include <gtest/gtest.h>

#include "tests/walk.h"

namespace {

using testing_walk::Step;
using testing_walk::Walk;
using testing_walk::WithSource;
constexpr auto kNone = std::nullopt;

const std::string kLongName(1500, 'a');

const testing_walk::Case kNeighbourCases[] = {
    // Archimedes68HC11: a caret line above gives the column (its length).
    {"archimedes_caret_line_above", "Archimedes68HC11",
     "  LDAA  #FOO\n"
     "-----^\n"
     "\"main.s07\",45  Error[12]: Undefined symbol\n"
     "\"main.s07\",46  Warning[3]: Range\n"
     "^\n"
     "\"b.s07\",7 E: caret alone\n",
     {{2, "main.s07", 45, 6, "Undefined symbol"},
      {1, "main.s07", 46, 0, "Range"},
      {2, "b.s07", 7, 1, "caret alone"}}},
    {"archimedes_source_line_above_gives_no_column", "Archimedes68HC11", "  LDAA #1\n\"a.s\",3 W: x\n",
     {{1, "a.s", 3, 0, "x"}}},
    // On the first line there is no line above; the message line itself is
    // cut, not the one below it.
    {"archimedes_message_on_first_line", "Archimedes68HC11", "\"a.s\",1 W: first\n\"b.s\",2 E: second\n",
     {{1, "a.s", 1, 0, "first"}, {2, "b.s", 2, 0, "second"}}},
    // A token longer than the work block is cut to fit it.
    {"archimedes_long_file_token", "Archimedes68HC11", "\"" + kLongName + "\",7 E: long\n",
     {{2, std::string(1023, 'a'), 7, 0, "long"}}},

    // 2500AD_6502: location on the matched line, text on the next one.
    {"2500ad_6502_message_below", "2500AD_6502",
     "  0012  LDA FOO\n"
     "     ***** TEST.ASM  LINE: 45\n"
     "  12 *** Undefined symbol ***\n"
     "\t*****\tSUB.ASM LINE:7\n"
     "E2 \t Branch out of range  \n",
     {{2, "TEST.ASM", 45, 0, "Undefined symbol"}, {2, "SUB.ASM", 7, 0, "Branch out of range"}}},
    {"2500ad_6502_no_line_below", "2500AD_6502", "     ***** A.ASM LINE: 3\n", {{2, "A.ASM", 3, 0, kNone}}},
    // A missing token ends the parse with what was reported.
    {"2500ad_6502_strict_cut", "2500AD_6502", "     ***** A.ASM\nx y\n", {{2, "A.ASM", 0, 0, kNone}}},

    // 2500AD_Z8000: the line number on the listing line above, the file
    // from the listing header.
    {"2500ad_z8000_header_and_line_above", "2500AD_Z8000",
     "2500 A.D. Z8000 Cross Assembler\n"
     "Input  Filename : test.asm  \n"
     "Output Filename : test.obj\n"
     "   45  0012  LD R1,#FOO\n"
     "      *****  Undefined symbol  *****\n"
     "   46  0014  LD R2,#1\n"
     "   47  0016  JP FAR\n"
     "\t*****\tOut of range\n",
     {{2, "test.asm", 45, 0, "Undefined symbol"}, {2, "test.asm", 47, 0, "Out of range"}}},
    {"2500ad_z8000_without_header_ends_walk", "2500AD_Z8000", "   45  0012  LD R1,#FOO\n      ***** x\n", {}},
    {"2500ad_z8000_first_line_has_no_header", "2500AD_Z8000",
     "      ***** x\nInput  Filename : t.asm\n      ***** y\n", {{2, "t.asm", 0, 0, "y"}}},

    // Silos3: the text below the error line; a warning line gives 1.
    {"silos3_line_below", "Silos3",
     "error# 2.01 line 12 of top.v\n"
     "Undeclared identifier x\n"
     "\n"
     "  warning# 3.10 line 5 of sub.v\n"
     "Implicit net\n"
     "error# 1.00 line 7 of top.v\n"
     "Last line\n",
     {{2, "top.v", 12, 0, "Undeclared identifier x"},
      {1, "sub.v", 5, 0, "Implicit net"},
      // At the end of the buffer: no text, and none left from before.
      {2, "top.v", 7, 0, kNone}}},
    {"silos3_caret_lines", "Silos3",
     "error# 2.01 line 3 of a.v\n"
     "    assign x = y +;\n"
     "                  ^ syntax error\n"
     "near ';'\n"
     "error# 2.02 line 9 of a.v\n"
     "    wire w\n"
     "         ^ missing\n"
     "error# 2.03 line 1 of b.v\n"
     "  x = 1\n"
     "  unexpected end ^  \n"
     "error# 2.04 line 2 of b.v\n"
     "  y\n"
     "   ^\n",
     {{2, "a.v", 3, 0, "syntax error near ';'"},
      {2, "a.v", 9, 0, "missing"},
      {2, "b.v", 1, 0, "unexpected end"},
      {2, "b.v", 2, 0, kNone}}},
    {"silos3_no_location_takes_source_buffer", "Silos3", "error# 2.01\nOops\n\n", {{2, "top.v", 0, 0, "Oops"}},
     WithSource("top.v")},
    {"silos3_other_line_gives_no_message", "Silos3", "warning# 1.5 line 4 of d.v\nx\n   text\n",
     {{1, "d.v", 4, 0, kNone}}},

    // NCR_Cpp: the text runs on over the following lines.
    {"ncr_cpp_continued_text", "NCR_Cpp",
     "E, foo.c(12,5) undefined identifier 'x' used \\\n"
     "in expression\n"
     "12   x = y;\n"
     "W, bar.c(3,1) old style\n"
     " declaration\n"
     " of f\n"
     "______\n"
     "E, baz.c(1,1) marker\n"
     "   v\n",
     {{2, "foo.c", 12, 5, "undefined identifier 'x' used in expression"},
      {1, "bar.c", 3, 1, "old style declaration of f"},
      {2, "baz.c", 1, 1, "marker"}}},
    // Text that runs to the end of the buffer keeps its last line.
    {"ncr_cpp_text_to_buffer_end", "NCR_Cpp", "E, a.c(1,2) first part\n and second",
     {{2, "a.c", 1, 2, "first part and second"}}},
    {"ncr_cpp_message_line_is_last", "NCR_Cpp", "x\nW, a.c(4,8) only", {{1, "a.c", 4, 8, "only"}}},
    // A message on the line right below ends the text of the one before,
    // also when it is the last line; a line that only looks like one (no
    // text behind the location) is text.
    {"ncr_cpp_messages_on_consecutive_lines", "NCR_Cpp",
     "E, a.c(1,2) first\nW, a.c(3,4) second\n goes on\nE, b.c(5,6) third\nE, c.c(7,8)\n"
     "W, d.c(9,1) last",
     {{2, "a.c", 1, 2, "first"}, {1, "a.c", 3, 4, "second goes on"}, {2, "b.c", 5, 6, "thirdE, c.c(7,8)"},
      {1, "d.c", 9, 1, "last"}}},

    // BSO_8051: file and line from header lines above.
    {"bso_8051_headers_above", "BSO_8051",
     "C51 COMPILER V3\n"
     "MAIN.C:\n"
     "    12: x = y\n"
     "E   undefined identifier 'y'\n"
     "    14: z = 1;\n"
     "W   truncation\n"
     "I   note\n"
     "C51 - UTIL.C: second module\n"
     "S   stack\n"
     "F\tfatal\n",
     {{2, "MAIN.C", 12, 0, "E   undefined identifier 'y'"},
      {1, "MAIN.C", 14, 0, "W   truncation"},
      {1, "MAIN.C", 14, 0, "I   note"},
      {2, "UTIL.C", 14, 0, "S   stack"},
      {2, "UTIL.C", 14, 0, "F\tfatal"}}},
    {"bso_8051_no_headers", "BSO_8051", "E   lonely\n", {{2, kNone, 1, 0, "E   lonely"}}},
};

WALK_TABLE(SetCNeighbourLines, kNeighbourCases);

TEST(SetCNeighbourLines, BSO8051ShowsEachSourceFileFound) {
  Walk("BSO_8051", "MAIN.C:\nE   a\nW   b\n");
  EXPECT_EQ(host::Messages(), (std::vector<std::string>{"Source file: MAIN.C", "Source file: MAIN.C"}));
  Walk("BSO_8051", "E   a\n");
  EXPECT_TRUE(host::Messages().empty());
}

TEST(SetCNeighbourLines, Z8000MessageOnFirstLineStaysThere) {
  // No line above: the parser neither reads the message line as its own
  // listing line nor steps down to the next line.
  testing_walk::PrepareHost("      ***** x\n   12 next\n");
  EXPECT_EQ(testing_walk::CallParser("2500AD_Z8000"), 0);
  EXPECT_EQ(GetLine(), 1);
  EXPECT_EQ(host::CurrentRecord().line, 0);
}

// Where each parser leaves the cursor: the next call searches on from there.
const testing_walk::CursorCase kCursorCases[] = {
    {"Archimedes68HC11", "Archimedes68HC11", "-^\n\"a.s\",1 E: x\nnext\n", 2, 2},
    {"2500AD_6502", "2500AD_6502", "  ***** A LINE: 1\n  E1 text\nnext\n", 2, 2},
    {"2500AD_Z8000", "2500AD_Z8000", "Input  Filename : a\n 7 x\n  ***** m\nnext\n", 2, 3},
    {"Silos3_text_below", "Silos3", "error# 1.0 line 1 of a.v\ntext\n\nnext\n", 2, 2},
    {"Silos3_caret_line", "Silos3", "error# 1.0 line 1 of a.v\nsrc\n ^ caret\nmore\n", 2, 3},
    {"NCR_Cpp", "NCR_Cpp", "E, a.c(1,1) m\ncont\n1 src\n", 2, 1},
    {"BSO_8051", "BSO_8051", "A.C:\n 3: s\nE  m\nnext\n", 2, 3},
};

CURSOR_TABLE(SetCNeighbourLines, kCursorCases);

}  // namespace
