// Parsers that cut with sub-patterns: InstallShield, TLink, GenAsm, FrankC51,
// FrankAsm51, FrankLink51.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/walk.h"

namespace {

using testing_walk::Setup;
using testing_walk::Step;
using testing_walk::Walk;

Setup WithSource(const char* name) { return testing_walk::WithSource(name, "source\n"); }

std::vector<testing_walk::Case> Cases() {
  return {
      // InstallShield
      {"installshield", "InstallShield",
       "Compiling...\n"
       "setup.rul (line 12): Error 3: x\n"
       "setup.rul (line 40): Warning 201: unused variable\n",
       {{2, "setup.rul", 12, 0, "x"}, {1, "setup.rul", 40, 0, "unused variable"}}},
      // Without a number after the keyword the severity is not found: the
      // line is skipped.
      {"installshield_without_number_is_skipped", "InstallShield",
       "setup.rul (line 5): Error: no number\nsetup.rul (line 6): Error 1: later\n",
       {{2, "setup.rul", 6, 0, "later"}}},
      // Today's script compiler and command-line build.
      {"installshield_today", "InstallShield",
       "C:\\My Setups\\Setup.rul(12) : error C8025: 'x' : undefined identifier\n"
       "Setup.rul(30) : warning W7503: 'y' : local variable declared but not used\n"
       "ISDEV : error -7143: The file C:\\x\\a.dll could not be found\n"
       "ISDEV : warning -6245: One or more components contain .NET properties\n"
       "ISDEV : fatal error -1014: Cannot rename directory\n",
       {{2, "C:\\My Setups\\Setup.rul", 12, 0, "error C8025: 'x' : undefined identifier"},
        {1, "Setup.rul", 30, 0, "warning W7503: 'y' : local variable declared but not used"},
        {2, std::nullopt, 0, 0, "error -7143: The file C:\\x\\a.dll could not be found"},
        {1, std::nullopt, 0, 0, "warning -6245: One or more components contain .NET properties"},
        {2, std::nullopt, 0, 0, "fatal error -1014: Cannot rename directory"}}},

      // TLink: the module name is the file; the message ends before the phrase.
      {"tlink", "TLink",
       "Error: Undefined symbol _foo in module main.c\n"
       "WARNING: Duplicate symbol _x in MODULE util.c\n",
       {{2, "main.c", 0, 0, "Undefined symbol _foo "}, {1, "util.c", 0, 0, "Duplicate symbol _x "}}},
      {"tlink_without_module_reports_no_file", "TLink", "Warning: No stack\n",
       {{1, std::nullopt, 0, 0, "No stack"}}},
      // Its successor names the object, and stops with «Fatal:».
      {"tlink_successor", "TLink",
       "Error: Unresolved external 'foo()' referenced from C:\\SRC\\MAIN.OBJ\n"
       "Fatal: Unable to open file 'X.LIB'\nfatal: not the linker's word\n",
       {{2, "C:\\SRC\\MAIN.OBJ", 0, 0, "Unresolved external 'foo()' "},
        {2, std::nullopt, 0, 0, "Unable to open file 'X.LIB'"}}},

      // GenAsm
      {"genasm", "GenAsm",
       "foo.asm line 12: undefined symbol\n"
       "bar.s line 3:: : odd\n",
       {{2, "foo.asm", 12, 0, "undefined symbol"}, {2, "bar.s", 3, 0, "odd"}}},

      // FrankC51
      {"frank_c51", "FrankC51",
       "*** ERROR C141 IN LINE 12 OF FOO.C: syntax error near 'x'\n"
       "*** WARNING C280 IN LINE 5 OF A.C: 'i': unreferenced local variable\n"
       "***\xff\x98WARNING C1 IN LINE 2 OF X.C: m\n",
       {{2, "FOO.C", 12, 0, "syntax error near 'x'"},
        {1, "A.C", 5, 0, "'i': unreferenced local variable"},
        {1, "X.C", 2, 0, "m"}}},
      // A name that ends the line: line and result stand, no file, no message.
      {"frank_c51_name_ends_line", "FrankC51", "*** ERROR C202 IN LINE 9 OF B.C\n",
       {{2, std::nullopt, 9, 0, std::nullopt}}},
      // Without a line number the call stops after the severity.
      {"frank_c51_without_line", "FrankC51",
       "*** ERROR L104: MULTIPLE PUBLIC DEFINITIONS\n*** ERROR C1 IN LINE 2 OF X.C: m\n",
       {{2, std::nullopt, 0, 0, std::nullopt}, {2, "X.C", 2, 0, "m"}}},

      // FrankAsm51: the column from the first caret line below the cursor, the
      // message from the first message line below that.
      {"frank_asm51", "FrankAsm51",
       "*** ERROR #1 IN LINE #3, NO CARET ABOVE\n"
       "   12  mov a,#\n"
       "*** ____^\n"
       "    listing line\n"
       "*** ERROR #5, LINE #12, SYNTAX ERROR\n"
       "*** __^\n"
       "*** warning #2 in line #7, unused\n",
       {{2, "prog.SRC", 12, 9, "SYNTAX ERROR"}, {1, "prog.SRC", 7, 7, "unused"}}, WithSource("prog.a51")},
      {"frank_asm51_without_source_buffer", "FrankAsm51", "*** __^\n*** ERROR #1, LINE #2, X\n", {}},

      // FrankLink51: a WARNING line gives 1.
      {"frank_link51", "FrankLink51",
       "*** WARNING 1: UNRESOLVED EXTERNAL SYMBOL\n"
       "    SYMBOL:  _X\n"
       "*** ERROR 107: ADDRESS SPACE OVERFLOW\n"
       "***  ERROR\tNO NUMBER\n",
       {{1, "prog.lnk", 0, 0, "UNRESOLVED EXTERNAL SYMBOL"},
        {2, "prog.lnk", 0, 0, "ADDRESS SPACE OVERFLOW"},
        {2, "prog.lnk", 0, 0, "NO NUMBER"}},
       WithSource("prog.lnk")},
      {"frank_link51_without_source_buffer", "FrankLink51", "*** ERROR 107: X\n", {}},
  };
}

WALK_TABLE(SetBSubPattern, Cases());

// The message is reported even where the severity is not found.
TEST(SetBSubPattern, InstallShieldReportsMessageWithoutSeverity) {
  EXPECT_TRUE(Walk("InstallShield", "setup.rul (line 5): Error: no number\n").empty());
  const host::Record& r = host::CurrentRecord();
  EXPECT_EQ(r.file, "setup.rul");
  EXPECT_EQ(r.line, 5);
  EXPECT_EQ(r.message, " Error: no number");  // the rest after the location
}

// The three-asterisk parsers clear the message of the previous call.
TEST(SetBSubPattern, FrankC51ClearsMessage) {
  EXPECT_EQ(Walk("FrankC51", "*** ERROR C1 IN LINE 2 OF X.C: m\n*** ERROR C2 IN LINE 3 OF Y.C\n"),
            (std::vector<Step>{{2, "X.C", 2, 0, "m"}, {2, "X.C", 3, 0, std::nullopt}}));
}

// KeilC51 runs FrankC51 through the host by its registered name.
TEST(SetBSubPattern, FrankC51RunsThroughCallFunction) {
  testing_walk::PrepareHost("*** WARNING C280 IN LINE 5 OF A.C: unused\n");
  EXPECT_EQ(CallFunction("_FrankC51ErrorInfo"), 1);
  EXPECT_EQ(host::CurrentRecord().file, "A.C");
  EXPECT_EQ(host::CurrentRecord().line, 5);
}

}  // namespace
