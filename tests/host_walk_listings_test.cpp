// FindFileMatch inside a walk, from the listing the walk keeps, answers as
// it does from a fresh listing; the listing lasts until the walk ends.
// FileExists and SetCurrentDir the same, from what the walk keeps of stat.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/host.h"

namespace fs = std::filesystem;

namespace {

std::string Answer(const char* pattern) {
  const char* m = FindFileMatch(pattern, 0);
  return m ? m : "<none>";
}

class HostWalkListings : public ::testing::Test {
 protected:
  void SetUp() override {
    host::Reset();
    root_ = fs::temp_directory_path() / ("doviriva_walk_listings_" + std::to_string(getpid()));
    fs::create_directories(root_ / "zz.c");  // a directory: never an answer
    for (const char* name : {"Mod.c", "mod.asm", "a.c", "b.a", "b.C", "zz.h", "x)y.c", "MODULE.TXT", "\xe9t\xe9.c"})
      std::ofstream(root_ / name) << "\n";
    host::SetHostCurrentDir(root_.string());
  }
  void TearDown() override {
    host::EndWalk();
    fs::remove_all(root_);
  }
  fs::path root_;
};

// Names in byte order ('O' before 'o'), letter case ignored, the whole name,
// files only; patterns with and without a text they must begin with.
TEST_F(HostWalkListings, SameAnswersInAndOutOfAWalk) {
  struct Case {
    const char* pattern;
    const char* answer;
  } cases[] = {
      {"mod.*", "MODULE.TXT"}, {"MOD\\.A.*", "mod.asm"}, {"mod", "<none>"}, {"module.*", "MODULE.TXT"},
      {"zz.*", "zz.h"}, {"b.*", "b.C"}, {"B\\..", "b.C"}, {"[ab]\\..*", "a.c"}, {".*\\.c", "Mod.c"},
      {"x)y.*", "x)y.c"}, {"\xe9.*", "\xe9t\xe9.c"}, {"\xc9.*", "<none>"}, {"a|b.*", "b.C"},
      {"m?od.*", "MODULE.TXT"}, {"(mod).*", "MODULE.TXT"}, {"*.c", "Mod.c"}, {"", "<none>"},
      {"nothing.*", "<none>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Answer(c.pattern), c.answer) << "«" << c.pattern << "» outside a walk";
    host::BeginWalk();
    EXPECT_EQ(Answer(c.pattern), c.answer) << "«" << c.pattern << "», first in the walk";
    EXPECT_EQ(Answer(c.pattern), c.answer) << "«" << c.pattern << "», again in the walk";
    host::EndWalk();
  }
}

TEST_F(HostWalkListings, AListingLastsUntilTheWalkEnds) {
  host::BeginWalk();
  EXPECT_EQ(Answer("new.*"), "<none>");
  std::ofstream(root_ / "new.s") << "\n";
  EXPECT_EQ(Answer("new.*"), "<none>");  // listed before the file was made
  host::BeginWalk();                     // the next walk
  EXPECT_EQ(Answer("new.*"), "new.s");
  std::ofstream(root_ / "new.a") << "\n";
  host::EndWalk();  // outside a walk every look-up lists the directory
  EXPECT_EQ(Answer("new.*"), "new.a");

  host::BeginWalk();
  EXPECT_EQ(Answer("other.*"), "<none>");
  std::ofstream(root_ / "other.c") << "\n";
  host::Reset();  // ends the walk
  host::SetHostCurrentDir(root_.string());
  EXPECT_EQ(Answer("other.*"), "other.c");
}

// Files, directories, links and names that are not there, asked after
// twice in a walk and once outside: the same answers.
TEST_F(HostWalkListings, FilesAndDirectoriesSameInAndOutOfAWalk) {
  fs::create_symlink(root_ / "a.c", root_ / "link.c");
  fs::create_symlink(root_ / "gone.c", root_ / "dangling.c");
  const std::string r = root_.string();
  struct Case {
    std::string path;
    int file, dir;
  } cases[] = {
      {"a.c", 1, 0},          {r + "/a.c", 1, 0},  {"zz.c", 0, 1},      {r + "/zz.c/../a.c", 1, 0},
      {"link.c", 1, 0},       {"dangling.c", 0, 0}, {"missing.c", 0, 0}, {r, 0, 1},
      {"A.C", 0, 0},          {"", 0, 0},
  };
  for (bool in_walk : {false, true}) {
    if (in_walk) host::BeginWalk();
    for (int round = 0; round < 2; ++round)
      for (const Case& c : cases) {
        EXPECT_EQ(FileExists(c.path.c_str()), c.file) << "«" << c.path << "», in a walk " << in_walk;
        EXPECT_EQ(SetCurrentDir(c.path.c_str()), c.dir) << "«" << c.path << "», in a walk " << in_walk;
        host::SetHostCurrentDir(r);
      }
    host::EndWalk();
  }
}

TEST_F(HostWalkListings, WhatStatSaidLastsUntilTheWalkEnds) {
  host::BeginWalk();
  EXPECT_EQ(FileExists("late.c"), 0);
  std::ofstream(root_ / "late.c") << "\n";
  EXPECT_EQ(FileExists("late.c"), 0);  // asked after before it was made
  host::EndWalk();
  EXPECT_EQ(FileExists("late.c"), 1);
  host::BeginWalk();
  EXPECT_EQ(FileExists("late.c"), 1);  // a new walk asks again
  host::EndWalk();
}

}  // namespace
