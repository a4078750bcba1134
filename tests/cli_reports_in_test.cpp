// Reports in: the command line walks structured reports as tools. Several
// reports and a compiler log merge into one SARIF document that keeps each
// tool's run, rules, regions, related locations and fingerprints, and that
// the SARIF Multitool accepts under GitHub's rules; a report's findings go
// under the tool it names; detect tells a report by its shape; --baseline
// takes a report.
#include <nlohmann/json.hpp>

#include <map>
#include <set>

#include "tests/cli_run.h"

#ifdef DOVIRIVA_CLI

namespace {

using cli_run::Lines;
using cli_run::Outcome;
using cli_run::Quote;
using Json = nlohmann::json;

namespace fs = std::filesystem;
const fs::path kFixtures = fs::path(DOVIRIVA_SOURCE_DIR) / "formats" / "fixtures" / "reports";

class CliReportsInTest : public cli_run::TempDirSuite {
 protected:
  static void SetUpTestSuite() {
    TempDirSuite::SetUpTestSuite();
    for (const char* f : {"sarif/eslint.sarif", "sarif/schema.sarif", "sarif/gcc.log", "junit-xml/junit.xml",
                          "eslint-json/eslint.json", "pylint-json/pylint.json"})
      fs::copy_file(kFixtures / f, dir_ / fs::path(f).filename(), fs::copy_options::overwrite_existing);
  }

  static std::map<std::string, Json> RunsByTool(const Json& sarif) {
    std::map<std::string, Json> runs;
    for (const Json& run : sarif["runs"]) {
      const std::string name = run["tool"]["driver"]["name"];
      runs[name == "doviriva" ? run["properties"]["parser"].get<std::string>() : name] = run;
    }
    return runs;
  }

