// Set A parsers of listings and marker lines, over whole walks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/walk.h"

namespace {

using testing_walk::PrepareHost;
using testing_walk::Setup;
using testing_walk::Step;
constexpr auto kNone = std::nullopt;

Setup Source(const std::string& name, std::optional<std::string> exec_dir = std::nullopt) {
  Setup s;
  s.source_name = name;
  s.exec_dir = exec_dir;
  return s;
}

std::vector<testing_walk::Case> Cases() {
  return {
      // Asm51
      {"Asm51_caret_two_lines_below", "Asm51",
       "Error in 34: undefined symbol\n  MOV A,X\n        ^\nError in 40:   bad\n  NOP\n\t  ^\n",
       {{2, "prog.a51", 34, 9, "undefined symbol"}, {2, "prog.a51", 40, 11, "bad"}},
       Source("prog.a51")},
      {"Asm51_named_file", "Asm51", "Error in 12/34 in \"C:\\lib.a51\": bad operand\n\n  ^\n",
       {{2, "C:\\lib.a51", 34, 3, "bad operand"}}, Source("prog.a51")},
      {"Asm51_marker_without_caret", "Asm51", "Error in 3: x\n  NOP\n   |\n", {{2, "prog.a51", 3, 0, "x"}},
       Source("prog.a51")},
      // Messages without caret lines between them are all reported.
      {"Asm51_adjacent_messages", "Asm51", "Error in 1: a\nError in 2: b\nError in 3: c\n",
       {{2, "prog.a51", 1, 0, "a"}, {2, "prog.a51", 2, 0, "b"}, {2, "prog.a51", 3, 0, "c"}},
       Source("prog.a51")},
      // A message without text does not show the text of the one before.
      {"Asm51_message_without_text", "Asm51", "Error in 4: real\n\n\nError in 5:\n",
       {{2, kNone, 4, 0, "real"}, {2, kNone, 5, 0, kNone}}},
      {"Asm51_unclosed_name_is_skipped", "Asm51", "Error in 1/2 in \"a.asm: x\nError in 3: y\n",
       {{2, kNone, 3, 0, "y"}}},
      {"Asm51_other_layout_is_skipped", "Asm51", "Error in 7 somewhere\nError in 3: y\n", {{2, kNone, 3, 0, "y"}}},

      // LiantCOBOL85
      {"LiantCOBOL85_echo_and_marker", "LiantCOBOL85",
       "000012 MOVE A TO B.\nxxxxx    $\n**   1)  12: E  data name undefined\n"
       "  30 DISPLAY X.\n12345\t$\n   2)  30: W unused\n",
       {{2, "prog.cbl", 12, 5, "  data name undefined"}, {1, "prog.cbl", 30, 9, " unused"}},
       Source("prog.cbl")},
      // A marker line shorter than 5 characters holds no column.
      {"LiantCOBOL85_short_marker_line", "LiantCOBOL85", "7 X.\nab\n1) 2: E x\n",
       {{2, "p.cbl", 7, 0, " x"}}, Source("p.cbl")},
      // The letter ends the text: no message text.
      {"LiantCOBOL85_letter_ends_text", "LiantCOBOL85", "7 X.\nxxxxx\n1) 2: W", {{1, "p.cbl", 7, 1, ""}},
       Source("p.cbl")},
      // Without two lines above there is no echo and no marker line.
      {"LiantCOBOL85_message_near_top", "LiantCOBOL85", "1)  5: E first\n2)  6: W second\n",
       {{2, "p.cbl", 0, 0, " first"}, {1, "p.cbl", 0, 0, " second"}}, Source("p.cbl")},

      // Archimedes
      {"Archimedes_warning_and_error", "Archimedes",
       "-----^\n\"a.c\",12  Warning[12]: unused x\n^\n\"b c.c\",7\tError[3]:: bad\n",
       {{1, "a.c", 12, 6, "unused x"}, {2, "b c.c", 7, 1, "bad"}}},
      {"Archimedes_first_line_is_skipped", "Archimedes", "\"a.c\",1 Error[1]: x\n\"a.c\",2 Error[1]: y\n",
       {{2, "a.c", 2, 1, "y"}}},

      // MSCobol: the letter behind the number; W and I give 1.
      {"MSCobol_echo_marker_message", "MSCobol",
       "    12  MOVE X TO Y.\n* 12-S*****    *\n**    Undefined name\n 20 STOP.\n*\t7-W**  *\n* Odd\n"
       " 30 EXIT.\n* 9-I** *\n* Note\n 40 GO.\n* 8-E** *\n* Bad\n",
       {{2, "prog.cbl", 12, 8, "Undefined name"}, {1, "prog.cbl", 20, 4, "Odd"}, {1, "prog.cbl", 30, 4, "Note"},
        {2, "prog.cbl", 40, 4, "Bad"}}, Source("prog.cbl")},
      {"MSCobol_first_line_ends_walk", "MSCobol", "* 12-S** *\nx\n", {}, Source("prog.cbl")},
      {"MSCobol_last_line_ends_walk", "MSCobol", "12 X.\n* 12-S** *", {}, Source("prog.cbl")},

      // PLM96
      {"PLM96_main_and_include_file", "PLM96",
       "*** ERROR 2 (LINE 17): BAD SYNTAX\n*** WARNING 5 (INC.PLM,5): X\n",
       {{2, "prog.PLM", 17, 0, "BAD SYNTAX"}, {1, "C:\\build\\INC.PLM", 5, 0, "X"}},
       Source("prog.src", "C:\\build")},
      // Without ',' the include name ends at ')' and there is no line.
      {"PLM96_include_without_line", "PLM96", "*** WARNING 6 (INC.PLM): Y\n",
       {{1, "C:\\build\\INC.PLM", 0, 0, "Y"}}, Source("prog.src", "C:\\build")},
      // The host names no build directory: the include name alone.
      {"PLM96_include_without_build_dir", "PLM96", "*** ERROR 1 (A.PLM,3): Z\n", {{2, "A.PLM", 3, 0, "Z"}},
       Source("prog.src", "")},
      // A message without text or line does not show those of the one before.
      {"PLM96_short_messages", "PLM96", "*** ERROR 2 (LINE 17): BAD\n*** ERROR 3 (LINE \n*** ERROR 4 (LINE 9):\n",
       {{2, "prog.PLM", 17, 0, "BAD"}, {2, "prog.PLM", 0, 0, kNone}, {2, "prog.PLM", 9, 0, kNone}},
       Source("prog.src")},
      {"PLM96_other_word_is_skipped", "PLM96", "*** NOTE (LINE 1): x\n*** ERROR 2 (LINE 3): y\n",
       {{2, "prog.PLM", 3, 0, "y"}},
       Source("prog.src")},
      {"PLM96_no_parenthesis_is_skipped", "PLM96", "*** ERROR 2: x\n*** ERROR 2 (LINE 3): y\n",
       {{2, "prog.PLM", 3, 0, "y"}},
       Source("prog.src")},

      // PLM51
      {"PLM51_line_and_no_location", "PLM51",
       "*** WARNING 150 IN 3 (LINE #3), NO EFFECT\n*** ERROR 1, BAD THING\n",
       {{1, "prog.PLM", 3, 0, "NO EFFECT"}, {2, "prog.PLM", 0, 0, "BAD THING"}}, Source("prog.src")},
      {"PLM51_short_lines", "PLM51", "*** ERROR 2 (LINE #\n*** ERROR 3 (LINE #4),X\n",
       {{2, "p.PLM", 0, 0, kNone}, {2, "p.PLM", 4, 0, ""}}, Source("p")},
      {"PLM51_no_comma_is_skipped", "PLM51", "*** ERROR 1 BAD\n*** ERROR 1, X\n", {{2, kNone, 0, 0, "X"}},
       Source("p")},
  };
}

WALK_TABLE(SetAListingMarker, Cases());

// Asm51 leaves the cursor on the caret line when there is one, else on the
// message line; the others at the end of the message line.
const testing_walk::CursorCase kCursorCases[] = {
    {"Asm51_on_the_caret_line", "Asm51", "Error in 1: a\nx\n  ^\n", 2, 3},
    {"Asm51_on_the_message_line_without_caret", "Asm51", "Error in 1: a\nx\nError in 2: b\n", 2, 1},
    {"LiantCOBOL85_on_the_message_line", "LiantCOBOL85", "1 X.\nxxxxx\n1) 2: E x\nmore\n", 2, 3},
    {"Archimedes_on_the_message_line", "Archimedes", "-^\n\"a.c\",1 Error[1]: x\nmore\n", 2, 2},
};

CURSOR_TABLE(SetAListingMarker, kCursorCases);

// LiantCOBOL85 expands a tab in the marker line to the output buffer's next
// tab stop.
TEST(SetAListingMarker, LiantCobolTabUsesBufferTabs) {
  BufferHandle out = PrepareHost("1 X.\nxxxxx \t$\n1) 2: E x\n");
  host::SetBufferTabs(out, "\x05\x0b");  // stops 5 and 11, then every 6
  EXPECT_EQ(testing_walk::WalkCurrent("LiantCOBOL85"), (std::vector<Step>{{2, kNone, 1, 5, " x"}}));
}

}  // namespace
