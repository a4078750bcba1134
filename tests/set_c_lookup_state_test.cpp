// Set C parsers with source lookup, module state or delegation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/walk.h"

namespace {

using testing_walk::Setup;
using testing_walk::Step;
using testing_walk::Walk;
constexpr auto kNone = std::nullopt;

Setup FourGLSetup(const char* other_text) {
  Setup s;
  s.source_name = "main.4gl";
  s.other_name = "main.4gl";
  s.other_text = other_text;
  return s;
}

Setup ByteCraftSetup() {
  Setup s;
  s.source_name = "main.c";
  s.source_text = "int x, y;\nvoid main(void) {\n    x = y + ;\n    y = 300;\n}\n";
  return s;
}

const char kFourGLSource[] = "MAIN\n   DEFINE y INTEGER\n   LET x = 1\nEND MAIN\n";

const testing_walk::Case kLookupCases[] = {
    // Lod180: one message per module line, three lines below the ERROR line.
    {"lod180_modules_of_two_errors", "Lod180",
     "LOD180 V1.0\n"
     "ERROR (104) Undefined symbol FOO\n"
     "    Module      File\n"
     "    ------      ----\n"
     "main    main\n"
     "_util   util\n"
     "9lib    lib9\n"
     "\n"
     "ERROR: (7) Multiply defined BAR\n"
     "    Module      File\n"
     "    ------      ----\n"
     "mod2 m2\n",
     {{2, "main.src", 0, 0, "Undefined symbol FOO main"},
      {2, "util.src", 0, 0, "Undefined symbol FOO _util"},
      {2, "lib9.src", 0, 0, "Undefined symbol FOO 9lib"},
      {2, "m2.src", 0, 0, "Multiply defined BAR mod2"}}},
    // A module line that is the buffer's last line ends the list.
    {"lod180_last_line_ends_list", "Lod180", "ERROR (1) A\nh\n-\nm1 f1", {{2, "f1.src", 0, 0, "A m1"}}},
    // An ERROR line right below the modules is the next message, not a module.
    {"lod180_error_line_ends_list", "Lod180",
     "ERROR (1) A\nh\n-\nm1 f1\nERROR (2) B\nh\n-\nm2 f2\n",
     {{2, "f1.src", 0, 0, "A m1"}, {2, "f2.src", 0, 0, "B m2"}}},
    {"lod180_module_line_without_file", "Lod180", "ERROR (1) A\nh\n-\nm1\n", {{2, kNone, 0, 0, "A m1"}}},
    {"lod180_no_module_line_is_skipped", "Lod180",
     "ERROR (1) A\nh\n-\n  indented\nERROR (2) B\nh\n-\nm2 f2\n", {{2, "f2.src", 0, 0, "B m2"}}},
    {"lod180_too_few_lines_below", "Lod180", "ERROR (1) A\nh\n", {}},

    // 4GL: a block of '|' lines is one message; each later line of the
    // block is reported again as a block of its own.
    {"4gl_error_number_looks_up_source_line", "4GL",
     "   DEFINE y INTEGER\n"
     "   LET x = 1\n"
     "|   The symbol (x) has not been defined.\n"
     "| See error number -4369.\n"
     "   DISPLAY x\n",
     {{2, "main.4gl", 3, 0, "The symbol (x) has not been defined. See error number -4369."},
      {2, "main.4gl", 3, 0, "See error number -4369."}},
     FourGLSetup(kFourGLSource)},
    {"4gl_line_number_and_underline", "4GL",
     "x\n| syntax error at line 12\n|_____^\n",
     {{2, "main.4gl", 12, 0, "syntax error at line 12_____^"}},
     FourGLSetup(kFourGLSource)},
    {"4gl_tabs_become_blanks", "4GL", "| a\tb 9\n", {{2, "main.4gl", 9, 0, "a b 9"}}, FourGLSetup("")},
    {"4gl_source_text_not_in_other_buffer", "4GL", "   LET z = 2\n| error -1\n",
     {{2, "main.4gl", 0, 0, "error -1"}}, FourGLSetup(kFourGLSource)},
    {"4gl_without_other_buffer", "4GL", "   LET x = 1\n| error -1\n", {{2, kNone, 0, 0, "error -1"}}},
    {"4gl_block_at_top_has_no_source_line", "4GL", "| error -1\n", {{2, "main.4gl", 0, 0, "error -1"}},
     FourGLSetup("| error -1\n")},
    {"4gl_no_digit", "4GL", "| no digits here\n", {{2, "main.4gl", 0, 0, "no digits here"}},
     FourGLSetup(kFourGLSource)},
    // An empty line ends a block as any other line that does not start
    // with '|'.
    {"4gl_empty_line_ends_block", "4GL", "| first 1\n\n| second 2\n",
     {{2, "main.4gl", 1, 0, "first 1"}, {2, "main.4gl", 2, 0, "second 2"}}, FourGLSetup("")},
    {"4gl_block_at_buffer_end", "4GL", "x\n| last 4", {{2, "main.4gl", 4, 0, "last 4"}}, FourGLSetup("")},

    // ByteCraftMPC: caret column, source line found in the source buffer.
    {"bytecraft_caret_and_source_line", "ByteCraftMPC",
     "mpc main.c\n"
     "    x = y + ;\n"
     "            ^\n"
     "Error expected expression\n"
     "    y = 300;\n"
     "\t^\n"
     "WARNING constant truncated\n"
     "ERROR no caret above\n",
     {{2, kNone, 3, 13, "expected expression"},
      {1, kNone, 4, 2, "constant truncated"},
      {2, kNone, 0, 0, "no caret above"}},
     ByteCraftSetup()},
    {"bytecraft_source_text_missing", "ByteCraftMPC", "  q = 1;\n    ^\nError unknown q\n",
     {{2, kNone, 0, 5, "unknown q"}}, ByteCraftSetup()},
    {"bytecraft_caret_line_at_top", "ByteCraftMPC", "    ^\nError at top\n", {{2, kNone, 0, 5, "at top"}},
     ByteCraftSetup()},
    {"bytecraft_message_at_top", "ByteCraftMPC", "Error ^ first line\n", {{2, kNone, 0, 0, "^ first line"}},
     ByteCraftSetup()},
    {"bytecraft_none", "ByteCraftMPC", "all fine\n", {}},
};

WALK_TABLE(SetCLookupState, kLookupCases);

// The extension Lod180 puts after the module's file name.
std::vector<Step> Lod180With(const std::vector<std::vector<std::string>>& settings) {
  testing_walk::PrepareHost("ERROR (1) A\nh\n-\nm1 f1\n");
  for (const auto& args : settings) {
    intptr_t result = 0;
    std::string error;
    EXPECT_TRUE(host::Call("LodSetExt", args, &result, &error)) << error;
    EXPECT_EQ(result, 1);
  }
  return testing_walk::WalkCurrent("Lod180");
}

TEST(SetCLookupState, LodSetExtSetsTheExtension) {
  EXPECT_EQ(Lod180With({}), (std::vector<Step>{{2, "f1.src", 0, 0, "A m1"}}));
  EXPECT_EQ(Lod180With({{"lst"}}), (std::vector<Step>{{2, "f1.lst", 0, 0, "A m1"}}));
  EXPECT_EQ(Lod180With({{".lst"}}), (std::vector<Step>{{2, "f1.lst", 0, 0, "A m1"}}));
  EXPECT_EQ(Lod180With({{"..x"}}), (std::vector<Step>{{2, "f1..x", 0, 0, "A m1"}}));
  // Without an argument the extension is empty; the last setting counts.
  EXPECT_EQ(Lod180With({{"lst"}, {}}), (std::vector<Step>{{2, "f1.", 0, 0, "A m1"}}));
}

TEST(SetCLookupState, Lod180StartsEachWalkWithASearch) {
  // After a walk ended, the module list in progress is gone: a new walk
  // from the top reports the first module again.
  testing_walk::PrepareHost("ERROR (1) A\nh\n-\nm1 f1\nm2 f2\n");
  EXPECT_EQ(testing_walk::WalkCurrent("Lod180").size(), 2u);
  SetOffset(0);
  auto again = testing_walk::WalkCurrent("Lod180");
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[0].message, "A m1");
}

