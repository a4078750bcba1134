// MicrotecAsm80: error markers in an assembler listing, the listing walk
// back to the source file and line, the include-directory table, and the
// debug messages with their waits for a key.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "parsers/set_b/asm80_listing.h"
#include "tests/walk.h"

namespace {

using testing_walk::Step;
// Stands for a file name that was not reported. It is compared with an optional string, so it
// differs from an empty name.
constexpr auto kNone = std::nullopt;

// Debug messages, as the walk shows them.
const std::string M1 = "In InitIncludeDirs     [Press a key]";
const std::string M2 = "In CleanIncludeDirs    [Press a key]";
// The texts are compared whole, so their uneven spacing and capitals count: two blanks stand
// before the bracket here, one in other messages.
std::string M3(const std::string& text) { return "In ParseIncludeDirs: " + text + "  [press a key]"; }
std::string M4(const std::string& word) { return "Token: " + word + "  [Press a key]"; }
const std::string M5 = "In Asm80GetRightLine. [press a key]";
// The length is that of the whole leading field with its dots: "3.17" gives .=1 c=4, and "12."
// gives .=1 c=3.
std::string M6(int dots, int length, const std::string& line) {
  return "GetRightLine: .=" + std::to_string(dots) + " c=" + std::to_string(length) + ": " + line +
         " [press a key]";
}
const std::string M7 = "In Asm80GetCurrentFileName.  [press a key]";
const std::string M8 = "Asm80: Could not find line number  [press a key]";
std::string M9(int dots, int line) {
  return "GetCurrentFileName " + std::to_string(dots) + " dots; line " + std::to_string(line);
}
const std::string M10 = "Asm80: Could not find 'Cmdline' marker [press a key]";
std::string M11(const std::string& name) { return "Asm80: filename appears to be '" + name + "' [press a key]"; }
std::string M12(const std::string& line) { return "GetCurrentFileName: INCLUDE: " + line + " [press a key]"; }
const std::string M13 = "No include command line parameters found (-I). [press a key]";
std::string M14(const std::string& name) { return "GetCurrentFileName's include file: " + name + " [press a key]"; }
std::string M15(const std::string& line) { return "GetCurrentFileName: MACRO: " + line + " [press a key]"; }
std::string M16(const std::string& name) { return "GetCurrentFileName: macro name: " + name + "  [press a key]"; }
// The closing ">" after the bracket is part of the text that is compared.
std::string M17(const std::string& name) { return "Can't find definition for macro " + name + "  [press a key]>"; }
std::string M18(int line) { return "Macro was defined on line " + std::to_string(line) + "  [press a key]"; }
std::string M19(int n) { return "GetCurrentFileName iteration " + std::to_string(n) + "  [press a key]"; }
const std::string M20 = "In Asm80GetSrcInfo. [press a key]";
const std::string M21 = "It's the right parser!!. [press a key]";
const std::string M22 = "A ** ERROR or a ** WARNING has been found [press a key]";
const std::string M23 = "We have found a ERROR. [press a key]";
const std::string M24 = "We have found a WARNING. [press a key]";
const std::string M25 = "ErrorMsgLine1. [press a key]";
const std::string M26 = "ErrorMsgLine2. [press a key]";
const std::string M27 = "Going into sourcefile detection vortex... [press a key]";
const std::string M28 = "Could not locate error in source [press a key]";

// The small listings: a line of the main file, a line inside an INCLUDE, a
// line inside a macro expansion, a field that ends in a dot.
const char kMainListing[] =
    "Cmdline: asm80 main.asm\n"
    "1       ORG 100H\n"
    "42      MOV A,B\n"
    " ** ERROR: (12) Undefined symbol\n";
const char kIncludeListing[] =
    "Cmdline: asm80 C:\\src\\main.asm\n"
    "119     MVI A,0\n"
    "120     INCLUDE defs.inc\n"
    "3.16    X EQU 1\n"
    "3.17    MOV A,Q\n"
    " ** ERROR: (7) Bad register\n";
const char kMacroListing[] =
    "Cmdline: asm80 main.asm\n"
    "10      DELAY   MACRO\n"
    "11              DCR A\n"
    "12              JNZ $-1\n"
    "13              ENDM\n"
    "57              DELAY\n"
    "57.1            DCR A\n"
    "57.2            JNZ $-1\n"
    " ** ERROR: (7) Bad jump\n";
// No digits follow the dot, so the line number comes out as 0 and the search ends without a file.
// The marker's message is still reported.
const char kDotListing[] =
    "Cmdline: asm80 main.asm\n"
    "12.     DB 0\n"
    " ** WARNING: (3) Value truncated\n";

// The debug messages off, as the command line sets them, or on.
testing_walk::Setup Debug(bool on) {
  testing_walk::Setup s;
  // The value is set in both cases, not just for "on", because the messages are on when the
  // library starts.
  s.settings = {{"Asm80Debug", {on ? "1" : "0"}}};
  return s;
}

BufferHandle Prepare(const std::string& log, bool debug = false) {
  return testing_walk::PrepareHost(log, Debug(debug));
}

std::vector<Step> WalkListing(const std::string& log) {
  Prepare(log);
  return testing_walk::WalkCurrent("MicrotecAsm80");
}

// Walks with the debug messages off: nothing is shown.
std::vector<testing_walk::Case> Quiet(std::vector<testing_walk::Case> cases) {
  // This replaces whatever setup a row carries, so a row in the table below cannot turn the
  // messages on for itself.
  for (testing_walk::Case& c : cases) c.setup = Debug(false);
  return testing_walk::NothingShownUnlessSaid(cases);
}

std::vector<testing_walk::Case> Asm80Cases() {
  return Quiet({
      {"main_file_line", "MicrotecAsm80", kMainListing, {{2, "main.asm", 41, 0, "Undefined symbol"}}},
      {"include_file_line", "MicrotecAsm80", kIncludeListing, {{2, "C:\\src\\defs.inc", 16, 0, "Bad register"}}},
      {"macro_expansion_line", "MicrotecAsm80", kMacroListing, {{2, "main.asm", 13, 0, "Bad jump"}}},
      {"field_ending_in_dot", "MicrotecAsm80", kDotListing, {{1, kNone, 0, 0, "Value truncated"}}},
      // Without ')' the message is all that follows the keyword's colon, and
      // no source is looked for. A marker right below is the next message.
      {"markers_without_parenthesis", "MicrotecAsm80",
       "Cmdline: asm80 main.asm\n"
       "5       NOP\n"
       " ** WARNING: no closing parenthesis here\n"
       " ** ERROR: second marker\n"
       "6       NOP\n",
       {{1, kNone, 0, 0, " no closing parenthesis here"}, {2, kNone, 0, 0, " second marker"}}},
      {"message_after_code_and_colons", "MicrotecAsm80",
       "Cmdline: asm80 a.asm\n7   JMP X\n ** ERROR:\t(E12)LABEL: : undefined label\n",
       {{2, "a.asm", 6, 0, "undefined label"}}},
      {"no_cmdline_line", "MicrotecAsm80", "42      MOV A,B\n ** ERROR: (1) x\n", {{2, kNone, 0, 0, "x"}}},
      {"cmdline_with_trailing_blanks", "MicrotecAsm80", "Cmdline: asm80 -v  src/m.asm  \t\n9 NOP\n ** ERROR: (1) x\n",
       {{2, "src/m.asm", 8, 0, "x"}}},
      {"macro_definition_missing", "MicrotecAsm80",
       "Cmdline: asm80 main.asm\n57              NOSUCH\n57.1            NOP\n ** ERROR: (1) y\n",
       {{2, kNone, 0, 0, "y"}}},
      // The invoking line writes LOOP1 with a colon; the definition without.
      {"macro_name_with_colon", "MicrotecAsm80",
       "Cmdline: asm80 main.asm\n"
       "10      LOOP1   MACRO\n"
       "11              NOP\n"
       "20      LOOP1:\n"
       "20.1            NOP\n"
       " ** ERROR: (2) z\n",
       {{2, "main.asm", 11, 0, "z"}}},
      // A name with a character the expression syntax treats specially is
      // looked for literally.
      {"macro_name_with_dollar", "MicrotecAsm80",
       "Cmdline: asm80 main.asm\n"
       "10      PR$T:   MACRO\n"
       "11              NOP\n"
       "20      PR$T\n"
       "20.1            NOP\n"
       " ** ERROR: (2) z\n",
       {{2, "main.asm", 11, 0, "z"}}},
      // A macro whose expansion leads back to itself, and a cycle of two: the
      // walk gives up after a bounded number of macro steps.
      {"macro_invoking_itself", "MicrotecAsm80",
       "Cmdline: asm80 main.asm\n"
       "5       X       MACRO\n"
       "5.1     X\n"
       "6.1     NOP\n"
       " ** ERROR: (1) loop\n",
       {{2, kNone, 0, 0, "loop"}}},
      {"two_macros_in_a_cycle", "MicrotecAsm80",
       "Cmdline: asm80 main.asm\n"
       "5       A       MACRO\n"
       "5.1     B\n"
       "5.1.2   NOP\n"
       "6       B       MACRO\n"
       "6.1     A\n"
       "6.1.2   NOP\n"
       " ** ERROR: (1) loop\n"
       " ** WARNING: (2) after\n",
       {{2, kNone, 0, 0, "loop"}, {1, kNone, 0, 0, "after"}}},
      {"several_markers", "MicrotecAsm80",
       std::string(kMainListing) + "43      MOV B,C\n ** WARNING: (4) Odd\n",
       {{2, "main.asm", 41, 0, "Undefined symbol"}, {1, "main.asm", 42, 0, "Odd"}}},
      {"marker_needs_one_leading_blank", "MicrotecAsm80",
       "Cmdline: asm80 main.asm\n1 NOP\n** ERROR: (1) x\n  ** ERROR: (1) y\n", {}},
  });
}

// The walk leaves no macro step behind for the next one.
class Asm80Walk : public testing_walk::WalkTable {};

TEST_P(Asm80Walk, Steps) {
  testing_walk::ExpectWalk(GetParam());
  // Both counters are globals of the parser and outlive a call. An offset left over from a walk
  // that gave up halfway would be added to the line numbers of the next one, so they are checked
  // after every row, the cyclic macros included.
  EXPECT_EQ(asm80::MacroLineOffset, 0);
  EXPECT_EQ(asm80::MacroIteration, 0);
}

TABLE_TESTS(SetBAsm80, Asm80Walk, Asm80Cases());
WALK_LOGS(SetBAsm80, Asm80Cases());

TEST(SetBAsm80, CursorEndsAtTheMarkerLine) {
  Prepare(kMainListing);
  EXPECT_EQ(testing_walk::CallParser("MicrotecAsm80"), 2);
  EXPECT_EQ(GetLine(), 4);
  // At the end of a line GetChar gives -1 instead of a character.
  EXPECT_EQ(GetChar(), -1);
  // No further marker: the cursor moves down a line, to its end.
  Prepare("x\ny\nz\n");
  EXPECT_EQ(testing_walk::CallParser("MicrotecAsm80"), 0);
  EXPECT_EQ(GetLine(), 2);
  EXPECT_EQ(GetChar(), -1);
}

// Line numbers near 2^31 in a macro step: the offset is added with the same
// wrap-around as the numbers themselves (found by the fuzzer as a signed
// overflow under the sanitizer).
TEST(SetBAsm80, HugeLineNumbersInAMacroStepWrap) {
  // 2333333333 is above 2147483647, the largest int32_t; wrapped to 32 bits it is -1961633963.
  // Just the result is checked, since the point is that the walk gets through such a number.
  auto steps = WalkListing("\n5\n1.2333333333  MACRO\n ** ERROR:)");
  // An ASSERT, because reading steps[0] of an empty list would be undefined.
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps[0].result, 2);
}

