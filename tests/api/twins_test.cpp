// A parser and the data format of the same tool read one log: for every
// message both report, the file is the same name, resolved the same way
// (make's directories, their stack under make -j, the look-up that chooses
// among them). The twins: Gcc and GccFormat, Grok and the MSBuild format on
// the MSVC lines both read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "host/doviriva.h"

namespace {

namespace fs = std::filesystem;

// The name a record's file resolves to: joined to its directory when it is
// relative.
std::string Resolved(const dv_record* r) {
  std::string file = r->file ? r->file : "";
  if (file.empty() || !r->directory || file[0] == '/' || file[0] == '\\' || (file.size() > 1 && file[1] == ':'))
    return file;
  return std::string(r->directory) + "/" + file;
}

// Output line -> the resolved file of the message that starts there (the
// first one, for a line that carries several).
std::map<int32_t, std::string> Names(const char* tool, dv_buffer out) {
  std::map<int32_t, std::string> names;
  auto keep = [](const dv_record* r, void* user) {
    if (r->file) static_cast<std::map<int32_t, std::string>*>(user)->emplace(r->output_line, Resolved(r));
    return 0;
  };
  EXPECT_EQ(dv_walk(tool, out, keep, &names), DV_OK) << tool << ": " << dv_last_error();
  return names;
}

class Twins : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(dv_open(DOVIRIVA_LIBRARY), DV_OK) << dv_last_error(); }
  void SetUp() override { dv_reset(); }
};

