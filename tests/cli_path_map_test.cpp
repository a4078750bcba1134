// Names from logs made elsewhere: make -j's interleaved directories, where
// the file that exists decides, and --path-map re-rooting another machine's
// names before --paths.
#include <gtest/gtest.h>

#include "cli/paths.h"
#include "tests/cli_run.h"

namespace {

using cli_run::Lines;
using cli_run::Outcome;

TEST(CliPathMap, MapPathTakesWholeComponentsLongestFirst) {
  cli::PathMap map;
  std::string problem;
  ASSERT_TRUE(cli::ReadPathMap({"/home/runner/work/p/p=", "/home/runner/work/p/p/vendor/=/opt/vendor",
                                "C:\\build=/mnt/build", "/=/root"},
                               &map, &problem))
      << problem;
  struct {
    const char* path;
    const char* mapped;
  } cases[] = {
      {"/home/runner/work/p/p/src/a.c", "src/a.c"},
      {"/home/runner/work/p/p/vendor/z/z.h", "/opt/vendor/z/z.h"},  // the longer FROM, though given second
      {"/home/runner/work/p/p", "."},
      {"/home/runner/work/p/pp/a.c", "/root/home/runner/work/p/pp/a.c"},  // "p" is not a prefix of "pp"
      {"C:\\build\\x\\y.c", "/mnt/build/x/y.c"},
      {"rel/a.c", "rel/a.c"},
  };
  for (auto c : cases) EXPECT_EQ(cli::MapPath(map, c.path), c.mapped) << c.path;

  for (const char* bad : {"noequals", "=to"}) {
    EXPECT_FALSE(cli::ReadPathMap({bad}, &map, &problem)) << bad;
    EXPECT_EQ(problem, std::string("--path-map wants FROM=TO, not '") + bad + "'");
  }
}

#ifdef DOVIRIVA_CLI

class CliPathMapTest : public cli_run::EchoSuite {
 protected:
  static std::vector<std::string> Files(const Outcome& run) {
    std::vector<std::string> files;
    for (const std::string& line : Lines(run.out)) files.push_back(line.substr(0, line.find(':')));
    return files;
  }
};

// make -j2 over a/ and b/: a/x.c's error comes while b/ is the innermost
// directory, and after a/ has been left the single directory still names a/.
TEST_F(CliPathMapTest, InterleavedSubMakesFindTheDirectoryWhereTheFileIs) {
  const std::string d = dir_.string();
  File("a/x.c", "int x;\n");
  File("b/y.c", "int y;\n");
  File("b/both.c", "");
  File("a/both.c", "");
  File("j2.log", "make[1]: Entering directory '" + d + "/a'\n" +  //
                     "make[1]: Entering directory '" + d + "/b'\n" +
                     "x.c|1|0|2|in a\n" +        // only in a/
                     "y.c|2|0|2|in b\n" +        // only in b/
                     "both.c|3|0|2|in both\n" +  // the innermost has it
                     "none.c|4|0|2|nowhere\n" +  // nowhere: the innermost, as without -j
                     "make[1]: Leaving directory '" + d + "/a'\n" +
                     "y.c|5|0|2|b is left\n" +  // the innermost rule says a/ here
                     "make[1]: Leaving directory '" + d + "/b'\n");
  Outcome run = Echo("j2.log");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Files(run), (std::vector<std::string>{"a/x.c", "b/y.c", "b/both.c", "b/none.c", "b/y.c"}));
  // As written, the names stay as they are.
  EXPECT_EQ(Files(Echo("--paths as-is j2.log")), (std::vector<std::string>{"x.c", "y.c", "both.c", "none.c", "y.c"}));
}

