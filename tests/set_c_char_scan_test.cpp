// Character-scan parsers of set C over whole walks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/walk.h"

namespace {

using testing_walk::Step;
using testing_walk::WithSource;
constexpr auto kNone = std::nullopt;

const testing_walk::Case kScanCases[] = {
    // ArmCC22: the message starts at the severity word.
    {"armcc22_kinds", "ArmCC22",
     "armcc -c a.c\n"
     "\"src/a.c\", line 12: Serious error: bad thing\n"
     "\"b.c\", line 3: Error: x\n"
     "\"c.c\", line 40: Warning: unused y\n"
     "\"d.c\", line 41: Note: not a message\n",
     {{2, "src/a.c", 12, 0, "Serious error: bad thing"},
      {2, "b.c", 3, 0, "Error: x"},
      {1, "c.c", 40, 0, "Warning: unused y"}}},
    {"armcc22_no_messages", "ArmCC22", "armcc -c a.c\n0 errors\n", {}},

    // TexasInstTMS320: every message is a warning.
    {"tms320_always_warning", "TexasInstTMS320",
     "\"x.asm\", line 7: illegal opcode\n"
     "\"y.asm\", line 812: ERROR: fatal thing\n",
     {{1, "x.asm", 7, 0, "illegal opcode"}, {1, "y.asm", 812, 0, "ERROR: fatal thing"}}},

    // MCC68K: column after pos, severity by the mark, message after it.
    {"mcc68k_marks", "MCC68K",
     "\"m.c\", line 12 pos 5; (E) undeclared x\n"
     "noise\n"
     "\"m.c\", line 13 pos 17;\t(W)   narrowing\n"
     "\"n.c\", line 2 pos 1; (I) note\n",
     {{2, "m.c", 12, 5, "undeclared x"}, {1, "m.c", 13, 17, "narrowing"}, {1, "n.c", 2, 1, "note"}}},

    // Aztec68kROM: the file is cut at the colon before the line number.
    {"aztec_error_and_drive_path", "Aztec68kROM",
     "src/a.c:12: ERROR 41: missing semicolon\n"
     "C:\\dir\\b.c:7: WARNING 3: unused\n"
     "d.c:9: ERROR : no number\n",
     {{2, "src/a.c", 12, 0, "missing semicolon"},
      {1, "C:\\dir\\b.c", 7, 0, "unused"},
      {2, "d.c", 9, 0, "no number"}}},
    // A vertical tab counts as white space but is allowed in the file name:
    // the first blank then does not follow the line number, so message and
    // severity (taken after that blank) stand and no file or line is reported.
    {"aztec_unexpected_blank_keeps_message", "Aztec68kROM", "x\vy.c:4: WARNING 2: odd\n",
     {{2, kNone, 0, 0, "odd"}}},

    // MicrotecAsmLink180: the file is the source buffer's; no line; a
    // WARNING gives 1.
    {"microtec_link_source_buffer", "MicrotecAsmLink180",
     "LINK\n"
     "ERROR: (12) undefined label FOO\n"
     "WARNING:  (3)  range\n",
     {{2, "prog.asm", 0, 0, "ERROR: (12) undefined label FOO"}, {1, "prog.asm", 0, 0, "WARNING:  (3)  range"}},
     WithSource("prog.asm")},
    {"microtec_link_without_source_buffer_finds_nothing", "MicrotecAsmLink180",
     "ERROR: (12) undefined label FOO\n", {}},

    // SymantecDeutsch: column = blanks at the start of the line above + 3;
    // no message text; each message once (the cursor leaves the match); a
    // Fehler is an error.
    {"symantec_column_from_line_above", "SymantecDeutsch",
     "    int x = y;\n"
     "foo.c(12) : Fehler: undefiniert\n"
     "\tz();\n"
     "  bar.c( 7 ) (0) schwerer Fehler\n",
     {{2, "foo.c", 12, 7, kNone}, {2, "bar.c", 7, 4, kNone}}},
    {"symantec_two_matches_on_one_line_reported_once", "SymantecDeutsch",
     "a\n"
     "x.c(3) Fehler (4) Fehler\n",
     {{2, "x.c", 3, 3, kNone}}},
    {"symantec_first_line_has_no_column", "SymantecDeutsch", "foo.c(1) : Fehler\n", {{2, "foo.c", 1, 0, kNone}}},
};

WALK_TABLE(SetCCharScan, kScanCases);

TEST(SetCCharScan, SymantecDeutschLeavesTheCursorPastTheMatch) {
  testing_walk::PrepareHost("foo.c(12) : Fehler\nnext\n");
  EXPECT_EQ(testing_walk::CallParser("SymantecDeutsch"), 2);
  EXPECT_EQ(GetLine(), 1);
  EXPECT_EQ(GetChar(), -1);  // at the end of the message line
  EXPECT_EQ(testing_walk::CallParser("SymantecDeutsch"), 0);
}

TEST(SetCCharScan, SymantecDeutschClearsAnEarlierMessage) {
  testing_walk::PrepareHost("foo.c(12) : Fehler\n");
  ERRORMSGLINE("stale");
  EXPECT_EQ(testing_walk::CallParser("SymantecDeutsch"), 2);
  EXPECT_FALSE(host::CurrentRecord().has_message);
}

TEST(SetCCharScan, IARXLinkLooksTheModuleUp) {
  testing_walk::TempTree tree;
  tree.File("work/main.c");
  tree.File("work/lib.c");
  tree.File("exec/util.asm");
  tree.File("elsewhere/far.c");  // in no searched directory
  // A buffer named by its full path (the lookup qualifies a relative buffer
  // name against the last directory it searched).
  testing_walk::Setup with_buffer;
  with_buffer.buffers = {{tree.root + "/sub/mod.c", "int m;\n"}};

  const testing_walk::Case cases[] = {
      {"current_dir", "IARXLink",
       "Error[46]: Undefined external \"f\" referred in main ( C:\\proj\\main.r90 )\n",
       {{2, tree.root + "/work/main.c", 0, 0, "Undefined external \"f\" referred in main ( C:\\proj\\main.r90 )"}}},
      {"exec_dir_and_warning", "IARXLink", "noise\nWarning[6]: Type conflict in module util (util.r90 )\n",
       {{1, tree.root + "/exec/util.asm", 0, 0, "Type conflict in module util (util.r90 )"}}},
      // A ')' right after the name stays part of the name looked up.
      {"paren_kept_in_name", "IARXLink", "error[27]: Entry redefined (lib)\n",
       {{2, kNone, 0, 0, "Entry redefined (lib)"}}},
      {"blank_before_paren", "IARXLink", "error[27]: Entry redefined ( lib )\n",
       {{2, tree.root + "/work/lib.c", 0, 0, "Entry redefined ( lib )"}}},
      // Found in the directory of the last command, then in the current one.
      {"directories_do_not_carry_over", "IARXLink",
       "Warning[6]: a (util.r90 )\nError[46]: b ( main.r90 )\n",
       {{1, tree.root + "/exec/util.asm", 0, 0, "a (util.r90 )"}, {2, tree.root + "/work/main.c", 0, 0, "b ( main.r90 )"}}},
      {"not_in_searched_dirs", "IARXLink", "ERROR[1]: x (far.r90)\n", {{2, kNone, 0, 0, "x (far.r90)"}}},
      {"no_parenthesis", "IARXLink", "warning[1]: nothing named\n", {{1, kNone, 0, 0, "nothing named"}}},
      // A buffer found by name: the walk goes on in the output afterwards,
      // and the next lookup starts from the same current directory.
      {"buffer_then_next_message", "IARXLink",
       "Error[46]: x ( mod.r90 )\nError[46]: y ( main.r90 )\n",
       {{2, tree.root + "/sub/mod.c", 0, 0, "x ( mod.r90 )"},
        {2, tree.root + "/work/main.c", 0, 0, "y ( main.r90 )"}},
       with_buffer},
  };
  for (const testing_walk::Case& c : cases) EXPECT_EQ(tree.Walk(c.parser, c.log, c.setup), c.expected) << c.name;
}

}  // namespace