  static const Json* ResultWithRule(const Json& run, const std::string& rule) {
    for (const Json& r : run["results"])
      if (r["ruleId"] == rule) return &r;
    return nullptr;
  }
};

TEST_F(CliReportsInTest, ReportsAndALogMergeIntoOneSarif) {
  Outcome run = Cli("parse --tool auto --format sarif eslint.sarif schema.sarif junit.xml pylint.json gcc.log");
  ASSERT_EQ(run.status, 0) << run.err;
  File("merged.sarif", run.out);
  const Json sarif = Json::parse(run.out);
  const std::map<std::string, Json> runs = RunsByTool(sarif);
  std::set<std::string> names;
  for (const auto& [name, r] : runs) names.insert(name);
  EXPECT_EQ(names, (std::set<std::string>{"ESLint", "Sechecker", "Doclint", "JUnitXml", "pylint", "Gcc"}));
  EXPECT_EQ(runs.at("ESLint")["results"].size(), 4u);
  EXPECT_EQ(runs.at("Sechecker")["results"].size(), 2u);  // the pass result is none
  EXPECT_EQ(runs.at("Doclint")["results"].size(), 2u);    // notApplicable is none
  EXPECT_EQ(runs.at("Gcc")["results"].size(), 5u);

  // The tool as the report named it, its rules with their pages and help.
  const Json& sechecker = runs.at("Sechecker");
  EXPECT_EQ(sechecker["tool"]["driver"]["version"], "2.4.1");
  EXPECT_EQ(sechecker["tool"]["driver"]["informationUri"], "https://sechecker.example/");
  const Json& rules = sechecker["tool"]["driver"]["rules"];
  ASSERT_FALSE(rules.empty());
  EXPECT_EQ(rules[0]["id"], "SC100");
  EXPECT_EQ(rules[0]["helpUri"], "https://sechecker.example/rules/SC100");
  EXPECT_EQ(rules[0]["help"]["text"], "Pass the input as a query parameter.");
  EXPECT_EQ(runs.at("ESLint")["tool"]["driver"]["rules"][0]["helpUri"],
            "https://eslint.org/docs/latest/rules/no-unused-vars");

  // The result: its level from the rule, region, related place, fingerprints.
  const Json* sql = ResultWithRule(sechecker, "SC100");
  ASSERT_NE(sql, nullptr);
  EXPECT_EQ((*sql)["level"], "error");
  const Json& region = (*sql)["locations"][0]["physicalLocation"]["region"];
  EXPECT_EQ(region, (Json{{"startLine", 14}, {"startColumn", 9}, {"endLine", 15}, {"endColumn", 30}}));
  EXPECT_EQ((*sql)["locations"][0]["physicalLocation"]["artifactLocation"]["uri"], "src/db%20layer/query.py");
  EXPECT_EQ((*sql)["relatedLocations"][0]["message"]["text"], "'name' comes from here.");
  EXPECT_EQ((*sql)["fingerprints"]["sechecker/v2"], "9f1c0e");
  EXPECT_EQ((*sql)["partialFingerprints"]["primaryLocationLineHash"], "41c2a7f0:1");
  EXPECT_TRUE((*sql)["partialFingerprints"]["doviriva/v1"].is_string());
  const Json* md5 = ResultWithRule(sechecker, "SC200");
  ASSERT_NE(md5, nullptr);
  EXPECT_EQ((*md5)["locations"][0]["physicalLocation"]["artifactLocation"]["uri"],
            "file:///home/ci/app/src/auth.py");

  if (!cli_run::HaveProgram("sarif-multitool")) GTEST_SKIP() << "the SARIF Multitool is not installed";
  // The npm wrapper hands its arguments to a shell; call the program itself.
  Outcome where = cli_run::Shell(dir_,
                                 "node -p \"require(require('path').dirname(require('fs').realpathSync("
                                 "process.argv[1])))\" \"$(command -v sarif-multitool)\"");
  ASSERT_EQ(where.status, 0) << where.err;
  const std::string program = Lines(where.out).at(0);
  for (const std::string rules_kind : {"", " --rule-kind Gh"}) {
    Outcome v = cli_run::Shell(dir_, Quote(program) + " validate --level 'Error;Warning' merged.sarif" + rules_kind);
    EXPECT_EQ(v.status, 0) << rules_kind << "\n" << v.out << v.err;
    EXPECT_EQ(v.out.find(": error "), std::string::npos) << rules_kind << "\n" << v.out;
    EXPECT_EQ(v.out.find(": warning "), std::string::npos) << rules_kind << "\n" << v.out;
  }
}

// `--tool sarif a.sarif b.sarif`: the runs of both, each under its tool.
TEST_F(CliReportsInTest, SarifOfSeveralFilesKeepsEachRun) {
  Outcome run = Cli("parse --tool sarif --format sarif eslint.sarif schema.sarif");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::map<std::string, Json> runs = RunsByTool(Json::parse(run.out));
  EXPECT_EQ(runs.size(), 3u);
  EXPECT_TRUE(runs.count("ESLint") && runs.count("Sechecker") && runs.count("Doclint")) << run.out;
  EXPECT_FALSE(runs.count("Sarif")) << "no empty run of the report kind itself";

  Outcome json = Cli("parse --tool sarif --format json schema.sarif");
  ASSERT_EQ(json.status, 0) << json.err;
  std::vector<std::string> tools, texts;
  for (const std::string& line : Lines(json.out)) {
    const Json m = Json::parse(line);
    tools.push_back(m["tool"]);
    texts.push_back(m["message"]);
  }
  EXPECT_EQ(tools, (std::vector<std::string>{"Sechecker", "Sechecker", "Doclint", "Doclint"}));
  EXPECT_EQ(texts[0], "Query built from 'name'.") << "a finding's message is its text, not the report's JSON";
}

TEST_F(CliReportsInTest, DetectTellsReportsByTheirShape) {
  Outcome run = Cli("detect --format json eslint.sarif junit.xml eslint.json pylint.json gcc.log");
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> tools, verdicts;
  std::vector<std::vector<int>> found;  // messages, located, lines of the best
  for (const std::string& line : Lines(run.out)) {
    const Json d = Json::parse(line);
    tools.push_back(d["tool"]);
    verdicts.push_back(d["verdict"]["level"]);
    const Json& best = d["ranking"][0];
    found.push_back({best["messages"].get<int>(), best["located"].get<int>(), best["lines"].get<int>()});
  }
  EXPECT_EQ(tools, (std::vector<std::string>{"Sarif", "JUnitXml", "ESLintJson", "PylintJson", "Gcc"}));
  // What the kind's reader finds in the sample, as a text tool's walk: the
  // findings, located ones, the report's lines they stand on.
  EXPECT_EQ(found[0][0], 4);
  EXPECT_EQ(found[0][1], 4);
  EXPECT_GT(found[0][2], 4);
  EXPECT_EQ(found[1], (std::vector<int>{2, 2, 2}));
  EXPECT_EQ(verdicts[0], "certain");
  EXPECT_EQ(verdicts[2], "certain");
}

// --baseline takes a report: findings that are still there (moved lines
// too) are not new; a SARIF log of another tool holds no doviriva prints
// and is read as a report.
TEST_F(CliReportsInTest, BaselineFromAReport) {
  File("old.json",
       R"([{"filePath": "src/a.js", "messages": [{"ruleId": "semi", "severity": 2, "message": "Missing semicolon.", "line": 3, "column": 9},)"
       R"({"ruleId": "eqeqeq", "severity": 1, "message": "Expected '==='.", "line": 7, "column": 5}]}])");
  File("new.json",
       R"([{"filePath": "src/a.js", "messages": [{"ruleId": "semi", "severity": 2, "message": "Missing semicolon.", "line": 5, "column": 9},)"
       R"({"ruleId": "no-undef", "severity": 2, "message": "'x' is not defined.", "line": 8, "column": 1}]}])");
  Outcome run = Cli("parse --tool eslint-json --format json --baseline old.json new.json");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 1u) << run.out;
  EXPECT_EQ(Json::parse(lines[0])["code"], "no-undef");

  Outcome same = Cli("parse --tool sarif --format json --baseline schema.sarif schema.sarif --max-warnings 0");
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.out, "");
  Outcome other = Cli("parse --tool sarif --format json --baseline eslint.sarif schema.sarif");
  EXPECT_EQ(other.status, 0) << other.err;
  EXPECT_EQ(Lines(other.out).size(), 4u);
}

}  // namespace

#endif
