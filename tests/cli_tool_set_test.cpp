// Logs that several tools wrote: --tool A,B,... merges the walks of each,
// --tool auto finds the set that explains a log, detect shows it, and the
// output formats name each message's tool.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli_run.h"

#ifdef DOVIRIVA_CLI

namespace {

namespace fs = std::filesystem;
using cli_run::Case;
using cli_run::Lines;
using cli_run::Outcome;
using cli_run::Quote;
using cli_run::Refused;

const fs::path kMixed = DOVIRIVA_SOURCE_DIR "/tests/data/mixed";

// Two checkers of our own as data formats: Alpha reads ">>A…" lines, Beta
// ">>…B…" lines, so that ">>AB" lines are read by both.
const char kAlpha[] = R"toml(name = "Alpha"
description = "Lines of the Alpha checker"
sample = ">>A a.c@1 error text"
[[message]]
pattern = '^>>A\S* (?P<file>\S+)@(?P<line>\d+) (?P<level>error|warning) (?P<text>.*)$'
)toml";
const char kBeta[] = R"toml(name = "Beta"
description = "Lines of the Beta checker"
sample = ">>B a.c@1 error text"
[[message]]
pattern = '^>>\S*B\S* (?P<file>\S+)@(?P<line>\d+) (?P<level>error|warning) (?P<text>.*)$'
)toml";

// Alpha's lines, then Beta's, one line both read, and Beta's last.
const char kMixedLog[] =
    ">>A a.c@1 error one\n"
    ">>B b.c@2 warning two\n"
    ">>AB c.c@3 error both\n"
    "noise\n"
    ">>B d.c@5 error five\n";

class CliToolSetTest : public cli_run::TempDirSuite {
 protected:
  static void SetUpTestSuite() {
    TempDirSuite::SetUpTestSuite();
    File("fm/alpha.toml", kAlpha);
    File("fm/beta.toml", kBeta);
    File("m.log", kMixedLog);
  }
  static Outcome Mine(const std::string& args) { return Cli("--formats fm " + args); }
};

// Log order across the tools; a line both read is the first listed tool's.
TEST_F(CliToolSetTest, MergedInLogOrderEachLineOnce) {
  const Case cases[] = {
      {"alpha first", "--tool alpha,beta m.log", 0,
       "a.c:1: error: Alpha: one\nb.c:2: warning: Beta: two\nc.c:3: error: Alpha: both\nd.c:5: error: Beta: five\n"},
      {"beta first", "--tool Beta,Alpha m.log", 0,
       "a.c:1: error: Alpha: one\nb.c:2: warning: Beta: two\nc.c:3: error: Beta: both\nd.c:5: error: Beta: five\n"},
      // Two logs, each merged on its own, in the order of the logs.
      {"two logs", "--tool beta,alpha --jobs 2 m.log m.log", 0,
       "a.c:1: error: Alpha: one\nb.c:2: warning: Beta: two\nc.c:3: error: Beta: both\nd.c:5: error: Beta: five\n"
       "a.c:1: error: Alpha: one\nb.c:2: warning: Beta: two\nc.c:3: error: Beta: both\nd.c:5: error: Beta: five\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome run = Mine("parse " + c.args);
    cli_run::ExpectOutcome(run, c);
    EXPECT_EQ(run.err, "");
  }
  // The same through run, the command's output passed on to standard error.
  Outcome run = Mine("run --tool alpha,beta -- cat m.log");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "a.c:1: error: Alpha: one\nb.c:2: warning: Beta: two\nc.c:3: error: Alpha: both\nd.c:5: error: Beta: five\n");
}

