// Parsers of quoted file names: MicrotecCpp, HP68kAsm, CFront, UniwareC,
// TMS320C, DSPA.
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
      {"tms320c_without_code_is_skipped", "TMS320C",
       "\"a.c\", line 3: [W1] x\n"
       "\"a.c\", line 4: no code\n"
       "\"a.c\", line 5: [E2] after\n",
       {{1, "a.c", 3, 0, "[W1] x"}, {2, "a.c", 5, 0, "[E2] after"}}},
      {"tms320c_unknown_code_is_skipped", "TMS320C", "\"a.c\", line 3: [X1] x\n\"a.c\", line 5: [E2] z\n",
       {{2, "a.c", 5, 0, "[E2] z"}}},
      // Today's compilers write a severity word where the code stood (the
      // walk used to end at the first such line); a bracket in the text that
      // holds no code does not decide. Columns, names the old pattern does
      // not take, messages without a file and the assembler's own form, in
      // order with the bracketed form. A message without a file names none.
      {"tms320c_today_forms", "TMS320C",
       "\"../src/main.c\", line 12: warning #552-D: variable \"count\" was set but never used\n"
       "\"MAIN.C\", line 20: [E0001] Undefined symbol\n"
       "\"main.c\", line 11: error: expected a \";\"\n"
       "\"a.c\", line 7: warning: index [3] out of range\n"
       "\"C:/ti/my-project/adc.c\", line 177 (col. 42): remark #1532-D: loop not pipelined\n"
       "\"main.c\", line 3: fatal error #1965: cannot open source file \"board.h\"\n"
       "error #10234-D: unresolved symbols remain\n"
       "\"boot.asm\", ERROR!   at line 5: [E0002] Illegal mnemonic specified\n",
       {{1, "../src/main.c", 12, 0, "warning #552-D: variable \"count\" was set but never used"},
        {2, "MAIN.C", 20, 0, "[E0001] Undefined symbol"},
        {2, "main.c", 11, 0, "error: expected a \";\""},
        {1, "a.c", 7, 0, "warning: index [3] out of range"},
        {1, "C:/ti/my-project/adc.c", 177, 42, "remark #1532-D: loop not pipelined"},
        {2, "main.c", 3, 0, "fatal error #1965: cannot open source file \"board.h\""},
        {2, kNone, 0, 0, "error #10234-D: unresolved symbols remain"},
        {2, "boot.asm", 5, 0, "[E0002] Illegal mnemonic specified"}}},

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