// --- the walk functions, each on a small listing -----------------------------

struct RightLineCase {
  const char* line;
  int32_t number;
  int16_t dots;  // -1: not written
};

TEST(SetBAsm80, GetRightLine) {
  // The number is what follows the last dot: "57.1.3" gives 3 with 2 dots. A return of 0 has
  // several meanings: "12a x" starts with a digit and still writes 0 dots, while a line starting
  // with a blank, or an empty one, leaves the dot count untouched.
  const RightLineCase cases[] = {
      {"42      MOV A,B", 42, 0}, {"3.17    MOV A,Q", 17, 1}, {"57.1.3\tNOP", 3, 2},
      {"12.     DB 0", 0, 1},     {"123", 123, 0},            {"12a x", 0, 0},
      {"  42    NOP", 0, -1},     {" ** ERROR: (1) x", 0, -1}, {"", 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Prepare(std::string("Cmdline: x\n") + c.line + "\nnext\n");
    // Column 3 is inside or behind the number field, so the function has to go to the start of the
    // line by itself.
    GotoLineColumn(2, 3);
    int32_t at = GetOffset();
    // Preset to a value no count can have, so that "not written" can be told from a written 0.
    int16_t dots = -1;
    EXPECT_EQ(asm80::Asm80GetRightLine(&dots), c.number);
    EXPECT_EQ(dots, c.dots);
    // The dot count is optional: with a null pointer the number must come out the same.
    EXPECT_EQ(asm80::Asm80GetRightLine(nullptr), c.number);
    EXPECT_EQ(GetOffset(), at);
    // Compared with an empty Balance, so both calls must have given back what they took from the
    // host.
    EXPECT_EQ(host::CurrentBalance(), host::Balance{});
  }
}

// Lines count from 1 here, both at_line and the expected line, unlike the steps of a walk.
struct FileNameCase {
  const char* name;
  const char* listing;
  int32_t at_line;  // the listing line whose source is wanted
  std::optional<std::string> file;
  int32_t line;  // -1: not written
};

TEST(SetBAsm80, GetCurrentFileNameAndGetSrcInfo) {
  const FileNameCase cases[] = {
      {"main", kMainListing, 3, "main.asm", 42},
      {"include", kIncludeListing, 5, "C:\\src\\defs.inc", 17},
      {"include_line_itself", kIncludeListing, 3, "C:\\src\\main.asm", 120},
      {"macro", kMacroListing, 8, "main.asm", 14},
      {"dot", kDotListing, 2, kNone, -1},
      {"cmdline_line", kMainListing, 1, kNone, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare(c.listing);
    GotoLineColumn(c.at_line, 1);
    int32_t at = GetOffset();

    char* file = nullptr;
    int32_t line = -1;
    // The return value tells whether a file was found. On failure neither output is written: the
    // name stays null and the line stays -1.
    EXPECT_EQ(asm80::Asm80GetSrcInfo(&file, &line), c.file ? 1 : 0);
    EXPECT_EQ(file ? std::optional<std::string>(file) : kNone, c.file);
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(GetOffset(), at);  // the cursor is kept
    // The name belongs to the caller and must be freed before the pointer is used again below. In
    // the rows without a file this call gets a null pointer.
    FreeString(file);

    // Reset so that the next check sees what the second function writes, not what the first one
    // left.
    line = -1;
    file = asm80::Asm80GetCurrentFileName(&line);
    EXPECT_EQ(file ? std::optional<std::string>(file) : kNone, c.file);
    EXPECT_EQ(line, c.line);
    FreeString(file);
    EXPECT_EQ(asm80::MacroLineOffset, 0);
    EXPECT_EQ(host::CurrentBalance(), host::Balance{});
  }
}

TEST(SetBAsm80, GetSrcInfoWithoutAnOutput) {
  Prepare(kMainListing);
  GotoLineColumn(3, 1);
  char* file = nullptr;
  int32_t line = -1;
  // Both outputs are required. If either is null the call returns 0 and leaves the other
  // untouched, so there is no name to free here.
  EXPECT_EQ(asm80::Asm80GetSrcInfo(nullptr, &line), 0);
  EXPECT_EQ(asm80::Asm80GetSrcInfo(&file, nullptr), 0);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(line, -1);
  EXPECT_EQ(host::CurrentBalance(), host::Balance{});
}

TEST(SetBAsm80, MacroStepsAreBounded) {
  Prepare(
      "Cmdline: asm80 main.asm\n"
      "5       X       MACRO\n"
      "5.1     X\n"
      "6.1     NOP\n");
  GotoLineColumn(4, 1);
  int32_t line = -1;
  EXPECT_EQ(asm80::Asm80GetCurrentFileName(&line), nullptr);
  EXPECT_EQ(asm80::MacroLineOffset, 0);
  EXPECT_EQ(asm80::MacroIteration, 0);
  EXPECT_EQ(host::CurrentBalance(), host::Balance{});

  // With the messages on, the bound shows as the number of iterations.
  Prepare(
      "Cmdline: asm80 main.asm\n"
      "5       X       MACRO\n"
      "5.1     X\n"
      "6.1     NOP\n",
      true);
  GotoLineColumn(4, 1);
  EXPECT_EQ(asm80::Asm80GetCurrentFileName(&line), nullptr);
  int iterations = 0;
  for (const std::string& m : host::Messages())
    if (m.rfind("GetCurrentFileName iteration ", 0) == 0) ++iterations;
  // The messages are counted by their common start because each carries its own iteration number.
  EXPECT_EQ(iterations, asm80::kMaxMacroSteps);
  // The walk stops when it meets one macro line too many: that line is still shown, but no macro
  // name is read from it any more.
  EXPECT_EQ(host::Messages().back(), M15("5       X       MACRO"));
}

// Empty slots are skipped and the slot order is kept, which is also the search order. The entries
// are copied, so a result stays valid after the table is refilled or cleaned.
std::vector<std::string> Dirs() {
  std::vector<std::string> v;
  for (const char* d : asm80::IncludeDirs)
    if (d) v.emplace_back(d);
  return v;
}

TEST(SetBAsm80, IncludeDirectoryTable) {
  Prepare("", true);
  // The table is set up before the first parse, the order the parser itself follows: in its
  // message lists M1 comes ahead of any option text.
  asm80::InitIncludeDirs();
  asm80::ParseIncludeDirs("-Iinc -I  ../common\t-Ix main.asm");
  // Words are separated by blanks only; "-I" alone takes the next word.
  EXPECT_EQ(Dirs(), (std::vector<std::string>{"inc", "../common\t-Ix"}));
  EXPECT_EQ(host::Messages(), (std::vector<std::string>{M1, M3("-Iinc -I  ../common\t-Ix main.asm"), M4("-Iinc"),
                                                        M4("-I"), M4("../common\t-Ix"), M4("main.asm")}));
  EXPECT_EQ(host::WaitForKeyCount(), 6);

  // A second option text replaces the table; more than nine directories
  // fill the nine slots.
  std::string many;
  for (int i = 1; i <= 12; ++i) many += "-Id" + std::to_string(i) + " ";
  asm80::ParseIncludeDirs(many.c_str());
  // Directories d10 to d12 are dropped without any message about it, and the first nine keep their
  // order.
  EXPECT_EQ(Dirs(), (std::vector<std::string>{"d1", "d2", "d3", "d4", "d5", "d6", "d7", "d8", "d9"}));

  // The table holds its strings until it is cleaned, so this has to come before the balance check.
  asm80::CleanIncludeDirs();
  EXPECT_TRUE(Dirs().empty());
  EXPECT_EQ(host::Messages().back(), M2);
  EXPECT_EQ(host::CurrentBalance(), host::Balance{});
}

// Include files are looked up along the "-I" directories first, then in the
// main file's directory.
TEST(SetBAsm80, IncludeFileFoundAlongTheIncludeDirectories) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test runs at the same time out of each other's directories.
  fs::path root = fs::temp_directory_path() / ("asm80_inc_" + std::to_string(getpid()));
  fs::create_directories(root / "inc");
  // This directory exists but holds no defs.inc, so the lookup has to test for the file itself and
  // go on to the next directory.
  fs::create_directories(root / "none");
  std::ofstream(root / "inc" / "defs.inc") << "X EQU 1\n";
  const std::string inc = (root / "inc").string();
  const std::string none = (root / "none").string();

  // Covers both spellings, "-I dir" and "-Idir". The directory without the file comes first, so
  // stopping at the first entry would give the wrong name.
  std::string listing = "Cmdline: asm80 -I " + none + " -I" + inc + " C:\\src\\main.asm\n" +
                        "120     INCLUDE defs.inc\n3.17    MOV A,Q\n ** ERROR: (7) Bad register\n";
  EXPECT_EQ(WalkListing(listing), (std::vector<Step>{{2, inc + "/defs.inc", 16, 0, "Bad register"}}));

  listing = "Cmdline: asm80 -I" + none + " C:\\src\\main.asm\n" +
            "120     INCLUDE defs.inc\n3.17    MOV A,Q\n ** ERROR: (7) Bad register\n";
  // No option directory has the file, so the name is built from the directory of the last command
  // line word, C:\src\main.asm.
  EXPECT_EQ(WalkListing(listing), (std::vector<Step>{{2, "C:\\src\\defs.inc", 16, 0, "Bad register"}}));
  // The checks above are EXPECT, not ASSERT, so a mismatch still lets the test reach this cleanup.
  fs::remove_all(root);
}

// --- the debug setting and messages ------------------------------------------

intptr_t SetDebug(const std::vector<std::string>& args) {
  // Preset to a value the setting does not return, so a call that fails cannot pass for a previous
  // 0 or 1.
  intptr_t result = -1;
  std::string error;
  EXPECT_TRUE(host::Call("Asm80Debug", args, &result, &error)) << error;
  return result;
}

TEST(SetBAsm80, DebugSettingReturnsThePreviousValue) {
  // Prepared without Debug(), which would set the switch and hide its starting value.
  testing_walk::PrepareHost("");
  // Each call returns what the call before it set, so the effect of an argument shows one line
  // later: "7" is seen as 1 in the last check, not as 7.
  EXPECT_EQ(SetDebug({"0"}), 1);  // on when the library starts
  EXPECT_EQ(SetDebug({"1"}), 0);
  EXPECT_EQ(SetDebug({}), 1);     // no argument: off
  EXPECT_EQ(SetDebug({"7"}), 0);  // any non-zero value: on
  EXPECT_EQ(SetDebug({"0"}), 1);
}

struct DebugCase {
  const char* name;
  std::string log;
  std::vector<std::string> messages;  // of the first call
  // Not the same as the number of messages. In these rows it is the message count less two for
  // each M5 and M6 pair: main_file has 13 messages and one pair, so 11; macro_expansion has 25 and
  // four pairs, so 17.
  int waits;
};

// GoogleTest finds this by its name and signature and prints the row's name on a failure;
// otherwise it would dump the bytes of the struct.
void PrintTo(const DebugCase& c, std::ostream* os) { *os << c.name; }

// The opening shared by rows whose first marker is an ERROR with a parenthesis. A WARNING shows
// M24 in place of M23, so the dot row writes its list out in full. It must stay above kDebugCases,
// which reads it during static initialization, and that runs from top to bottom.
const std::vector<std::string> kFound = {M21, M1, M22, M23, M26, M27, M20, M7};

// The first list is taken by value, so kFound is not changed by the rows that extend it.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const DebugCase kDebugCases[] = {
    {"main_file", kMainListing,
     Join(kFound, {M5, M6(0, 2, "42      MOV A,B"), M9(0, 42), M11("main.asm"), M2}), 11},
    {"include_file", kIncludeListing,
     Join(kFound, {M5, M6(1, 4, "3.17    MOV A,Q"), M5, M6(1, 4, "3.16    X EQU 1"), M5,
                   M6(0, 3, "120     INCLUDE defs.inc"), M9(0, 17), M12("120     INCLUDE defs.inc"), M13,
                   M14("defs.inc"), M2}),
     13},
    {"include_file_with_options",
     "Cmdline: asm80 -Iinc main.asm\n120     INCLUDE defs.inc\n3.1     NOP\n ** ERROR: (7) x\n",
     Join(kFound, {M5, M6(1, 3, "3.1     NOP"), M5, M6(0, 3, "120     INCLUDE defs.inc"), M9(0, 1),
                   M12("120     INCLUDE defs.inc"), M3("-Iinc main.asm"), M4("-Iinc"), M4("main.asm"),
                   M14("defs.inc"), M2}),
     15},
    {"macro_expansion", kMacroListing,
     Join(kFound, {M5, M6(1, 4, "57.2            JNZ $-1"), M5, M6(1, 4, "57.1            DCR A"), M5,
                   M6(0, 2, "57              DELAY"), M9(0, 2), M15("57              DELAY"), M16("DELAY"),
                   M18(2), M19(1), M7, M5, M6(0, 2, "12              JNZ $-1"), M9(0, 12), M11("main.asm"),
                   M2}),
     17},
    {"field_ending_in_dot", kDotListing,
     {M21, M1, M22, M24, M26, M27, M20, M7, M5, M6(1, 3, "12.     DB 0"), M8, M28, M2}, 11},
    {"no_cmdline_line", "42      MOV A,B\n ** ERROR: (1) x\n",
     Join(kFound, {M5, M6(0, 2, "42      MOV A,B"), M9(0, 42), M10, M28, M2}), 12},
    {"macro_definition_missing",
     "Cmdline: asm80 main.asm\n57      NOSUCH\n57.1    NOP\n ** ERROR: (1) y\n",
     Join(kFound, {M5, M6(1, 4, "57.1    NOP"), M5, M6(0, 2, "57      NOSUCH"), M9(0, 1),
                   M15("57      NOSUCH"), M16("NOSUCH"), M17("NOSUCH"), M28, M2}),
     14},
    {"marker_without_parenthesis", "1 NOP\n ** ERROR: no code\n", {M21, M1, M22, M23, M25, M2}, 6},
    {"no_marker", "1 NOP\n", {M21, M1, M2}, 3},
};

class SetBAsm80Debug : public ::testing::TestWithParam<DebugCase> {};

TEST_P(SetBAsm80Debug, MessagesAndWaits) {
  const DebugCase& c = GetParam();
  Prepare(c.log, true);
  // One call handles one marker, so the lists end with the M2 of that call's own cleanup.
  testing_walk::CallParser("MicrotecAsm80");
  EXPECT_EQ(host::Messages(), c.messages);
  EXPECT_EQ(host::WaitForKeyCount(), c.waits);
}

TABLE_TESTS(SetBAsm80, SetBAsm80Debug, kDebugCases);

// The record a walk reports does not depend on the messages.
TEST(SetBAsm80, DebugMessagesDoNotChangeTheWalk) {
  for (const char* log : {kMainListing, kIncludeListing, kMacroListing, kDotListing}) {
    std::vector<Step> quiet = WalkListing(log);
    // The listing is loaded again because the quiet walk has moved the cursor past the markers.
    Prepare(log, true);
    EXPECT_EQ(testing_walk::WalkCurrent("MicrotecAsm80"), quiet);
    // Makes sure the second walk really ran with messages on; otherwise two quiet walks would be
    // compared.
    EXPECT_FALSE(host::Messages().empty());
  }
}

}  // namespace