TEST_F(CliToolSetTest, ListsRefused) {
  const Case cases[] = {
      Refused("empty item", "parse --tool gcc,,rustc m.log", "--tool gcc,,rustc: an empty name in the list"),
      Refused("leading comma", "parse --tool ,gcc m.log", "--tool ,gcc: an empty name in the list"),
      Refused("trailing comma", "parse --tool gcc, m.log", "--tool gcc,: an empty name in the list"),
      Refused("auto in a list", "parse --tool gcc,Auto m.log",
              "--tool gcc,Auto: auto cannot be in a list (--tool auto alone picks the tools)"),
      Refused("same name twice", "parse --tool gcc,rustc,GCC m.log", "--tool gcc,rustc,GCC: GCC is listed twice"),
      Refused("two names of one tool", "parse --tool clang,g++ m.log",
              "--tool clang,g++: 'clang' and 'g++' both name Gcc; list each tool once"),
      Refused("in run too", "run --tool gcc,,rustc -- true", "--tool gcc,,rustc: an empty name in the list"),
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cli_run::ExpectOutcome(Cli(c.args), c);
  }
  // An unknown name in a list is named as a single one is.
  Outcome unknown = Cli("parse --tool gcc,nosuchtool m.log");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(unknown.err.rfind("doviriva: unknown tool 'nosuchtool'; closest known names: ", 0), 0u) << unknown.err;
}

// Exit status, --fail-on and the limits count the merged messages.
TEST_F(CliToolSetTest, GatesOnTheMergedMessages) {
  File("warn.log", ">>A a.c@1 warning alpha\n>>B b.c@2 warning beta\n>>AB c.c@3 warning both\n");
  const Case cases[] = {
      {"one alpha error is enough", "--tool alpha,beta --fail-on error m.log", 1},
      {"alpha alone has no error", "--tool alpha --fail-on error warn.log", 0},
      // Three warnings: the line both read counts once.
      {"warnings within the limit", "--tool alpha,beta --max-warnings 3 warn.log", 0},
      {"warnings past the limit", "--tool alpha,beta --max-warnings 2 warn.log", 1, std::nullopt,
       "doviriva: 3 warnings, more than --max-warnings 2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cli_run::ExpectOutcome(Mine("parse " + c.args), c);
  }
}

// A further tool joins the set with three lines of its own; two are not
// enough for a tool with no code or name of its own in the log.
TEST_F(CliToolSetTest, AutoAddsAToolOnlyForEnoughLines) {
  const std::string alpha = ">>A a.c@1 error one\n>>A a.c@2 error two\n>>A a.c@3 warning three\n>>A a.c@4 error four\n";
  File("three.log", alpha + ">>B b.c@5 error five\nbuilding\n>>B b.c@6 warning six\n>>AB c.c@7 error both\n"
                            ">>B b.c@8 error eight\n");
  File("two.log", alpha + ">>B b.c@5 error five\nbuilding\n>>B b.c@6 warning six\n");
  Outcome three = Mine("parse --tool auto three.log");
  EXPECT_EQ(three.status, 0) << three.err;
  EXPECT_EQ(three.out,
            "a.c:1: error: Alpha: one\na.c:2: error: Alpha: two\na.c:3: warning: Alpha: three\n"
            "a.c:4: error: Alpha: four\nb.c:5: error: Beta: five\nb.c:6: warning: Beta: six\n"
            "c.c:7: error: Alpha: both\nb.c:8: error: Beta: eight\n");
  EXPECT_EQ(three.err, "doviriva: three.log: walked with Alpha, Beta, each explaining message lines the others do not\n");

  Outcome two = Mine("parse --tool auto two.log");
  EXPECT_EQ(two.status, 0) << two.err;
  EXPECT_EQ(two.out, "a.c:1: error: one\na.c:2: error: two\na.c:3: warning: three\na.c:4: error: four\n");
  EXPECT_EQ(two.err, "");

  Outcome shown = Mine("detect three.log two.log");
  EXPECT_EQ(shown.status, 0) << shown.err;
  const std::vector<std::string> lines = Lines(shown.out);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "three.log: Alpha");
  EXPECT_EQ(lines[1], "tools: Alpha (5 lines), Beta (+3 lines)");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "two.log: Alpha"), 1);
  EXPECT_EQ(shown.out.find("tools: Alpha (4 lines)"), std::string::npos) << "a set of one is not shown";
}