// make's lines over a small tree: where each reader puts x.c.
TEST_F(Twins, MakeDirectoriesResolveTheSameWay) {
  const fs::path root = fs::temp_directory_path() / ("doviriva-twins-" + std::to_string(getpid()));
  fs::remove_all(root);
  for (const char* dir : {"a", "b", "c"}) fs::create_directories(root / dir);
  for (const char* file : {"b/x.c", "a/both.c", "b/both.c"}) std::ofstream(root / file) << "int x;\n";
  const std::string r = root.string();
  auto enter = [&](const char* d) { return "make[1]: Entering directory '" + r + "/" + d + "'\n"; };
  auto leave = [&](const char* d) { return "make[1]: Leaving directory '" + r + "/" + d + "'\n"; };
  struct Case {
    const char* name;
    std::string log;
    std::string want;  // the resolved name of the one message
  };
  const std::vector<Case> cases = {
      {"one directory", enter("a") + "x.c:3:1: error: bad\n", r + "/a/x.c"},
      // make -j: b entered inside a, then a left while b still runs.
      {"the left directory named, the file only in the other", enter("a") + enter("b") + leave("a") +
                                                                    "x.c:3:1: error: bad\n",
       r + "/b/x.c"},
      {"two in force, the file only in the outer", enter("c") + enter("b") + "x.c:3:1: error: bad\n", r + "/b/x.c"},
      {"two in force, the file in both: the innermost", enter("a") + enter("b") + "both.c:3:1: error: bad\n",
       r + "/b/both.c"},
      {"in neither: the directory in force", enter("a") + enter("c") + "none.c:3:1: error: bad\n", r + "/c/none.c"},
      {"nested and left: back to the outer", enter("a") + enter("b") + leave("b") + "both.c:3:1: error: bad\n",
       r + "/a/both.c"},
      {"an absolute name stays", enter("a") + "/usr/include/x.h:3:1: error: bad\n", "/usr/include/x.h"},
      {"no directory lines", "x.c:3:1: error: bad\n", "x.c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dv_reset();
    dv_buffer out = dv_buffer_from_text("make.log", c.log.data(), c.log.size(), DV_SYSTEM);
    const std::map<int32_t, std::string> gcc = Names("Gcc", out), format = Names("GccFormat", out);
    ASSERT_EQ(gcc.size(), 1u);
    EXPECT_EQ(gcc.begin()->second, c.want);
    EXPECT_EQ(format, gcc);
  }
  // Without make's lines, the build's directory.
  dv_reset();
  const std::string log = "x.c:3:1: error: bad\n";
  dv_buffer out = dv_buffer_from_text("make.log", log.data(), log.size(), DV_SYSTEM);
  dv_set_build_dir((r + "/b").c_str());
  EXPECT_EQ(Names("Gcc", out), (std::map<int32_t, std::string>{{1, r + "/b/x.c"}}));
  EXPECT_EQ(Names("GccFormat", out), Names("Gcc", out));
  fs::remove_all(root);
}

// The host's own look-up decides among the directories in force.
TEST_F(Twins, TheHostsFileCheckChooses) {
  const std::string log = "make: Entering directory '/p/a'\nmake: Entering directory '/p/b'\nx.c:1: error: e\n";
  auto only_in_a = [](const char* dir, const char*, void*) { return std::string(dir) == "/p/a" ? 1 : 0; };
  dv_set_file_check(only_in_a, nullptr);
  dv_buffer out = dv_buffer_from_text("make.log", log.data(), log.size(), DV_SYSTEM);
  EXPECT_EQ(Names("Gcc", out), (std::map<int32_t, std::string>{{3, "/p/a/x.c"}}));
  EXPECT_EQ(Names("GccFormat", out), Names("Gcc", out));
  dv_set_file_check(nullptr, nullptr);
  EXPECT_EQ(Names("Gcc", out), (std::map<int32_t, std::string>{{3, "/p/b/x.c"}}));  // neither holds it
}

// A data format with directory lines of its own follows those; one without
// follows make's, as the parsers do.
TEST_F(Twins, AFormatFollowsItsOwnDirectoryLinesElseMakes) {
  struct Case {
    const char* tool;
    std::string log;
    std::map<int32_t, std::string> want;
  };
  const std::vector<Case> cases = {
      {"Rustc", "make: Entering directory '/p/a'\nerror[E0425]: cannot find value `z`\n --> src/main.rs:9:28\n",
       {{2, "/p/a/src/main.rs"}}},
      {"Ninja", "make: Entering directory '/p/a'\nninja: Entering directory `/p/n'\nx.c:1:2: error: e\n",
       {{3, "/p/n/x.c"}}},
      // The gcc lines Ninja hands to Gcc name what Gcc gives: make's
      // directory where Ninja's own puts none in force.
      {"Ninja", "make: Entering directory '/p/a'\nx.c:1:2: error: e\n", {{2, "/p/a/x.c"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool + (": " + c.log));
    dv_reset();
    dv_buffer out = dv_buffer_from_text("build.log", c.log.data(), c.log.size(), DV_SYSTEM);
    EXPECT_EQ(Names(c.tool, out), c.want);
  }
}

// The logs both twins read, real tool output among them: every message both
// report at one output line names the same file.
TEST_F(Twins, SharedLogsGiveTheSameNames) {
  const fs::path src = DOVIRIVA_SOURCE_DIR;
  struct Pair {
    const char* parser;
    const char* format;
    std::vector<fs::path> logs;
    int at_least;  // messages both report, so that the comparison says something
  };
  std::vector<fs::path> gcc_logs = {src / "formats/fixtures/gccformat/output.log", src / "tests/data/detect/Gcc.log"};
  for (const auto& e : fs::directory_iterator(src / "tests/data/real/gcc"))
    if (e.path().extension() == ".log") gcc_logs.push_back(e.path());
  const std::vector<Pair> pairs = {
      {"Gcc", "GccFormat", gcc_logs, 50},
      {"Grok", "MSBuild",
       {src / "formats/fixtures/msbuild/msvc.log", src / "tests/data/detect/Grok.log",
        src / "tests/data/detect-eval/logs/msvc-cl.log", src / "tests/data/detect-eval/logs/msvc-old.log"},
       10},
  };
  for (const Pair& p : pairs) {
    int compared = 0;
    for (const fs::path& log : p.logs) {
      SCOPED_TRACE(std::string(p.parser) + " and " + p.format + " on " + log.string());
      dv_reset();
      dv_buffer out = dv_buffer_from_file(log.filename().c_str(), log.c_str(), DV_DECODE | DV_SYSTEM);
      ASSERT_NE(out, 0u) << dv_last_error();
      const std::map<int32_t, std::string> parser = Names(p.parser, out), format = Names(p.format, out);
      for (const auto& [line, name] : parser) {
        auto it = format.find(line);
        if (it == format.end()) continue;
        EXPECT_EQ(it->second, name) << "output line " << line;
        ++compared;
      }
    }
    EXPECT_GE(compared, p.at_least) << p.parser << " and " << p.format << " share too few messages to compare";
    std::cout << p.parser << " and " << p.format << ": " << compared << " messages compared\n";
  }
}

}  // namespace