TEST(SetCLookupState, Lod180ErrorLineThreeBelowIsLeftForTheNextSearch) {
  // The ERROR line lists no module: it is skipped, and the next ERROR line,
  // three below it, is not stepped over but reported by the same call.
  testing_walk::PrepareHost("ERROR (1) A\nh\n-\nERROR (2) B\nh\n-\nm2 f2\n");
  EXPECT_EQ(testing_walk::CallParser("Lod180"), 2);
  EXPECT_EQ(testing_walk::CurrentStep(2), (Step{2, "f2.src", 0, 0, "B m2"}));
  EXPECT_EQ(testing_walk::WalkCurrent("Lod180"), std::vector<Step>{});
}

TEST(SetCLookupState, FourGLLeavesTheCursorOnLineA) {
  testing_walk::PrepareHost("x\n| one 1\n| two 2\ny\n");
  EXPECT_EQ(testing_walk::CallParser("4GL"), 2);
  EXPECT_EQ(GetLine(), 2);
  EXPECT_EQ(GetChar(), -1);
}

TEST(SetCLookupState, DiabLinkLooksTheObjectUp) {
  testing_walk::TempTree tree;
  tree.File("work/main.c");
  tree.File("work/main.asm");
  tree.File("work/x.cc");
  tree.File("work/x.asm");
  tree.File("exec/libx.cpp");
  tree.File("elsewhere/far.c");
  testing_walk::Setup with_buffer;
  with_buffer.buffers = {{tree.root + "/inc/zz.inc", "z\n"}};
  const std::string w = tree.root + "/work/";
  const testing_walk::Case cases[] = {
      {"first_suffix_in_current_dir", "DiabLink",
       "dld: linking\nC:\\diab\\bin\\dld.exe: Undefined symbol foo in file main.o\n",
       {{2, w + "main.c", 0, 0, "Undefined symbol foo in file main.o"}}},
      {"suffix_order", "DiabLink", "dld.exe: bar defined in x.o\n", {{2, w + "x.cc", 0, 0, "bar defined in x.o"}}},
      // A library member is looked up by the library's base name.
      {"library_member_in_exec_dir", "DiabLink", "/opt/diab/dld.exe:  Symbol bar defined in libx.a(util.o)\n",
       {{2, tree.root + "/exec/libx.cpp", 0, 0, "Symbol bar defined in libx.a(util.o)"}}},
      {"not_found", "DiabLink", "dld.exe: s in file far.o\n", {{2, kNone, 0, 0, "s in file far.o"}}},
      // Found as a buffer; the next message is still read from the output,
      // and its lookup starts from the same current directory.
      {"buffer_then_next_message", "DiabLink", "dld.exe: a in file zz.o\ndld.exe: b in file main.o\n",
       {{2, tree.root + "/inc/zz.inc", 0, 0, "a in file zz.o"}, {2, w + "main.c", 0, 0, "b in file main.o"}},
       with_buffer},
      {"directories_do_not_carry_over", "DiabLink", "dld.exe: a in file libx.o\ndld.exe: b in file main.o\n",
       {{2, tree.root + "/exec/libx.cpp", 0, 0, "a in file libx.o"}, {2, w + "main.c", 0, 0, "b in file main.o"}}},
      {"no_message", "DiabLink", "dld.exe: linking done\n", {}},
      // The line's own word: a warning or info is a warning.
      {"warning_word", "DiabLink", "dld.exe: warning: x defined in main.o\n",
       {{1, w + "main.c", 0, 0, "warning: x defined in main.o"}}},
      // Today's «dld: severity:» lines, in order with the older form; the
      // object in quotes is looked up the same way, and a line that names
      // none names no file (not the one before).
      {"today_forms", "DiabLink",
       "dld: warning: Undefined symbol 'foo' in file 'main.o'\n"
       "dld.exe: bar defined in x.o\n"
       "/opt/diab/bin/dld: error: Undefined symbol 'baz' in file \"libx.o\"\n"
       "dld: fatal error: cannot open output file app.elf\n"
       "dld: info: 3 files linked\n"
       "fatal error (dld:1234): out of memory\n",
       {{1, w + "main.c", 0, 0, "warning: Undefined symbol 'foo' in file 'main.o'"},
        {2, w + "x.cc", 0, 0, "bar defined in x.o"},
        {2, tree.root + "/exec/libx.cpp", 0, 0, "error: Undefined symbol 'baz' in file \"libx.o\""},
        {2, kNone, 0, 0, "fatal error: cannot open output file app.elf"},
        {1, kNone, 0, 0, "info: 3 files linked"},
        {2, kNone, 0, 0, "fatal error (dld:1234): out of memory"}}},
  };
  for (const testing_walk::Case& c : cases) EXPECT_EQ(tree.Walk(c.parser, c.log, c.setup), c.expected) << c.name;
}

