// RealiaCobol: diagnostics of a COBOL listing, placed in the copybook when
// they stand between a START COPY line and its RESUME SOURCE line; the
// copybook extension setting.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/walk.h"

namespace {

using testing_walk::Step;
constexpr auto kNone = std::nullopt;

testing_walk::Setup Program() { return testing_walk::WithSource("PROG.CBL"); }

// Walks of a listing of PROG.CBL.
std::vector<testing_walk::Case> Cases() {
  std::vector<testing_walk::Case> cases = {
      {"inside_then_after_copy", "RealiaCobol",
       "       START COPY (  20) CUSTREC.CPY\n"
       "    3 (  21) E  Data name not defined\n"
       "       RESUME SOURCE\n"
       "    4 (  30) W  Period missing\n",
       {{2, "CUSTREC.CBL", 21, 0, "Data name not defined"}, {1, "PROG.CBL", 30, 0, "Period missing"}}},
      {"no_copy_stretch", "RealiaCobol", "  1 (12) S  Fatal error\n", {{2, "PROG.CBL", 12, 0, "Fatal error"}}},
      // A START COPY without RESUME SOURCE below: the program's own source.
      {"unclosed_copy_stretch", "RealiaCobol", "  START COPY (5) A.CPY\n  1 ( 6) E  x\n", {{2, "PROG.CBL", 6, 0, "x"}}},
      {"name_without_dot", "RealiaCobol", " START COPY (5) CUSTREC\n  1 ( 6) C  y\n RESUME SOURCE\n",
       {{1, "CUSTREC.CBL", 6, 0, "y"}}},
      {"trailing_blanks_of_the_name", "RealiaCobol", "START COPY(5)CUST.CPY \t \n1(6)I z\nresume source\n",
       {{1, "CUST.CBL", 6, 0, "z"}}},
      // Only the file name loses its extension, not a directory with a dot.
      {"dot_in_directory", "RealiaCobol", "start copy ( 5) ..\\lib\\CUSTREC\n1 (6) E w\nRESUME SOURCE\n",
       {{2, "..\\lib\\CUSTREC.CBL", 6, 0, "w"}}},
      {"severity_letters", "RealiaCobol",
       "  1 (1) I  info\n  2 (2) W  warn\n  3 (3) C  cond\n  4 (4) E  err\n  5 (5) S  severe\n"
       "  6 (6) 0017 E  with a number\n",
       {{1, "PROG.CBL", 1, 0, "info"},
        {1, "PROG.CBL", 2, 0, "warn"},
        {1, "PROG.CBL", 3, 0, "cond"},
        {2, "PROG.CBL", 4, 0, "err"},
        {2, "PROG.CBL", 5, 0, "severe"},
        {2, "PROG.CBL", 6, 0, "with a number"}}},
      {"not_a_diagnostic", "RealiaCobol",
       "  1 (12) X  unknown letter\n  12 (3) Eglued\n  5 (12 ) W blank in parens\n", {}},
  };
  for (testing_walk::Case& c : cases) c.setup = Program();
  return cases;
}

WALK_TABLE(SetBCopybook, Cases());

const char kCopyLog[] =
    "START COPY (20) CUSTREC.CPY\n"
    "  3 (21) E  first\n"
    "RESUME SOURCE\n"
    "  4 (30) W  second\n";

TEST(SetBCopybook, CursorBackOnTheDiagnosticLine) {
  testing_walk::PrepareHost(kCopyLog, Program());
  EXPECT_EQ(testing_walk::CallParser("RealiaCobol"), 2);
  EXPECT_EQ(GetLine(), 2);
  EXPECT_EQ(GetChar(), -1);
}

// Calls the setting as the command line's --set does.
intptr_t SetExt(const std::vector<std::string>& args) {
  intptr_t result = -1;
  std::string error;
  EXPECT_TRUE(host::Call("RealiaSetCopybookExt", args, &result, &error)) << error;
  return result;
}

TEST(SetBCopybook, SettingTheExtension) {
  testing_walk::PrepareHost(kCopyLog, Program());
  EXPECT_EQ(SetExt({".COB"}), 1);
  EXPECT_EQ(SetExt({""}), 0);  // empty: refused, .COB stays
  EXPECT_EQ(SetExt({}), 0);    // no text at all
  EXPECT_EQ(testing_walk::WalkCurrent("RealiaCobol"),
            (std::vector<Step>{{2, "CUSTREC.COB", 21, 0, "first"}, {1, "PROG.CBL", 30, 0, "second"}}));
}

// An extension set without its dot gets one.
TEST(SetBCopybook, ExtensionWithoutDot) {
  testing_walk::PrepareHost(kCopyLog, Program());
  EXPECT_EQ(SetExt({"cpy"}), 1);
  EXPECT_EQ(testing_walk::CallParser("RealiaCobol"), 2);
  EXPECT_EQ(host::CurrentRecord().file, "CUSTREC.cpy");
}

// A setting between calls holds for the calls after it.
TEST(SetBCopybook, SettingBetweenCalls) {
  testing_walk::PrepareHost(kCopyLog, Program());
  EXPECT_EQ(testing_walk::CallParser("RealiaCobol"), 2);
  EXPECT_EQ(host::CurrentRecord().file, "CUSTREC.CBL");
  EXPECT_EQ(SetExt({".LIB"}), 1);
  SetOffset(0);
  EXPECT_EQ(testing_walk::CallParser("RealiaCobol"), 2);
  EXPECT_EQ(host::CurrentRecord().file, "CUSTREC.LIB");
}

bool HasBuffer(BufferHandle h) {
  auto v = host::Buffers();
  return std::find(v.begin(), v.end(), h) != v.end();
}

// Once the copybook has been reported, a source buffer carrying its
// complete path makes the parser delete the host's other buffer first.
TEST(SetBCopybook, SourceBufferOnTheCopybookDeletesTheOtherBuffer) {
  testing_walk::Setup s = Program();
  s.current_dir = "/work/listings";
  BufferHandle out = testing_walk::PrepareHost(kCopyLog, s);
  EXPECT_EQ(testing_walk::CallParser("RealiaCobol"), 2);
  EXPECT_EQ(host::CurrentRecord().file, "CUSTREC.CBL");

  // Another source buffer, of some other file: nothing is deleted.
  BufferHandle other = host::CreateBuffer("OTHER.CBL", "x");
  host::SetOtherBuffer(other);
  host::LinkSource(out, host::CreateBuffer("/work/listings/custrec.cbl", ""));
  int32_t at = GetOffset();
  EXPECT_EQ(testing_walk::CallParser("RealiaCobol"), 1);
  EXPECT_TRUE(HasBuffer(other));
  SetOffset(at);

  host::LinkSource(out, host::CreateBuffer("/work/listings/CUSTREC.CBL", ""));
  EXPECT_EQ(testing_walk::CallParser("RealiaCobol"), 1);
  EXPECT_FALSE(HasBuffer(other));
  EXPECT_EQ(host::CurrentRecord().file, "/work/listings/CUSTREC.CBL");
}

// The remembered path has room for 1023 characters. A longer one is not
// kept at all (no cut copy, nothing written past the field).
TEST(SetBCopybook, LongCopybookPaths) {
  for (size_t length : {size_t{1023}, size_t{1024}, size_t{3000}}) {
    SCOPED_TRACE(length);
    const std::string file = "/CUSTREC.CBL";
    std::string dir = "/" + std::string(length - file.size() - 1, 'd');
    ASSERT_EQ(dir.size() + file.size(), length);
    testing_walk::Setup s = Program();
    s.current_dir = dir;
    BufferHandle out = testing_walk::PrepareHost(kCopyLog, s);
    EXPECT_EQ(testing_walk::CallParser("RealiaCobol"), 2);

    BufferHandle other = host::CreateBuffer("OTHER.CBL", "x");
    host::SetOtherBuffer(other);
    host::LinkSource(out, host::CreateBuffer(dir + file, ""));
    EXPECT_EQ(testing_walk::CallParser("RealiaCobol"), 1);
    EXPECT_EQ(HasBuffer(other), length > 1023);
  }
}

}  // namespace
