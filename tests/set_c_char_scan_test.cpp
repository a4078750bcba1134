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
    // Today's compilers: the IDE form, codes, any name between the quotes
    // (trailing blanks dropped); in order with the form above.
    {"armcc22_today_compiler_forms", "ArmCC22",
     "..\\src\\x.c(197): error:  #18: expected a \")\"\n"
     "\"src/a.c\", line 12: Serious error: bad thing\n"
     "\"x.c\", line 354: warning #1-D: last line of file ends without a newline\n"
     "\"C:\\home\\test\\main.cpp \", line 23: Error:  #20: identifier \"y\" is undefined\n"
     "main.c(5,9): remark:  #177-D: variable \"v\" was declared but never referenced\n",
     {{2, "..\\src\\x.c", 197, 0, "error:  #18: expected a \")\""},
      {2, "src/a.c", 12, 0, "Serious error: bad thing"},
      {1, "x.c", 354, 0, "warning #1-D: last line of file ends without a newline"},
      {2, "C:\\home\\test\\main.cpp", 23, 0, "Error:  #20: identifier \"y\" is undefined"},
      {1, "main.c", 5, 9, "remark:  #177-D: variable \"v\" was declared but never referenced"}}},
    // armclang in the form of gcc, notes included, and the linker's and the
    // tools' own messages without a file. A location without a severity word
    // and its colon is no message.
    {"armcc22_armclang_and_linker", "ArmCC22",
     "src/main.c:12:5: error: use of undeclared identifier 'z'\n"
     "src/main.c:3:9: note: 'x' declared here\n"
     "src/util.c:7: warning implicit\n"
     "In file included from src/main.c:1:\n"
     "Error: L6218E: Undefined symbol foo (referred from main.o).\n"
     "Warning: the build is slow\n"
     "armclang: error: no input files\n",
     {{2, "src/main.c", 12, 5, "error: use of undeclared identifier 'z'"},
      {1, "src/main.c", 3, 9, "note: 'x' declared here"},
      {2, kNone, 0, 0, "Error: L6218E: Undefined symbol foo (referred from main.o)."},
      {2, kNone, 0, 0, "error: no input files"}}},

    // TexasInstTMS320: a message that starts with error is an error, every
    // other a warning.
    {"tms320_warning_unless_error", "TexasInstTMS320",
     "\"x.asm\", line 7: illegal opcode\n"
     "\"y.asm\", line 812: ERROR: fatal thing\n",
     {{1, "x.asm", 7, 0, "illegal opcode"}, {2, "y.asm", 812, 0, "ERROR: fatal thing"}}},
    // Today's compilers, linkers and assemblers, in order with the form
    // above: a column, blanks in the name, messages without a file, the
    // assembler's own form. «>>» lines without a severity are no messages.
    {"tms320_today_forms", "TexasInstTMS320",
     "\"C:/ti/my project/adc.c\", line 177 (col. 42): remark #1532-D: (Performance) loop not pipelined\n"
     "\"main.c\", line 11: error: expected a \";\"\n"
     "\"main.c\", line 12: warning #552-D: variable \"n\" was set but never used\n"
     "warning #10210-D: creating \".stack\" section with default size of 0x400; use the -stack option to change the default size\n"
     "error #10234-D: unresolved symbols remain\n"
     ">> ERROR: mapping failed\n"
     ">> Compilation failure\n"
     "\"boot.asm\", ERROR!   at line 5: [E0002] Illegal mnemonic specified\n"
     "\"boot.asm\", WARNING! at line 2578: [W0000] Section .text is not aligned\n"
     "\"boot.asm\", ERROR!   at EOF: [E0300] Unterminated conditional\n",
     {{1, "C:/ti/my project/adc.c", 177, 42, "remark #1532-D: (Performance) loop not pipelined"},
      {2, "main.c", 11, 0, "error: expected a \";\""},
      {1, "main.c", 12, 0, "warning #552-D: variable \"n\" was set but never used"},
      {1, kNone, 0, 0, "warning #10210-D: creating \".stack\" section with default size of 0x400; use the -stack option to change the default size"},
      {2, kNone, 0, 0, "error #10234-D: unresolved symbols remain"},
      {2, kNone, 0, 0, "ERROR: mapping failed"},
      {2, "boot.asm", 5, 0, "[E0002] Illegal mnemonic specified"},
      {1, "boot.asm", 2578, 0, "[W0000] Section .text is not aligned"},
      {2, "boot.asm", 0, 0, "[E0300] Unterminated conditional"}}},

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
      // Today's letter codes, remarks and fatal errors: the whole line is the
      // message; the module is looked up the same way, and a line without
      // one names no file (not the one before). In order with the form above.
      {"letter_codes", "IARXLink",
       "Error[e46]: Undefined external \"f\" referred in main ( C:\\proj\\main.r43 )\n"
       "Warning[6]: a (util.r90 )\n"
       "Warning[w6]: Type conflict for external \"x\" in module util ( util.r43 )\n"
       "Fatal error[Li001]: could not open file \"C:\\proj\\lib.a\"\n"
       "Remark[Lp002]: relocation in far.o (far.r43)\n",
       {{2, tree.root + "/work/main.c", 0, 0,
         "Error[e46]: Undefined external \"f\" referred in main ( C:\\proj\\main.r43 )"},
        {1, tree.root + "/exec/util.asm", 0, 0, "a (util.r90 )"},
        {1, tree.root + "/exec/util.asm", 0, 0,
         "Warning[w6]: Type conflict for external \"x\" in module util ( util.r43 )"},
        {2, kNone, 0, 0, "Fatal error[Li001]: could not open file \"C:\\proj\\lib.a\""},
        {1, kNone, 0, 0, "Remark[Lp002]: relocation in far.o (far.r43)"}}},
  };
  for (const testing_walk::Case& c : cases) EXPECT_EQ(tree.Walk(c.parser, c.log, c.setup), c.expected) << c.name;
}

}  // namespace
