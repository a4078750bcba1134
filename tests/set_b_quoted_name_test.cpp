// Parsers of quoted file names: MicrotecCpp, HP68kAsm, CFront, UniwareC,
// TMS320C, DSPA.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/walk.h"

namespace {

using testing_walk::Step;
using testing_walk::Walk;

std::vector<testing_walk::Case> Cases() {
  return {
      // MicrotecCpp: names come with doubled backslashes, as C literals write them.
      {"microtec_cpp", "MicrotecCpp",
       "\"C:\\\\src\\\\a.c\", line 12: error: undefined x\n"
       "\"b.c\", line 3: warning: unused y\n"
       "\"odd\\\\\\name.c\", line 4: error: three\n",
       {{2, "C:\\src\\a.c", 12, 0, "undefined x"},
        {1, "b.c", 3, 0, "unused y"},
        {2, "odd\\\\name.c", 4, 0, "three"}}},
      {"microtec_cpp_capital_keyword_not_found", "MicrotecCpp", "\"a.c\", line 3: ERROR: x\n", {}},

      // HP68kAsm
      {"hp68k_asm", "HP68kAsm",
       "\"prog.s\", line 14; ** ERROR: undefined symbol\n"
       "\"prog.s\",  line 3;\t**  WARNING: branch size\n",
       {{2, "prog.s", 14, 0, "undefined symbol"}, {1, "prog.s", 3, 0, "branch size"}}},

      // CFront: a warning keeps its whole text, anything else loses its first word.
      {"cfront", "CFront",
       "\"a.C\", line 5: warning: x unused\n"
       "\"a.C\", line 6: error: bad\n"
       "\"b.C\", line 7: syntax error near x\n",
       {{1, "a.C", 5, 0, "x unused"}, {2, "a.C", 6, 0, "bad"}, {2, "b.C", 7, 0, "error near x"}}},

      // UniwareC: a location without a line number reports line -1.
      {"uniware_c", "UniwareC",
       "ucc:\"a.c\"line 12: error undefined x\n"
       "ucc:\"b.c\"(main): warning unused y\n"
       "ucc:\"c.c\": info note\n",
       {{2, "a.c", 12, 0, "undefined x"}, {1, "b.c", -1, 0, "unused y"}, {1, "c.c", -1, 0, "note"}}},

      // TMS320C: the bracketed code decides and stays in the message; two
      // messages on consecutive lines are found by consecutive calls.
      {"tms320c", "TMS320C",
       "\"A.C\", line 12: [E0001] bad thing\n"
       "\"a.c\", line 3: [W0002] x\n"
       "\"a.c\", line 4: [I0003] y\n"
       "\"a.c\", line 5: [F0004] z\n",
       {{2, "A.C", 12, 0, "[E0001] bad thing"},
        {1, "a.c", 3, 0, "[W0002] x"},
        {2, "a.c", 4, 0, "[I0003] y"},
        {2, "a.c", 5, 0, "[F0004] z"}}},
      {"tms320c_without_code_ends_walk", "TMS320C",
       "\"a.c\", line 3: [W1] x\n"
       "\"a.c\", line 4: no code\n"
       "\"a.c\", line 5: [E2] after\n",
       {{1, "a.c", 3, 0, "[W1] x"}}},
      {"tms320c_unknown_code_ends_walk", "TMS320C", "\"a.c\", line 3: [X1] x\n\"a.c\", line 5: [E2] z\n", {}},

      // DSPA
      {"dspa", "DSPA",
       "\"prog.asm\", line 40: undefined label\n"
       "\"prog.asm\", line 41:: bad operand\n",
       {{2, "prog.asm", 40, 0, "undefined label"}, {2, "prog.asm", 41, 0, "bad operand"}}},
  };
}

WALK_TABLE(SetBQuotedName, Cases());

// TMS320C and DSPA leave the cursor on the line number of the reported line,
// and do not move it when nothing more is found.
TEST(SetBQuotedName, TexasParsersStayOnLineNumber) {
  for (const char* parser : {"TMS320C", "DSPA"}) {
    SCOPED_TRACE(parser);
    testing_walk::PrepareHost("\"a.c\", line 17: [E1] x\ntrailing text\n");
    EXPECT_EQ(testing_walk::CallParser(parser), 2);
    EXPECT_EQ(GetLine(), 1);
    EXPECT_EQ(GetColumn(), 13);
    EXPECT_EQ(GetChar(), '1');
    int32_t offset = GetOffset();
    EXPECT_EQ(testing_walk::CallParser(parser), 0);
    EXPECT_EQ(GetOffset(), offset);
  }
}

}  // namespace