TEST(SetCLookupState, SofttoolsLinkLooksTheModuleUpInItsDirectory) {
  testing_walk::TempTree tree;
  tree.File("src/mod1.asm");
  tree.File("work/mod2.c");
  tree.File("work/mod1.c.bak");
  std::string win_src = "D:" + tree.root + "/src/";
  for (char& ch : win_src)
    if (ch == '/') ch = '\\';
  const testing_walk::Case cases[] = {
      {"windows_path", "SofttoolsLink", "pass 1: " + win_src + "MOD1.OBJ\nerror 12: undefined symbol _foo\n",
       {{2, tree.root + "/src/mod1.asm", 0, 0, "undefined symbol _foo"}}},
      {"bare_name", "SofttoolsLink", "pass 2: mod2.obj\nwarning: something odd\n",
       {{1, tree.root + "/work/mod2.c", 0, 0, "something odd"}}},
      {"nearest_pass_line_above", "SofttoolsLink", "pass 1: mod9.obj\nPASS 2:  mod2.obj\nFatal Error 3: bad\n",
       {{2, tree.root + "/work/mod2.c", 0, 0, "bad"}}},
      {"no_pass_line", "SofttoolsLink", "error: lost\n", {{2, kNone, 0, 0, "lost"}}},
      {"not_found", "SofttoolsLink", "pass 1: nothere.obj\nerror: x\n", {{2, kNone, 0, 0, "x"}}},
  };
  for (const testing_walk::Case& c : cases) EXPECT_EQ(tree.Walk(c.parser, c.log, c.setup), c.expected) << c.name;
}

