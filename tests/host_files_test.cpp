// Host file operations: both separators and drive prefixes, lexical
// qualification, the host's own current directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/host.h"
#include "tests/walk.h"

namespace fs = std::filesystem;

namespace {

using testing_walk::Take;

// Runs the host's path and file calls against a small real directory tree. SetUp builds the tree
// and makes its root the host's current directory, so relative names in the tests resolve there.
// TearDown removes the tree and requires an empty balance, so a test that keeps a host string
// fails even if its own checks pass. For that reason results the caller owns go through Take,
// while those of FindFileMatch and ExpandFormat are compared directly.
class HostFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    host::Reset();
    // The process id keeps test processes running at the same time out of each other's tree.
    root_ = fs::temp_directory_path() / ("doviriva_files_" + std::to_string(getpid()));
    fs::create_directories(root_ / "src" / "inc");
    std::ofstream(root_ / "src" / "a.c") << "int a;\n";
    std::ofstream(root_ / "src" / "mod.asm") << "\n";
    std::ofstream(root_ / "src" / "Mod.c") << "\n";
    host::SetHostCurrentDir(root_.string());
  }
  void TearDown() override {
    fs::remove_all(root_);
    EXPECT_EQ(host::CurrentBalance(), host::Balance{});
  }
  fs::path root_;
};

TEST_F(HostFiles, ExistenceAcceptsBothSeparatorsAndDrives) {
  EXPECT_EQ(FileExists("src/a.c"), 1);
  EXPECT_EQ(FileExists("src\\a.c"), 1);
  // The drive prefix does not change where the file is looked for: the rest is resolved from the
  // host's current directory.
  EXPECT_EQ(FileExists("D:src\\a.c"), 1);
  EXPECT_EQ(FileExists((root_ / "src" / "a.c").string().c_str()), 1);
  EXPECT_EQ(FileExists("src"), 0);  // a directory is not a file
  EXPECT_EQ(FileExists("src/none.c"), 0);
  EXPECT_EQ(FileExists(""), 0);
  EXPECT_EQ(FileExists(nullptr), 0);
  EXPECT_NE(LocateFile("src/a.c", 0), 0);
}

TEST_F(HostFiles, QualifyResolvesDotsLexically) {
  std::string r = root_.string();
  EXPECT_EQ(Take(QualifyPath("src/./inc/../a.c")), r + "/src/a.c");
  EXPECT_EQ(Take(QualifyPath("src\\inc\\..\\a.c")), r + "/src/a.c");
  // The first ".." cancels x; the second finds nothing left to remove and stays at the root.
  // Neither path has to exist.
  EXPECT_EQ(Take(QualifyPath("/x/../../y")), "/y");
  EXPECT_EQ(Take(QualifyPath("D:\\x\\a.c")), "D:/x/a.c");
}

TEST_F(HostFiles, CurrentDirectoryIsTheHostsOwn) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(SetCurrentDir("src"), 1);
  EXPECT_EQ(Take(GetCurrentDir(0)), (root_ / "src").string());
  EXPECT_EQ(FileExists("a.c"), 1);
  // A refused change keeps the previous directory, as the next check shows.
  EXPECT_EQ(SetCurrentDir("no-such-dir"), 0);
  EXPECT_EQ(Take(GetCurrentDir(0)), (root_ / "src").string());
  char after[4096];
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(cwd, after);  // the process never changed directory
}

// The order of the cases matters. For example, "D:..\\.." starts in /src/inc and climbs two levels
// to the fixture's root, the drive prefix having no effect.
TEST_F(HostFiles, CurrentDirectoryIsKeptResolved) {
  // Each step starts where the one before left the host's current directory;
  // an empty `expect` means the root of the fixture.
  struct Case {
    const char* dir;
    int16_t result;
    std::string expect;
  } cases[] = {
      {"src/./inc/../inc/", 1, "/src/inc"},
      {"..", 1, "/src"},
      {"inc\\", 1, "/src/inc"},
      {"D:..\\..", 1, ""},
      {"src//inc", 1, "/src/inc"},
      {"a.c", 0, "/src/inc"},  // not a directory: unchanged
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SetCurrentDir(c.dir), c.result) << c.dir;
    EXPECT_EQ(Take(GetCurrentDir(0)), root_.string() + c.expect) << c.dir;
  }
  host::SetHostCurrentDir(root_.string() + "/src/../src/inc/");
  EXPECT_EQ(host::HostCurrentDir(), root_.string() + "/src/inc");
  EXPECT_EQ(SetCurrentDir("/"), 1);
  EXPECT_EQ(Take(GetCurrentDir(0)), "/");
  EXPECT_EQ(SetCurrentDir(".."), 1);  // the root has no parent
  EXPECT_EQ(Take(GetCurrentDir(0)), "/");
}

TEST_F(HostFiles, SplitAndFormat) {
  char *drive, *dir, *name, *ext;
  // The last dot starts the extension, so x.y stays together as the name. Separators stay with the
  // directory and the dot with the extension: the four parts joined give the path again.
  SplitPath("D:\\src\\x.y.asm", &drive, &dir, &name, &ext);
  EXPECT_EQ(Take(drive), "D:");
  EXPECT_EQ(Take(dir), "\\src\\");
  EXPECT_EQ(Take(name), "x.y");
  EXPECT_EQ(Take(ext), ".asm");
  // Null skips a part the caller does not want. A part the path lacks comes back as an empty
  // string and still goes through Take.
  SplitPath("mod", nullptr, nullptr, &name, &ext);
  EXPECT_EQ(Take(name), "mod");
  EXPECT_EQ(Take(ext), "");
  EXPECT_EQ(Take(FormatPath("D:\\src\\a.c", "%v")), "D:");
  EXPECT_EQ(Take(FormatPath("/src/a.c", "%v")), "");
  EXPECT_EQ(Take(FormatPath("D:\\src\\a.c", "%v%p")), "D:\\src\\");
  EXPECT_EQ(Take(FormatPath("src/a.c", "%f%e")), "a.c");
}

TEST_F(HostFiles, FindFileMatchWholeNameCaseIgnored) {
  SetCurrentDir("src");
  // Both Mod.c and mod.asm match. Case is ignored in matching but not in the order, where M comes
  // before m; otherwise mod.asm would be first.
  const char* m = FindFileMatch("mod.*", 0);
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m, "Mod.c");  // first by name; letter case ignored
  EXPECT_EQ(FindFileMatch("od.*", 0), nullptr);  // the whole name must match
  EXPECT_STREQ(FindFileMatch("a\\.c", 0), "a.c");
  EXPECT_EQ(FindFileMatch("a)", 0), nullptr);  // a stray ")" is a character
  // Made after the earlier lookups and still found below, so a directory listing kept from them
  // would not do.
  std::ofstream(root_ / "src" / "x)y.c") << "\n";
  EXPECT_STREQ(FindFileMatch("x)y.*", 0), "x)y.c");
}

TEST_F(HostFiles, EnvironmentAndFormats) {
  setenv("DOVIRIVA_TEST_INC", "a;b", 1);
  EXPECT_EQ(Take(GetEnvVar("DOVIRIVA_TEST_INC")), "a;b");
  unsetenv("DOVIRIVA_TEST_INC");
  // An unset variable gives null, not an empty string.
  EXPECT_EQ(GetEnvVar("DOVIRIVA_TEST_INC"), nullptr);
  host::SetProgramDir("/opt/tools");
  EXPECT_STREQ(ExpandFormat("%-x"), "/opt/tools");
}

}  // namespace
