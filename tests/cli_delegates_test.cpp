// Drivers that carry their compilers' lines: a format that delegates them
// gives, for each, what the compiler's own reader gives; and drivers'
// status lines, which are no messages after an error of their step.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/cli_run.h"

#ifdef DOVIRIVA_CLI

namespace {

using cli_run::Outcome;
using Json = nlohmann::json;

// The messages of a --format json run as the fields a reader sees.
std::vector<Json> Messages(const Outcome& run) {
  std::vector<Json> out;
  for (const std::string& line : cli_run::Lines(run.out)) {
    Json j = Json::parse(line);
    out.push_back({{"output_line", j.at("output_line")}, {"file", j.at("file")}, {"line", j.at("line")},
                   {"column", j.at("column")}, {"level", j.at("level")}, {"code", j.at("code")},
                   {"text", j.at("text")}});
  }
  return out;
}

class CliDelegatesTest : public cli_run::TempDirSuite {};

// A cmake + ninja + g++ build: Ninja's walk holds every message of Gcc's
// walk of the same lines, as Gcc gives it (the template context a note, not
// an error), and only ninja's own lines beside them.
const char kNinjaGcc[] =
    "[1/4] Building CXX object CMakeFiles/app.dir/src/quad.cpp.o\n"
    "FAILED: CMakeFiles/app.dir/src/quad.cpp.o \n"
    "/usr/bin/c++ -Wall -o CMakeFiles/app.dir/src/quad.cpp.o -c src/quad.cpp\n"
    "src/quad.cpp: In instantiation of 'T quad(T) [with T = std::__cxx11::basic_string<char>]':\n"
    "src/quad.cpp:8:16:   required from here\n"
    "src/quad.cpp:2:47: error: no match for 'operator*' (operand types are 'std::string' and 'int')\n"
    "    2 | template <typename T> T quad(T x) { return x * 4; }\n"
    "      |                                            ~~^~~\n"
    "src/quad.cpp:7:9: warning: unused variable 'unused' [-Wunused-variable]\n"
    "[2/4] Building C object CMakeFiles/app.dir/src/util.c.o\n"
    "src/util.c:4:7: warning: unused variable 'spare' [-Wunused-variable]\n"
    "[3/4] Generating version.h\n"
    "FAILED: version.h \n"
    "/bin/sh: 1: ./mkversion: not found\n"
    "[4/4] Linking CXX executable app\n"
    "FAILED: app \n"
    "/usr/bin/ld: CMakeFiles/app.dir/src/main.cpp.o: in function `main':\n"
    "main.cpp:(.text+0x9): undefined reference to `helper()'\n"
    "collect2: error: ld returned 1 exit status\n"
    "ninja: build stopped: subcommand failed.\n";

TEST_F(CliDelegatesTest, NinjaGivesWhatGccGivesOnEveryGccLine) {
  File("build.log", kNinjaGcc);
  Outcome gcc = Cli("parse --tool Gcc --format json --paths as-is build.log");
  Outcome ninja = Cli("parse --tool Ninja --format json --paths as-is build.log");
  ASSERT_EQ(gcc.status, 0) << gcc.err;
  ASSERT_EQ(ninja.status, 0) << ninja.err;
  const std::vector<Json> from_gcc = Messages(gcc), from_ninja = Messages(ninja);
  ASSERT_EQ(from_gcc.size(), 5u) << gcc.out;
  EXPECT_EQ(from_gcc[0].at("level"), "note");
  EXPECT_EQ(from_gcc[0].at("text"), "required from here");
  std::vector<Json> others;
  size_t at = 0;
  for (const Json& m : from_ninja) {
    if (at < from_gcc.size() && m == from_gcc[at])
      ++at;
    else
      others.push_back(m);
  }
  EXPECT_EQ(at, from_gcc.size()) << "Gcc's messages in Ninja's walk, in order:\n" << ninja.out;
  // Ninja's own: the failed edge that no compiler message explains. The
  // edges whose compilers reported an error have theirs.
  ASSERT_EQ(others.size(), 1u) << ninja.out;
  EXPECT_EQ(others[0].at("output_line"), 13);
  EXPECT_EQ(others[0].at("level"), "error");
  EXPECT_EQ(others[0].at("text"), "version.h");
}

// The directory ninja entered applies to the compilers' relative names, as
// it does to ninja's own.
TEST_F(CliDelegatesTest, NinjaDirectoryAppliesToTheCompilersLines) {
  File("dir.log",
       "ninja: Entering directory `out'\n[1/1] cc -c ../a.c\nFAILED: a.o \n../a.c:1:2: error: x\n"
       "/abs/b.c:2:3: warning: y\n");
  Outcome run = Cli("parse --tool Ninja dir.log");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "out/../a.c:1:2: error: x\n/abs/b.c:2:3: warning: y\n");
}

// Status lines of the data formats: none after an error of their step, one
// error when the step reported none.
TEST_F(CliDelegatesTest, StatusLinesOfFormats) {
  struct {
    const char* name;
    const char* tool;
    std::string log, out;
  } cases[] = {
      {"cargo test after panics", "Rustc",
       "thread 'tests::halves' (22311) panicked at src/lib.rs:11:9:\nassertion failed\n\n"
       "test result: FAILED. 0 passed; 1 failed\n\nerror: test failed, to rerun pass `--lib`\n",
       "src/lib.rs:11:9: error: assertion failed\n"},
      {"cargo test without a panic shown", "Rustc", "error: test failed, to rerun pass `--lib`\n",
       "error: test failed, to rerun pass `--lib`\n"},
      {"maven after a compiler error", "Maven",
       "[ERROR] /x/A.java:[3,5] cannot find symbol\n[INFO] BUILD FAILURE\n"
       "[ERROR] Failed to execute goal o:p:1:compile (c) on project a: Compilation failure\n"
       "[ERROR] /x/A.java:[3,5] cannot find symbol\n",
       "/x/A.java:3:5: error: cannot find symbol\n"},
      {"maven without one", "Maven", "[ERROR] Failed to execute goal o:p:1:compile (c) on project a: boom\n",
       "error: Failed to execute goal o:p:1:compile (c) on project a: boom\n"},
      {"ninja edges each on their own", "Ninja",
       "FAILED: a.o \na.c:1:2: error: x\nFAILED: b.o \n[2/2] ok\nFAILED: c.o \nc.c:3:4: warning: w\n",
       "a.c:1:2: error: x\nerror: b.o\nerror: c.o\nc.c:3:4: warning: w\n"},
  };
  for (const auto& c : cases) {
    File("status.log", c.log);
    Outcome run = Cli(std::string("parse --tool ") + c.tool + " status.log");
    EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
    EXPECT_EQ(run.out, c.out) << c.name;
  }
}

// A delegate no tool answers to fails the walk and says which.
TEST_F(CliDelegatesTest, UnknownDelegateIsNamed) {
  File("fmt/drv.toml",
       "name = \"Drv\"\ndescription = \"d\"\nsample = \"drv: error: x\"\ndelegates = [\"NoSuchTool\"]\n"
       "[[message]]\npattern = '^drv: error: (?P<text>.*)$'\n");
  File("drv.log", "drv: error: x\n");
  Outcome run = Cli("parse --formats fmt --tool Drv drv.log");
  EXPECT_EQ(run.status, 2) << run.out;
  EXPECT_NE(run.err.find("delegates to 'NoSuchTool', which no parser or format answers to"), std::string::npos)
      << run.err;
}

}  // namespace

#endif
