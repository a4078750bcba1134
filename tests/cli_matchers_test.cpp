// The problem matchers in editors/ (VS Code's, also inline in its tasks.json
// example, and GitHub Actions' for ::add-matcher::) read by
// @rushstack/problem-matcher, a library that runs VS Code's matcher
// definitions, over the gnu output of the real logs in the tests and of
// every record shape: each message with a file found once, with its file,
// line, column, severity, code and text as the json output gives them.
#include <nlohmann/json.hpp>

#include "tests/cli_run.h"

#ifdef DOVIRIVA_CLI

namespace {

using cli_run::Lines;
using cli_run::Outcome;
using cli_run::Quote;
using Json = nlohmann::json;
namespace fs = std::filesystem;

const char kMatcherPrefix[] = "/usr/local/lib/doviriva-problem-matcher/node_modules";

// Runs the matchers of argv[2] (kind argv[3]: vscode, tasks or github) over
// each line of argv[4]; prints one JSON array per line: the problems found.
const char kRunMatchers[] = R"js(
const fs = require('fs');
const { parseProblemMatchersJson } = require('@rushstack/problem-matcher');
const [, , file, kind, output] = process.argv;
let defs = JSON.parse(fs.readFileSync(file, 'utf8'));
if (kind === 'tasks') defs = defs.tasks[0].problemMatcher;
if (kind === 'github') defs = defs.problemMatcher;
// VS Code names a matcher by its owner; GitHub's notices are VS Code's info.
defs = defs.map((d) => ({ ...d, name: d.owner, severity: d.severity === 'notice' ? 'info' : d.severity,
                          pattern: Array.isArray(d.pattern) && d.pattern.length === 1 ? d.pattern[0] : d.pattern }));
const matchers = parseProblemMatchersJson(defs);
for (const line of fs.readFileSync(output, 'utf8').split('\n').slice(0, -1)) {
  const found = [];
  for (const m of matchers) {
    const p = m.exec(line + '\n');
    if (p) found.push({ file: p.file, line: p.line ?? 0, column: p.column ?? 0, severity: p.severity,
                        code: p.code ?? null, message: p.message });
  }
  console.log(JSON.stringify(found));
}
)js";

