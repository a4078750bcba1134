// The CI report formats read back as their consumers read them: codeclimate
// against the schema of GitLab's code quality report (tests/data), rdjsonl
// line by line by the diagnostic format's validator; every field a message
// carries lands where the consumer looks for it.
#include <nlohmann/json.hpp>

#include <set>

#include "tests/cli_run.h"

#ifdef DOVIRIVA_CLI

namespace {

using cli_run::Lines;
using cli_run::Outcome;
using cli_run::Quote;
using Json = nlohmann::json;

class CliReportsTest : public cli_run::EchoSuite {
 protected:

  // A located warning, an error with a column, a file without a line, a
  // message without a file, one without text, and a file name that is not
  // UTF-8.
  static std::string RecordLog() {
    return "src/a.c|12|5|1|unused variable 'x'\n"
           "src/b.c|3|7|2|'y' undeclared\n"
           "main.o|0|0|2|undefined reference to 'f'\n"
           "~|0|0|2|no input files\n"
           "src/c.c|9|0|2|~\n"
           "caf\\xe9.c|1|0|1|latin\n";
  }
  // A real g++ log: a warning with its code, an error, and notes.
  static std::string GxxLog() { return DOVIRIVA_SOURCE_DIR "/tests/data/real/gcc/gxx-template.log"; }

};

// What each record of RecordLog must become, in order.
struct Expected {
  std::string check, severity, path;
  int line;
};

TEST_F(CliReportsTest, CodeClimateFollowsGitLabsSchemaAndKeepsEveryRecord) {
  File("records.log", RecordLog());
  Outcome run = Echo("--format codeclimate records.log > report.json");
  ASSERT_EQ(run.status, 0) << run.err;
  if (cli_run::HaveProgram("python3")) {
    Outcome check = cli_run::Shell(
        dir_, "python3 -c 'import json, sys, jsonschema\n"
              "schema = json.load(open(sys.argv[1]))\n"
              "v = jsonschema.Draft7Validator(schema)\n"
              "errors = [e.message for e in v.iter_errors(json.load(open(\"report.json\")))]\n"
              "print(\"\\n\".join(errors)); sys.exit(1 if errors else 0)' " +
                  Quote(DOVIRIVA_SOURCE_DIR "/tests/data/codeclimate.schema.json"));
    EXPECT_EQ(check.status, 0) << check.out << check.err;
  }
  const Json report = Json::parse(cli_run::ReadAll(dir_ / "report.json"));
  const Expected expected[] = {
      {"Echo/warning", "minor", "src/a.c", 12},
      {"Echo/error", "major", "src/b.c", 3},
      {"Echo/error", "major", "main.o", 1},
      {"Echo/error", "major", "records.log", 4},  // placed in the log, at its line there
      {"Echo/error", "major", "src/c.c", 9},
      {"Echo/warning", "minor", "caf\xef\xbf\xbd.c", 1},
  };
  ASSERT_EQ(report.size(), std::size(expected)) << report.dump(1);
  std::set<std::string> prints;
  for (size_t i = 0; i < report.size(); ++i) {
    const Json& issue = report[i];
    EXPECT_EQ(issue["check_name"], expected[i].check) << i;
    EXPECT_EQ(issue["severity"], expected[i].severity) << i;
    EXPECT_EQ(issue["location"]["path"], expected[i].path) << i;
    EXPECT_EQ(issue["location"]["lines"]["begin"], expected[i].line) << i;
    prints.insert(issue["fingerprint"].get<std::string>());
  }
  EXPECT_EQ(report[0]["description"], "unused variable 'x'");
  EXPECT_EQ(report[4]["description"], "(no message text)");
  EXPECT_EQ(prints.size(), report.size()) << "fingerprints must tell every issue apart";

  // The fingerprints are those of SARIF: a baseline in one matches the other.
  ASSERT_EQ(Echo("--format sarif records.log > report.sarif").status, 0);
  const Json sarif = Json::parse(cli_run::ReadAll(dir_ / "report.sarif"));
  const Json& results = sarif["runs"][0]["results"];
  ASSERT_EQ(results.size(), report.size());
  for (size_t i = 0; i < report.size(); ++i)
    EXPECT_EQ(report[i]["fingerprint"], results[i]["partialFingerprints"]["doviriva/v1"]) << i;

  // The tool's code names the check; a note is info.
  run = Cli("parse --tool Gcc --format codeclimate " + Quote(GxxLog()));
  ASSERT_EQ(run.status, 0) << run.err;
  const Json gxx = Json::parse(run.out);
  ASSERT_EQ(gxx.size(), 4u) << run.out;
  EXPECT_EQ(gxx[0]["check_name"], "Gcc/-Wunused-variable");
  EXPECT_EQ(gxx[0]["description"], "unused variable 'unused'");
  EXPECT_EQ(gxx[0]["severity"], "minor");
  EXPECT_EQ(gxx[1]["check_name"], "Gcc/note");
  EXPECT_EQ(gxx[1]["severity"], "info");
  EXPECT_EQ(gxx[3]["check_name"], "Gcc/error");
  EXPECT_EQ(gxx[3]["severity"], "major");

  // No message: an empty array, still a report.
  File("clean.log", "nothing here\n");
  run = Echo("--format codeclimate clean.log");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Json::parse(run.out), Json::array());
}

