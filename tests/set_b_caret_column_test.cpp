// Token-splitting parsers with caret columns: VADS, Motorola, MicroStation,
// HP68kC, ic960. Garbled lines are reported on screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/walk.h"

namespace {

using testing_walk::Step;
using testing_walk::Walk;

using Shown = std::vector<std::string>;  // garbled-line reports, in order

std::vector<testing_walk::Case> Cases() {
  return testing_walk::NothingShownUnlessSaid({
      // VADS: the message keeps the location words.
      {"vads", "VADS",
       "a.ada, line 12, char 5:warning: x\n"
       "B.ADA, LINE 3, CHAR 10:ERROR: bad\n",
       {{1, "a.ada", 12, 5, "line 12, char 5:warning: x"}, {2, "B.ADA", 3, 10, "LINE 3, CHAR 10:ERROR: bad"}}},
      // Without the tool's spacing the fixed offsets run out of text: the
      // call stops at the end of it instead of reading on.
      {"vads_without_spacing_stops_at_text_end", "VADS", "a.ada,line1,char2:error\n", {}},
      // Another word than warning or error behind the location: the message
      // is the text behind it, its word decides the result.
      {"vads_other_words", "VADS",
       "main.a, line 361, char 6:syntax error: \",\" inserted\n"
       "p.a, line 2, char 1: error: blank before the word\n"
       "q.a,line 40,char 12:note: see declaration\n"
       "a.ada, line 12, char 5:warning: x\n",
       {{2, "main.a", 361, 6, "syntax error: \",\" inserted"},
        {2, "p.a", 2, 1, "error: blank before the word"},
        {1, "q.a", 40, 12, "note: see declaration"},
        {1, "a.ada", 12, 5, "line 12, char 5:warning: x"}}},

      // Motorola
      {"motorola", "Motorola",
       "ERROR x.asm 12: y\n"
       "warning y.asm 7: - note\n",
       {{2, "x.asm", 12, 0, "y"}, {1, "y.asm", 7, 0, "note"}}},
      // «ERROR - text»: the message is all that follows the dash.
      {"motorola_dash_form", "Motorola", "ERROR - text here\n", {{2, std::nullopt, 0, 0, "text here"}}},
      {"motorola_garbled_filename", "Motorola", "WARNING\n", {{1, std::nullopt, 0, 0, std::nullopt}},
       {}, Shown{"_MotorolaErrorInfo: garbled filename: WARNING"}},
      {"motorola_garbled_line_number", "Motorola", "ERROR x.asm\n", {{2, "x.asm", 0, 0, std::nullopt}},
       {}, Shown{"_MotorolaErrorInfo: garbled line number:  x.asm"}},
      {"motorola_other_keyword_is_skipped", "Motorola", "errors: 3\nERROR x.asm 1: y\n", {{2, "x.asm", 1, 0, "y"}}},

      // MicroStation
      {"microstation", "MicroStation",
       "f.mc(7): WARNING: z\n"
       "g.mc(12): bad call\n",
       {{1, "f.mc", 7, 0, "z"}, {2, "g.mc", 12, 0, "bad call"}}},

      // HP68kC: two tabs and three spaces before the caret give column 20.
      {"hp68k_c", "HP68kC",
       "\t\t   ^\n"
       "\"a.c\", 12: warning: unused x\n"
       "x = y;\n"
       "\"b.c\", 3: syntax error\n",
       {{1, "a.c", 12, 20, "warning: unused x"}, {2, "b.c", 3, 0, "syntax error"}}},
      {"hp68k_c_first_line", "HP68kC", "\"a.c\", 1: bad\n", {{2, "a.c", 1, 0, "bad"}}},

      // ic960
      {"ic960", "ic960",
       "\t\t   ^\n"
       "ic960 ERROR 123: \"foo.c\" 34 - syntax error\n"
       "ic960 WARNING: \"a.c\" 5 - unused\n",
       {{2, "foo.c", 34, 20, "syntax error"}, {1, "a.c", 5, 0, "unused"}}},
      // The caret is counted from the start of the line above, not from the
      // column of the keyword.
      {"ic960_caret_from_line_start", "ic960",
       "      ^\n"
       "ic960 ERROR \"b.c\" 2 - x\n",
       {{2, "b.c", 2, 7, "x"}}},
      {"ic960_garbled_lines", "ic960",
       "ic960 ERROR \"foo.c 12 - x\n"
       "ic960 ERROR no quote\n"
       "ic960 WARNING \"a.c\" - x\n"
       "ic960 error \"b.c\" 12 -\n",
       {{2, std::nullopt, 0, 0, std::nullopt},
        {2, std::nullopt, 0, 0, std::nullopt},
        {1, "a.c", 0, 0, std::nullopt},
        {2, "b.c", 12, 0, std::nullopt}},
       {},
       Shown{"_ic960ErrorInfo: garbled filename in ERROR \"foo.c 12 - x",
        "_ic960ErrorInfo: garbled filename in ERROR no quote",
        "_ic960ErrorInfo: garbled line number in  - x",
        "_ic960ErrorInfo: garbled error message in  12 -"}},
  });
}

WALK_TABLE(SetBCaretColumn, Cases());

// A file name longer than the 0x400-byte token block is reported whole.
TEST(SetBCaretColumn, HP68kCLongFileName) {
  std::string name(1100, 'n');
  name += ".c";
  EXPECT_EQ(Walk("HP68kC", "\"" + name + "\", 4: bad\n"), (std::vector<Step>{{2, name, 4, 0, "bad"}}));
}

// Motorola, MicroStation and HP68kC leave the cursor where it was when
// nothing more is found.
TEST(SetBCaretColumn, QuietParsersKeepCursorWhenNothingFound) {
  for (const char* parser : {"Motorola", "MicroStation", "HP68kC"}) {
    SCOPED_TRACE(parser);
    testing_walk::PrepareHost("nothing here\nat all\n");
    GotoLineColumn(1, 3);
    EXPECT_EQ(testing_walk::CallParser(parser), 0);
    EXPECT_EQ(GetOffset(), 2);
  }
}

}  // namespace