class CliMatchersTest : public cli_run::EchoSuite {
 protected:
  static void SetUpTestSuite() {
    EchoSuite::SetUpTestSuite();
    File("run.js", kRunMatchers);
  }
  void SetUp() override {
    EchoSuite::SetUp();
    if (!fs::exists(fs::path(kMatcherPrefix) / "@rushstack/problem-matcher"))
      GTEST_SKIP() << "@rushstack/problem-matcher is not installed (scripts/setup.sh)";
  }
  // What the matchers of `kind` find on each line of `gnu`.
  static std::vector<Json> Found(const std::string& kind, const std::string& gnu) {
    File("gnu.txt", gnu);
    const std::string file = kind == "github" ? "github/doviriva-matcher.json"
                             : kind == "tasks" ? "vscode/tasks.json"
                                               : "vscode/doviriva-problem-matcher.json";
    Outcome run = cli_run::Shell(dir_, std::string("NODE_PATH=") + kMatcherPrefix + " node run.js " +
                                           Quote(DOVIRIVA_SOURCE_DIR "/editors/" + file) + " " + kind + " gnu.txt");
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<Json> found;
    for (const std::string& line : Lines(run.out)) found.push_back(Json::parse(line));
    return found;
  }
  // Each json line as the matchers should read its gnu line: its shown file,
  // line, column, severity (a note as info), code and text.
  // `named`: the log was walked with several tools, and each text is led
  // by its tool.
  static std::vector<Json> Expected(const std::string& json, bool named) {
    std::vector<Json> want;
    for (const std::string& line : Lines(json)) {
      const Json m = Json::parse(line);
      const std::string level = m["level"];
      Json problem = {{"file", m.contains("resolved_file") ? m["resolved_file"] : m["file"]},
                      {"line", m["line"]},
                      {"column", m["column"]},
                      {"severity", level == "note" ? "info" : level},
                      {"code", m["code"]},
                      {"message", m["text"]}};
      // A text that already ends with its code shows it once, and the
      // matcher takes it as the code.
      std::string text = m["text"];
      if (named) problem["message"] = text = m["tool"].get<std::string>() + ": " + text;
      if (m["code"].is_string()) {
        const std::string tail = " [" + m["code"].get<std::string>() + "]";
        if (text.size() > tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0)
          problem["message"] = text.substr(0, text.size() - tail.size());
      }
      want.push_back(m["file"].is_null() ? Json() : problem);
    }
    return want;
  }
  // The matchers of every kind against the gnu and json output of `args`.
  static void Check(const std::string& args, size_t* checked, bool named = false) {
    Outcome gnu = Cli(args);
    ASSERT_EQ(gnu.status, 0) << args << ": " << gnu.err;
    Outcome json = Cli(args + " --format json");
    const std::vector<Json> want = Expected(json.out, named);
    ASSERT_EQ(want.size(), Lines(gnu.out).size()) << args;
    for (const char* kind : {"vscode", "tasks", "github"}) {
      const std::vector<Json> found = Found(kind, gnu.out);
      ASSERT_EQ(found.size(), want.size()) << kind;
      for (size_t i = 0; i < want.size(); ++i) {
        // A message without a file gives nothing to point at: no match.
        if (want[i].is_null()) {
          EXPECT_EQ(found[i], Json::array()) << kind << ": " << Lines(gnu.out)[i];
          continue;
        }
        EXPECT_EQ(found[i], Json::array({want[i]})) << kind << ": " << Lines(gnu.out)[i];
        ++*checked;
      }
    }
  }
};

TEST_F(CliMatchersTest, EveryMessageOfTheRealLogsFoundWithItsFields) {
  size_t checked = 0;
  std::string logs;
  for (const auto& entry : fs::directory_iterator(DOVIRIVA_SOURCE_DIR "/tests/data/real/gcc"))
    if (entry.path().extension() == ".log") logs += " " + Quote(entry.path().string());
  Check("parse --tool Gcc" + logs, &checked);
  Check("parse --tool Gcc " + Quote(DOVIRIVA_SOURCE_DIR "/tests/data/ci/many/build.log"), &checked);
  // A log of several tools: each gnu line names its tool in the text.
  Check("parse --tool gcc,cmake " + Quote(DOVIRIVA_SOURCE_DIR "/tests/data/mixed/cmake-gcc-ld/build.log"), &checked, true);
  EXPECT_GE(checked, 3 * 124u);  // every message with a file of those logs
}

// Every shape of gnu line, from the Echo parser's records: names with
// blanks, ':' and a drive, no column, no line, no text, a text with colons
// and digits of its own, and the lines without a file that match nothing.
TEST_F(CliMatchersTest, EveryShapeOfLine) {
  File("shapes.log",
       "src/a.c|12|5|2|undeclared 'x'\n"
       "src/b.c|3|0|1|unused variable\n"
       "src/c.c|0|0|2|no line here\n"
       "y.c|7|3|2|~\n"
       "z.c|1|0|2|error: 5: nested: 6:\n"
       "dir with space/\\xc3\\xbc.c|4|2|1|odd name\n"
       "ab:c.c|5|1|2|colon in the name\n"
       "C:\\\\tools\\\\x.h|9|2|2|drive\n"
       "/usr/include/stdio.h|4|0|1|absolute\n"
       "~|7|0|2|a line of the source buffer\n"
       "~|0|0|2|no input files\n");
  size_t checked = 0;
  Check("parse --library ./echo.so --tool Echo shapes.log", &checked);
  EXPECT_EQ(checked, 3 * 9u);
}

}  // namespace

#endif  // DOVIRIVA_CLI