TEST_F(CliReportsTest, CodeClimateFingerprintsStayWhenLinesMove) {
  File("before.log", "a.c|10|1|1|warning: w\na.c|20|1|1|warning: w\nb.c|5|0|2|error: e\n");
  File("after.log", "a.c|14|1|1|warning: w\na.c|31|1|1|warning: w\nb.c|6|0|2|error: e\n");
  auto prints = [](const std::string& text) {
    std::vector<std::string> out;
    for (const Json& issue : Json::parse(text)) out.push_back(issue["fingerprint"]);
    return out;
  };
  const std::vector<std::string> before = prints(Echo("--format codeclimate before.log").out);
  EXPECT_EQ(prints(Echo("--format codeclimate after.log").out), before);
  ASSERT_EQ(before.size(), 3u);
  EXPECT_NE(before[0], before[1]);  // the same warning twice in a file, told apart
}

// The validator's verdict on each line: "" when valid, else what it said.
std::vector<std::string> ValidateLines(const cli_run::fs::path& dir, const std::vector<std::string>& lines) {
  std::vector<std::string> verdicts;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string name = "line" + std::to_string(i) + ".json";
    cli_run::WriteAll(dir / name, lines[i] + "\n");
    Outcome run = cli_run::Shell(dir, "rdformat-validator --strict --no-extra-fields --format json " + name);
    verdicts.push_back(run.status == 0 ? "" : run.out + run.err);
  }
  return verdicts;
}

TEST_F(CliReportsTest, RdjsonlLinesPassTheValidatorAndCarryEveryField) {
  if (!cli_run::HaveProgram("rdformat-validator")) GTEST_SKIP() << "rdformat-validator is not installed";
  File("records.log", RecordLog());
  Outcome run = Echo("--format rdjsonl records.log");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 6u) << run.out;
  for (const std::string& verdict : ValidateLines(dir_, lines)) EXPECT_EQ(verdict, "");
  // The validator does refuse what reviewdog would not read.
  Json wrong = Json::parse(lines[0]);
  wrong["severity"] = "warning";
  EXPECT_NE(ValidateLines(dir_, {wrong.dump()})[0], "");

  std::vector<Json> d;
  for (const std::string& line : lines) d.push_back(Json::parse(line));
  EXPECT_EQ(d[0], Json::parse(R"({"message": "unused variable 'x'",
      "location": {"path": "src/a.c", "range": {"start": {"line": 12, "column": 5}}},
      "severity": "WARNING", "source": {"name": "Echo"}, "original_output": "unused variable 'x'"})"));
  EXPECT_EQ(d[1]["severity"], "ERROR");
  EXPECT_EQ(d[1]["location"]["range"]["start"]["column"], 7);
  // A file without a line: the file, no range.
  EXPECT_EQ(d[2]["location"], Json::parse(R"({"path": "main.o"})"));
  // No file: the log, at the line the message was read from.
  EXPECT_EQ(d[3]["location"], Json::parse(R"({"path": "records.log", "range": {"start": {"line": 4}}})"));
  EXPECT_EQ(d[4]["message"], "(no message text)");
  EXPECT_FALSE(d[4].contains("original_output"));
  EXPECT_EQ(d[5]["location"]["path"], "caf\xef\xbf\xbd.c");

  // A real g++ log: the code, the text without it, notes as info; valid too.
  run = Cli("parse --tool Gcc --format rdjsonl " + Quote(GxxLog()));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> gxx = Lines(run.out);
  ASSERT_EQ(gxx.size(), 4u) << run.out;
  for (const std::string& verdict : ValidateLines(dir_, gxx)) EXPECT_EQ(verdict, "");
  const Json warning = Json::parse(gxx[0]), note = Json::parse(gxx[1]);
  EXPECT_EQ(warning["message"], "unused variable 'unused'");
  EXPECT_EQ(warning["code"], Json::parse(R"({"value": "-Wunused-variable"})"));
  EXPECT_EQ(warning["location"], Json::parse(R"({"path": "src/tmpl.cpp", "range": {"start": {"line": 7, "column": 9}}})"));
  EXPECT_EQ(note["severity"], "INFO");
  EXPECT_FALSE(note.contains("code"));
}

