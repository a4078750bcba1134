// A large log walked on several threads (read and loaded in parts, searched
// ahead, written on a thread of its own) gives byte for byte what the walk
// on one thread gives, in every output format, with make's directories and
// gcc's own lines of every kind; --threads takes a count and nothing else.
#include <string>

#include "tests/cli_run.h"

#ifdef DOVIRIVA_CLI

namespace {

using cli_run::Outcome;

class CliThreadsTest : public cli_run::TempDirSuite {};

TEST_F(CliThreadsTest, ALargeLogGivesWhatOneThreadGives) {
  // The real gcc logs of the tests, one after another, with make entering
  // and leaving a directory around each, until the log is large enough to
  // be walked in parts (16 MB and more).
  namespace fs = std::filesystem;
  std::string units;
  int n = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(DOVIRIVA_SOURCE_DIR) / "tests/data/real/gcc"))
    if (entry.path().extension() == ".log") {
      const std::string dir = "/w/d" + std::to_string(n++);
      units += "make[1]: Entering directory '" + dir + "'\n" + cli_run::ReadAll(entry.path()) +
               "\nmake[1]: Leaving directory '" + dir + "'\n";
    }
  ASSERT_GT(units.size(), 1000u);
  std::string log;
  while (log.size() < (20u << 20)) log += units;
  File("large.log", log);
  for (const char* format : {"gnu", "json", "sarif"}) {
    const std::string args = std::string("parse --tool Gcc --format ") + format + " large.log";
    Outcome one = Cli(args + " --threads 1 > one.out");
    ASSERT_EQ(one.status, 0) << one.err;
    Outcome many = Cli(args + " --threads 8 > many.out");
    ASSERT_EQ(many.status, 0) << many.err;
    const std::string a = cli_run::ReadAll(dir_ / "one.out"), b = cli_run::ReadAll(dir_ / "many.out");
    EXPECT_GT(a.size(), 1000000u) << format;
    EXPECT_TRUE(a == b) << format << ": " << a.size() << " bytes on one thread, " << b.size() << " on eight";
  }
}

TEST_F(CliThreadsTest, ThreadsTakeACount) {
  File("a.log", "a.c:1: error: x\n");
  Outcome ok = Cli("parse --tool Gcc --threads 3 a.log");
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(ok.out, "a.c:1: error: x\n");
  for (const char* bad : {"-1", "x", "1.5", ""}) {
    Outcome refused = Cli(std::string("parse --tool Gcc --threads '") + bad + "' a.log");
    EXPECT_EQ(refused.status, 2) << bad;
    EXPECT_NE(refused.err.find("--threads"), std::string::npos) << bad << ": " << refused.err;
  }
}

}  // namespace

#endif  // DOVIRIVA_CLI