TEST(SetCLookupState, KeilC51RunsFrankC51) {
  const char log[] =
      "C51 COMPILER\n"
      "*** ERROR C202 IN LINE 12 OF MAIN.C: 'x': undefined identifier\n"
      "*** WARNING C280 IN LINE 5 OF UTIL.C: 'i': unreferenced local variable\n";
  std::vector<Step> expected = {{2, "MAIN.C", 12, 0, "'x': undefined identifier"},
                                {1, "UTIL.C", 5, 0, "'i': unreferenced local variable"}};
  EXPECT_EQ(Walk("KeilC51", log), expected);
  EXPECT_EQ(Walk("FrankC51", log), expected);
}

// Today's compiler names the file first; the older lines between them are
// still FrankC51's.
TEST(SetCLookupState, KeilC51TodaysForm) {
  const char log[] =
      "compiling main.c...\n"
      "C:\\Keil Projects\\main.c(12): error C202: 'x': undefined identifier\n"
      "*** WARNING C280 IN LINE 5 OF UTIL.C: 'i': unreferenced local variable\n"
      "main.c(20): warning C280: 'j': unreferenced local variable\n"
      "*** WARNING L16: UNCALLED SEGMENT, IGNORED FOR OVERLAY PROCESS\n"
      "main.c(21): error C141: syntax error near '}', expected ';'\n";
  std::vector<Step> expected = {{2, "C:\\Keil Projects\\main.c", 12, 0, "error C202: 'x': undefined identifier"},
                                {1, "UTIL.C", 5, 0, "'i': unreferenced local variable"},
                                {1, "main.c", 20, 0, "warning C280: 'j': unreferenced local variable"},
                                {1, "main.c", 0, 0, kNone},  // FrankC51 finds no line number there
                                {2, "main.c", 21, 0, "error C141: syntax error near '}', expected ';'"}};
  EXPECT_EQ(Walk("KeilC51", log), expected);
}

}  // namespace