TEST_F(CliReportsTest, DetectJsonGivesTheRankingWithItsEvidence) {
  File("records.log", RecordLog());
  Outcome run = Cli("detect --format json " + Quote(GxxLog()) + " missing.log records.log");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "doviriva: cannot read the log missing.log: No such file or directory\n");
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 3u) << run.out;
  const Json gxx = Json::parse(lines[0]);
  EXPECT_EQ(gxx["log"], GxxLog());
  EXPECT_EQ(gxx["tool"], "Gcc");
  EXPECT_EQ(gxx["sample"], Json::parse(R"({"whole": true, "utf16": false, "lines": 11})"));
  ASSERT_GE(gxx["ranking"].size(), 2u);
  const Json& best = gxx["ranking"][0];
  EXPECT_EQ(best["rank"], 1);
  EXPECT_EQ(best["tool"], "Gcc");
  EXPECT_EQ(best["messages"], 4);
  EXPECT_EQ(best["located"], 4);
  // Best first, as the text ranking shows it.
  for (size_t i = 1; i < gxx["ranking"].size(); ++i)
    EXPECT_GE(gxx["ranking"][i - 1]["score"].get<double>(), gxx["ranking"][i]["score"].get<double>());
  Outcome text = Cli("detect " + Quote(GxxLog()));
  EXPECT_EQ(text.out.rfind(GxxLog() + ": Gcc\n", 0), 0u) << text.out;
  // A log that cannot be read, and one in which no parser finds a message.
  EXPECT_EQ(Json::parse(lines[1]),
            Json::parse(R"({"log": "missing.log", "problem": "cannot read the log missing.log: No such file or directory"})"));
  const Json none = Json::parse(lines[2]);
  EXPECT_TRUE(none["tool"].is_null());
  EXPECT_EQ(none["ranking"], Json::array());
}

TEST_F(CliReportsTest, SarifRecordsLogsThatCouldNotBeRead) {
  File("good.log", "a.c|1|0|2|e\n");
  Outcome run = Echo("--format sarif good.log missing.log > report.sarif");
  EXPECT_EQ(run.status, 2);
  const Json sarif = Json::parse(cli_run::ReadAll(dir_ / "report.sarif"));
  ASSERT_EQ(sarif["runs"].size(), 1u);
  const Json& invocations = sarif["runs"][0]["invocations"];
  ASSERT_EQ(invocations.size(), 1u);
  EXPECT_EQ(invocations[0]["executionSuccessful"], false);
  const Json& told = invocations[0]["toolExecutionNotifications"];
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0]["level"], "error");
  EXPECT_EQ(told[0]["message"]["text"], "cannot read the log missing.log: No such file or directory");
  EXPECT_EQ(told[0]["locations"][0]["physicalLocation"]["artifactLocation"]["uri"], "missing.log");
  EXPECT_EQ(sarif["runs"][0]["results"].size(), 1u);  // the readable log's message stays
  // Every log read: the invocation succeeded.
  run = Echo("--format sarif good.log");
  EXPECT_EQ(Json::parse(run.out)["runs"][0]["invocations"], Json::parse(R"([{"executionSuccessful": true}])"));
  // One log alone that cannot be read still makes its run.
  run = Echo("--format sarif missing.log");
  EXPECT_EQ(run.status, 2);
  const Json alone = Json::parse(run.out);
  ASSERT_EQ(alone["runs"].size(), 1u);
  EXPECT_EQ(alone["runs"][0]["invocations"][0]["executionSuccessful"], false);
  if (cli_run::HaveProgram("sarif-multitool")) {
    Outcome check = cli_run::Shell(dir_, "sarif-multitool validate report.sarif");
    EXPECT_EQ(check.status, 0) << check.out;
  }
}

}  // namespace

#endif  // DOVIRIVA_CLI