// The real CI log: cmake configures (two warnings), gcc compiles, ld fails
// to link, ctest runs; cmake's lines join gcc's.
TEST_F(CliToolSetTest, CmakeGccLdLogWalksWithGccAndCmake) {
  const std::string log = Quote((kMixed / "cmake-gcc-ld/build.log").string());
  Outcome walk = Cli("parse --tool auto " + log);
  EXPECT_EQ(walk.status, 0) << walk.err;
  const std::vector<std::string> lines = Lines(walk.out);
  ASSERT_EQ(lines.size(), 7u) << walk.out;
  EXPECT_EQ(lines[0].rfind("CMakeLists.txt:1: warning: CMake: Compatibility with CMake < 2.8.12", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], "CMakeLists.txt:6: warning: CMake: BOARD is not set; building for the host");
  EXPECT_EQ(lines[2],
            "/tmp/mixed-cmake-gcc-ld/src/util.c:4:7: warning: Gcc: unused variable ‘unused’ [-Wunused-variable]");
  EXPECT_EQ(lines[4], "main.c: error: Gcc: undefined reference to `missing_helper'");
  // collect2's status line follows the link error it sums up: no message.
  EXPECT_EQ(lines[5], "/tmp/mixed-cmake-gcc-ld/src/parse_args.c:2:18: error: Gcc: expected ‘;’ before ‘}’ token");
  EXPECT_EQ(walk.err, "doviriva: " + (kMixed / "cmake-gcc-ld/build.log").string() +
                          ": walked with Gcc, CMake, each explaining message lines the others do not\n");
  // The same set listed by hand gives the same lines, and so does run
  // --tool auto on a command that prints the log.
  EXPECT_EQ(Cli("parse --tool gcc,cmake " + log).out, walk.out);
  Outcome run = Cli("run --tool auto -- cat " + log);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, walk.out);
  EXPECT_NE(run.err.find("doviriva: cat " + (kMixed / "cmake-gcc-ld/build.log").string() +
                         ": walked with Gcc, CMake, each explaining message lines the others do not\n"),
            std::string::npos)
      << run.err;

  Outcome json = Cli("detect --format json " + log);
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json doc = nlohmann::json::parse(json.out);
  EXPECT_EQ(doc.at("tool"), "Gcc");
  EXPECT_EQ(doc.at("tools"), nlohmann::json::array({"Gcc", "CMake"}));
  EXPECT_TRUE(doc.at("verdict").at("level").is_string());
  EXPECT_TRUE(doc.at("verdict").at("apart").is_array());
  EXPECT_TRUE(doc.at("verdict").at("telling").is_array());
  int in_set = 0;
  for (const nlohmann::json& c : doc.at("ranking")) {
    EXPECT_TRUE(c.at("score").is_number());
    EXPECT_TRUE(c.at("own").is_boolean());
    if (c.at("in_set")) {
      ++in_set;
      EXPECT_EQ(c.at("set_lines"), c.at("tool") == "Gcc" ? 5 : 2) << c.dump();
    }
  }
  EXPECT_EQ(in_set, 2);
}

// One-tool logs keep one tool: the cargo build, and every sample log of the
// detection table; their lines are those of the tool given by name.
TEST_F(CliToolSetTest, OneToolLogsKeepOneTool) {
  const std::string cargo = Quote((kMixed / "cargo/build.log").string());
  Outcome walk = Cli("parse --tool auto " + cargo);
  EXPECT_EQ(walk.status, 0) << walk.err;
  EXPECT_EQ(walk.err, "");
  EXPECT_EQ(walk.out,
            "src/lib.rs:3:9: warning: unused variable: `width` [unused_variables]\n"
            "src/lib.rs:10:4: warning: function `words` is never used [dead_code]\n"
            "src/main.rs:3:23: error: mismatched types [E0308]\n");
  EXPECT_EQ(Cli("parse --tool rustc " + cargo).out, walk.out);

  std::string logs;
  int count = 0;
  for (const auto& file : fs::directory_iterator(DOVIRIVA_SOURCE_DIR "/tests/data/detect"))
    if (file.path().extension() == ".log") {
      logs += " " + Quote(file.path().string());
      ++count;
    }
  Outcome table = Cli("detect --format json" + logs);
  ASSERT_EQ(table.status, 0) << table.err;
  int seen = 0;
  for (const std::string& line : Lines(table.out)) {
    const nlohmann::json doc = nlohmann::json::parse(line);
    ++seen;
    EXPECT_LE(doc.at("tools").size(), 1u) << doc.at("log") << " " << doc.at("tools");
    EXPECT_EQ(doc.at("tools").empty(), doc.at("tool").is_null()) << doc.at("log");
  }
  EXPECT_EQ(seen, count);
}