// A log from a CI machine: its make directories and absolute names under
// the runner's checkout, re-rooted here before the style applies.
TEST_F(CliPathMapTest, PathMapReRootsBeforeThePathStyle) {
  const std::string d = dir_.string();
  const std::string ci = "/home/runner/work/proj/proj";
  File("ci/src/a.c", "");
  File("ci/lib/b.c", "");
  File("ci.log", "make: Entering directory '" + ci + "/src'\n" +  //
                     "make: Entering directory '" + ci + "/lib'\n" +
                     "a.c|1|0|2|m\n" +                      // found in src/ once mapped
                     ci + "/include/c.h|2|0|1|m\n" +        // absolute, mapped
                     "/usr/include/stdio.h|3|0|1|m\n");     // no FROM matches
  struct {
    std::string options;
    std::vector<std::string> files;
  } cases[] = {
      {"--path-map " + ci + "=ci", {"ci/src/a.c", "ci/include/c.h", "/usr/include/stdio.h"}},
      {"--path-map " + ci + "=ci --paths absolute", {d + "/ci/src/a.c", d + "/ci/include/c.h", "/usr/include/stdio.h"}},
      {"--path-map " + ci + "=" + d + "/ci --paths relative", {"ci/src/a.c", "ci/include/c.h", "/usr/include/stdio.h"}},
      // The longer FROM wins, whatever the order.
      {"--path-map /home/runner=/r --path-map " + ci + "/include=inc",
       {"/r/work/proj/proj/lib/a.c", "inc/c.h", "/usr/include/stdio.h"}},
      // as-is: the names as the parser gave them, mapped where a FROM matches.
      {"--path-map " + ci + "= --paths as-is", {"a.c", "include/c.h", "/usr/include/stdio.h"}},
      // Without a map nothing under the runner's directory exists here.
      {"", {ci + "/lib/a.c", ci + "/include/c.h", "/usr/include/stdio.h"}},
  };
  for (const auto& c : cases) {
    Outcome run = Echo(c.options + " ci.log");
    ASSERT_EQ(run.status, 0) << c.options << ": " << run.err;
    EXPECT_EQ(Files(run), c.files) << c.options;
  }
  // JSON keeps the parser's "file" and carries the mapped name beside it.
  Outcome json = Echo("--format json --path-map " + ci + "=ci ci.log");
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find("\"file\": \"a.c\""), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"resolved_file\": \"ci/src/a.c\""), std::string::npos) << json.out;
}

// Every output format names the mapped file, and the fingerprints follow
// the mapped name: a baseline made with the map holds the messages of the
// same log walked with it.
TEST_F(CliPathMapTest, EveryFormatAndTheBaselineTakeTheMap) {
  const std::string ci = "/home/runner/work/proj/proj";
  File("ci.log", ci + "/src/a.c|3|5|1|unused\n" + ci + "/src/b.c|7|1|2|broken\n");
  const std::string map = "--path-map " + ci + "= ";
  for (const char* format : {"gnu", "sarif", "checkstyle", "codeclimate", "rdjsonl", "github"}) {
    Outcome run = Echo(map + "--format " + std::string(format) + " ci.log");
    ASSERT_EQ(run.status, 0) << format << ": " << run.err;
    EXPECT_NE(run.out.find("src/a.c"), std::string::npos) << format << ": " << run.out;
    EXPECT_EQ(run.out.find("/home/runner"), std::string::npos) << format << ": " << run.out;
  }
  for (const char* format : {"sarif", "json"}) {
    Outcome baseline = Echo(map + "--format " + std::string(format) + " ci.log");
    ASSERT_EQ(baseline.status, 0) << baseline.err;
    File(std::string("baseline.") + format, baseline.out);
    Outcome again = Echo(map + "--baseline baseline." + std::string(format) + " ci.log");
    ASSERT_EQ(again.status, 0) << format << ": " << again.err;
    EXPECT_EQ(again.out, "") << format;
  }
}

TEST_F(CliPathMapTest, PathMapWithoutEqualsIsRefused) {
  File("one.log", "a.c|1|0|2|m\n");
  Outcome run = Echo("--path-map /home/runner one.log");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("--path-map wants FROM=TO, not '/home/runner'"), std::string::npos) << run.err;
}

#endif

}  // namespace