// Every format names each message's tool; the gnu and github lines only
// when a log was walked with several.
TEST_F(CliToolSetTest, FormatsNameTheTool) {
  Outcome github = Mine("parse --tool alpha,beta --format github m.log");
  EXPECT_EQ(github.out,
            "::error file=a.c,line=1,title=Alpha::one\n::error file=c.c,line=3,title=Alpha::both\n"
            "::error file=d.c,line=5,title=Beta::five\n::warning file=b.c,line=2,title=Beta::two\n");
  EXPECT_EQ(Mine("parse --tool beta --format github m.log").out,
            "::error file=c.c,line=3::both\n::error file=d.c,line=5::five\n::warning file=b.c,line=2::two\n");
  EXPECT_EQ(Mine("parse --tool beta m.log").out, "b.c:2: warning: two\nc.c:3: error: both\nd.c:5: error: five\n");

  std::vector<std::string> tools;
  for (const std::string& line : Lines(Mine("parse --tool alpha,beta --format json m.log").out))
    tools.push_back(nlohmann::json::parse(line).at("tool"));
  EXPECT_EQ(tools, (std::vector<std::string>{"Alpha", "Beta", "Alpha", "Beta"}));

  tools.clear();
  for (const std::string& line : Lines(Mine("parse --tool alpha,beta --format rdjsonl m.log").out))
    tools.push_back(nlohmann::json::parse(line).at("source").at("name"));
  EXPECT_EQ(tools, (std::vector<std::string>{"Alpha", "Beta", "Alpha", "Beta"}));

  tools.clear();
  for (const nlohmann::json& issue :
       nlohmann::json::parse(Mine("parse --tool alpha,beta --format codeclimate m.log").out))
    tools.push_back(issue.at("check_name"));
  EXPECT_EQ(tools, (std::vector<std::string>{"Alpha/error", "Beta/warning", "Alpha/error", "Beta/error"}));

  const std::string checkstyle = Mine("parse --tool alpha,beta --format checkstyle m.log").out;
  EXPECT_NE(checkstyle.find("message=\"one\" source=\"doviriva.Alpha\""), std::string::npos) << checkstyle;
  EXPECT_NE(checkstyle.find("message=\"two\" source=\"doviriva.Beta\""), std::string::npos) << checkstyle;

  // SARIF: one run per tool, each with its own results and rules, the log in both.
  const nlohmann::json sarif = nlohmann::json::parse(Mine("parse --tool alpha,beta --format sarif m.log").out);
  const nlohmann::json& runs = sarif.at("runs");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].at("automationDetails").at("id"), "doviriva/Alpha/");
  EXPECT_EQ(runs[1].at("automationDetails").at("id"), "doviriva/Beta/");
  ASSERT_EQ(runs[0].at("results").size(), 2u);
  ASSERT_EQ(runs[1].at("results").size(), 2u);
  EXPECT_EQ(runs[0].at("results")[1].at("ruleId"), "Alpha/error");
  EXPECT_EQ(runs[0].at("results")[1].at("message").at("text"), "both");
  EXPECT_EQ(runs[1].at("results")[0].at("ruleId"), "Beta/warning");
  EXPECT_EQ(runs[1].at("properties").at("logs"), nlohmann::json::array({"m.log"}));
  for (const nlohmann::json& run : runs)
    for (const nlohmann::json& result : run.at("results"))
      EXPECT_LT(result.at("ruleIndex").get<size_t>(), run.at("tool").at("driver").at("rules").size());
}

}  // namespace

#endif  // DOVIRIVA_CLI
