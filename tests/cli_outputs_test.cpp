// Output formats of the command line, read back by their real consumers:
// SARIF by the SARIF Multitool's validator, checkstyle by an XML parser,
// JSON Lines by python3's json; file names in every --paths style with
// make's directories; --fail-on and the summary line; help, version and the
// man page.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <map>
#include <optional>
#include <regex>
#include <set>

#include "tests/cli_run.h"

#ifdef DOVIRIVA_CLI

namespace {

using cli_run::Lines;
using cli_run::Quote;
using cli_run::TerminalStderr;
using cli_run::Outcome;
using Json = nlohmann::json;
namespace fs = std::filesystem;

// What the SARIF Multitool said of a document.
struct SarifReports {
  Outcome sarif;   // its own rules, every level
  Outcome github;  // GitHub code scanning's rules
};

class CliOutputsTest : public cli_run::EchoSuite {
 protected:
  static std::string Proj() { return dir_.string() + "/proj"; }

  // Every kind of record the formats have to carry: located or not, a
  // warning or an error, names in make's directory, with '\\', spaces,
  // non-ASCII letters, a drive, ':' and ','; no text, text with markup
  // characters, LF and CR, bytes that are not UTF-8 and a control byte.
  static std::string RecordLog() {
    return "make: Entering directory '" + Proj() +
           "'\n"
           "src/a.c|12|5|2|undeclared 'x'\n"
           "src\\\\win.c|3|0|1|50% done: a,b\n"
           "~|7|0|2|no input files\n"
           "dir with space/\xc3\xbc.c|1|1|1|tab\\there <&> \"q\" 'a'\n"
           "C:\\\\tools\\\\x.h|9|2|2|drive\n"
           "/usr/include/stdio.h|4|0|1|~\n"
           "make: Leaving directory '" +
           Proj() +
           "'\n"
           "ab:c,d.c|2|0|2|line one\\nline two\\rend\n"
           "bad\\xff\\xfe.c|5|0|1|caf\\xe9 \\x01ctl\n";
  }

  // The SARIF Multitool's console reports on `file`, in its own mode (every
  // level) and with GitHub code scanning's rules; nullopt when it is not
  // installed.
  static std::optional<SarifReports> ValidateSarif(const std::string& file) {
    if (!cli_run::HaveProgram("sarif-multitool")) return std::nullopt;
    // The npm wrapper hands its arguments to a shell; call the program itself.
    Outcome where = cli_run::Shell(dir_,
                               "node -p \"require(require('path').dirname(require('fs').realpathSync("
                               "process.argv[1])))\" \"$(command -v sarif-multitool)\"");
    EXPECT_EQ(where.status, 0) << where.err;
    std::string program = Lines(where.out).empty() ? "" : Lines(where.out)[0];
    // The kind of rules is read only after the file.
    return SarifReports{
        cli_run::Shell(dir_, Quote(program) + " validate --level 'Error;Warning;Note' " + Quote(file)),
        cli_run::Shell(dir_, Quote(program) + " validate " + Quote(file) + " --rule-kind Gh")};
  }
};

// What a SARIF result must hold; uri "" = no location.
struct SarifResult {
  std::string rule;
  int rule_index;
  std::string level, text, uri;
  bool relative;  // a uriBaseId reference
  int line, column;  // 0 = absent from the region (no region without a line)
  std::string log;
  int output_line;
};

void CheckSarifResult(const Json& result, const SarifResult& want) {
  SCOPED_TRACE(want.text);
  EXPECT_EQ(result.at("ruleId"), want.rule);
  EXPECT_EQ(result.at("ruleIndex"), want.rule_index);
  EXPECT_EQ(result.at("level"), want.level);
  EXPECT_EQ(result.at("message").at("text"), want.text);
  EXPECT_EQ(result.at("properties").at("log"), want.log);
  EXPECT_EQ(result.at("properties").at("outputLine"), want.output_line);
  if (want.uri.empty()) {
    EXPECT_FALSE(result.contains("locations"));
    return;
  }
  ASSERT_EQ(result.at("locations").size(), 1u);
  const Json& physical = result.at("locations")[0].at("physicalLocation");
  const Json& artifact = physical.at("artifactLocation");
  EXPECT_EQ(artifact.at("uri"), want.uri);
  if (want.relative)
    EXPECT_EQ(artifact.at("uriBaseId"), "SRCROOT");
  else
    EXPECT_FALSE(artifact.contains("uriBaseId"));
  if (want.line == 0) {
    EXPECT_FALSE(physical.contains("region"));
    return;
  }
  EXPECT_EQ(physical.at("region").at("startLine"), want.line);
  if (want.column == 0)
    EXPECT_FALSE(physical.at("region").contains("startColumn"));
  else
    EXPECT_EQ(physical.at("region").at("startColumn"), want.column);
}

// The lines of a validator's report that name a problem.
std::vector<std::string> SarifProblems(const Outcome& report) {
  static const std::regex kProblem(R"(: (error|warning) [A-Z]+[0-9]+: )");
  std::vector<std::string> problems;
  for (const std::string& line : Lines(report.out))
    if (std::regex_search(line, kProblem)) problems.push_back(line);
  return problems;
}

// The validator passes the document in both modes (no error or warning), and
// it did analyse it: a document it cannot read (a level it does not know,
// say) gets no report at all, not even the notes every run gets in its own
// mode.
void ExpectValidSarif(const SarifReports& reports) {
  for (const Outcome* report : {&reports.sarif, &reports.github}) {
    EXPECT_EQ(report->status, 0) << report->err;
    EXPECT_EQ(SarifProblems(*report), std::vector<std::string>()) << report->out;
    EXPECT_NE(report->out.find("1 files scanned"), std::string::npos) << report->out;
  }
  int notes = 0;
  for (const std::string& line : Lines(reports.sarif.out))
    if (line.find(": note SARIF") != std::string::npos) ++notes;
  EXPECT_GT(notes, 0) << reports.sarif.out;
}

TEST_F(CliOutputsTest, SarifCarriesEveryRecordAndPassesTheValidator) {
  File("e.log", RecordLog());
  Outcome run = Echo("--format sarif e.log");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "doviriva: the Echo messages with a line but no file are about the source buffer: --source FILE names "
            "it (first at e.log line 4)\n");
  File("e.sarif", run.out);

  Json doc = Json::parse(run.out);  // throws on a broken document
  EXPECT_EQ(doc.at("version"), "2.1.0");
  EXPECT_EQ(doc.at("$schema"), "https://json.schemastore.org/sarif-2.1.0.json");
  ASSERT_EQ(doc.at("runs").size(), 1u);
  const Json& r = doc.at("runs")[0];
  const Json& driver = r.at("tool").at("driver");
  EXPECT_EQ(driver.at("name"), "doviriva");
  EXPECT_TRUE(std::regex_match(driver.at("version").get<std::string>(), std::regex(R"(\d+\.\d+\.\d+)")));
  EXPECT_EQ(driver.at("semanticVersion"), driver.at("version"));
  EXPECT_EQ(driver.at("informationUri").get<std::string>().rfind("https://", 0), 0u);
  // One rule per kind of message: without codes, one per level, in the
  // order they first appear, each with the texts code scanning shows.
  ASSERT_EQ(driver.at("rules").size(), 2u);
  const char* rule_ids[] = {"Echo/error", "Echo/warning"};
  for (size_t i = 0; i < 2; ++i) {
    const Json& rule = driver.at("rules")[i];
    EXPECT_EQ(rule.at("id"), rule_ids[i]);
    for (const char* text : {"shortDescription", "fullDescription", "help"})
      EXPECT_FALSE(rule.at(text).at("text").get<std::string>().empty()) << text;
  }
  EXPECT_EQ(r.at("automationDetails").at("id"), "doviriva/Echo/");
  EXPECT_EQ(r.at("originalUriBaseIds").at("SRCROOT").at("uri"), "file://" + dir_.string() + "/");
  EXPECT_EQ(r.at("properties").at("logs"), Json::array({"e.log"}));

  const SarifResult want[] = {
      {"Echo/error", 0, "error", "undeclared 'x'", "proj/src/a.c", true, 12, 5, "e.log", 2},
      {"Echo/warning", 1, "warning", "50% done: a,b", "proj/src/win.c", true, 3, 0, "e.log", 3},
      // No file: located in the log, at the line it was read from.
      {"Echo/error", 0, "error", "no input files", "e.log", true, 4, 0, "e.log", 4},
      {"Echo/warning", 1, "warning", "tab\there <&> \"q\" 'a'", "proj/dir%20with%20space/%C3%BC.c", true, 1, 1,
       "e.log", 5},
      {"Echo/error", 0, "error", "drive", "file:///C:/tools/x.h", false, 9, 2, "e.log", 6},
      {"Echo/warning", 1, "warning", "(no message text)", "file:///usr/include/stdio.h", false, 4, 0, "e.log", 7},
      {"Echo/error", 0, "error", "line one\nline two\rend", "ab%3Ac%2Cd.c", true, 2, 0, "e.log", 9},
      {"Echo/warning", 1, "warning", "caf\xef\xbf\xbd \x01" "ctl", "bad%EF%BF%BD%EF%BF%BD.c", true, 5, 0, "e.log", 10},
  };
  const Json& results = r.at("results");
  ASSERT_EQ(results.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) CheckSarifResult(results[i], want[i]);
  // The line the tool named for the file-less message stays on record.
  EXPECT_EQ(results[2].at("properties").at("line"), 7);
  std::set<std::string> prints;
  for (const Json& result : results) {
    EXPECT_FALSE(result.contains("relatedLocations"));  // no notes here
    prints.insert(result.at("partialFingerprints").at("doviriva/v1").get<std::string>());
  }
  EXPECT_EQ(prints.size(), results.size());

  std::optional<SarifReports> report = ValidateSarif("e.sarif");
  if (!report) GTEST_SKIP() << "the SARIF Multitool is not installed (scripts/setup.sh installs it)";
  ExpectValidSarif(*report);
}

// Code scanning follows an alert from run to run by its fingerprint: lines
// that move (a line added above) keep it; another text, kind or file does
// not; the same message twice in a file is told apart by its count.
TEST_F(CliOutputsTest, SarifFingerprintsStayWhenLinesMove) {
  File("before.log", "src/a.c|10|2|1|unused x\nsrc/a.c|20|0|2|bad y\nsrc/a.c|30|0|2|bad y\nsrc/b.c|20|0|2|bad y\n");
  File("after.log",
       "src/a.c|11|2|1|unused x\nsrc/a.c|5|0|1|new one\nsrc/a.c|21|0|2|bad y\nsrc/a.c|31|0|2|bad y\n"
       "src/b.c|22|0|2|bad y\nsrc/a.c|40|0|1|bad y\n");
  auto prints = [](const std::string& log) {
    Outcome run = Echo("--format sarif " + log);
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> out;
    const Json doc = Json::parse(run.out);
    for (const Json& result : doc.at("runs")[0].at("results"))
      out.push_back(result.at("partialFingerprints").at("doviriva/v1"));
    return out;
  };
  std::vector<std::string> before = prints("before.log"), after = prints("after.log");
  ASSERT_EQ(before.size(), 4u);
  ASSERT_EQ(after.size(), 6u);
  for (const std::string& print : after)
    EXPECT_TRUE(std::regex_match(print, std::regex("[0-9a-f]{16}:[12]"))) << print;
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[2], before[1]);
  EXPECT_EQ(after[3], before[2]);
  EXPECT_EQ(after[4], before[3]);
  // The two "bad y" errors in a.c: one hash, counted 1 and 2.
  EXPECT_EQ(before[1].substr(0, 16), before[2].substr(0, 16));
  EXPECT_EQ(before[1].substr(16), ":1");
  EXPECT_EQ(before[2].substr(16), ":2");
  // Another file, another text, another kind (a warning now).
  EXPECT_NE(before[3].substr(0, 16), before[1].substr(0, 16));
  EXPECT_NE(after[1].substr(0, 16), after[0].substr(0, 16));
  EXPECT_NE(after[5].substr(0, 16), after[2].substr(0, 16));
}

// The validator's GitHub rules do read our document: without its locations
// it is rejected, as code scanning rejects it.
TEST_F(CliOutputsTest, SarifValidatorGithubRulesWantLocations) {
  File("e.log", RecordLog());
  Outcome run = Echo("--format sarif e.log");
  ASSERT_EQ(run.status, 0) << run.err;
  Json doc = Json::parse(run.out);
  for (Json& result : doc.at("runs")[0].at("results")) result.erase("locations");
  File("nowhere.sarif", doc.dump(2));
  std::optional<SarifReports> report = ValidateSarif("nowhere.sarif");
  if (!report) GTEST_SKIP() << "the SARIF Multitool is not installed (scripts/setup.sh installs it)";
  std::vector<std::string> problems = SarifProblems(report->github);
  ASSERT_FALSE(problems.empty()) << report->github.out;
  for (const std::string& line : problems) EXPECT_NE(line.find("'locations'"), std::string::npos) << line;
}

TEST_F(CliOutputsTest, SarifOfLogsWithoutMessagesIsAValidLog) {
  File("quiet.log", "nothing to see\n");
  Outcome run = Echo("--format sarif quiet.log");
  ASSERT_EQ(run.status, 0) << run.err;
  File("quiet.sarif", run.out);
  Json doc = Json::parse(run.out);
  ASSERT_EQ(doc.at("runs").size(), 1u);  // the tool was parsed
  EXPECT_EQ(doc.at("runs")[0].at("results"), Json::array());
  std::optional<SarifReports> report = ValidateSarif("quiet.sarif");
  if (!report) GTEST_SKIP() << "the SARIF Multitool is not installed (scripts/setup.sh installs it)";
  ExpectValidSarif(*report);
}

// A real gcc log through the real parser: the shipped sample.
TEST_F(CliOutputsTest, SarifOfTheShippedGccLogPassesTheValidator) {
  Outcome run = Cli("parse --tool Gcc --format sarif '" DOVIRIVA_SOURCE_DIR "/samples/gcc-build.log'");
  ASSERT_EQ(run.status, 0) << run.err;
  File("gcc.sarif", run.out);
  Json doc = Json::parse(run.out);
  const Json& results = doc.at("runs")[0].at("results");
  ASSERT_EQ(results.size(), 8u);
  EXPECT_EQ(results[0].at("ruleId"), "Gcc/error");
  EXPECT_EQ(results[0].at("locations")[0].at("physicalLocation").at("artifactLocation").at("uri"), "src/parse.c");
  EXPECT_EQ(results[0].at("locations")[0].at("physicalLocation").at("region"),
            Json::parse(R"({"startLine": 8, "startColumn": 21})"));
  EXPECT_EQ(results[1].at("level"), "warning");
  std::optional<SarifReports> report = ValidateSarif("gcc.sarif");
  if (!report) GTEST_SKIP() << "the SARIF Multitool is not installed (scripts/setup.sh installs it)";
  ExpectValidSarif(*report);
}

// The real gcc, g++ and clang logs (tests/data/real/gcc, made by its make.sh)
// in one document that both validator modes pass: every result located, one
// rule per kind of message, codes as the compiler printed them, notes as
// notes and related to the message they explain.
TEST_F(CliOutputsTest, SarifOfTheRealCompilerLogsPassesTheValidator) {
  const std::string real = DOVIRIVA_SOURCE_DIR "/tests/data/real/gcc/";
  Outcome run = Cli("parse --tool Gcc --format sarif '" + real + "'*.log");
  ASSERT_EQ(run.status, 0) << run.err;
  File("real.sarif", run.out);
  Json doc = Json::parse(run.out);
  ASSERT_EQ(doc.at("runs").size(), 1u);
  const Json& r = doc.at("runs")[0];
  const Json& rules = r.at("tool").at("driver").at("rules");
  std::set<std::string> rule_ids;
  for (const Json& rule : rules) EXPECT_TRUE(rule_ids.insert(rule.at("id")).second) << rule.at("id");
  std::map<std::string, Json> by_text;  // text -> result
  for (const Json& result : r.at("results")) {
    SCOPED_TRACE(result.dump());
    EXPECT_EQ(rules.at(result.at("ruleIndex").get<size_t>()).at("id"), result.at("ruleId"));
    EXPECT_EQ(result.at("locations").size(), 1u);
    EXPECT_TRUE(std::set<std::string>({"error", "warning", "note"}).count(result.at("level"))) << result.at("level");
    by_text[result.at("message").at("text")] = result;
  }
  EXPECT_TRUE(rule_ids.count("Gcc/-Wunused-variable"));
  EXPECT_TRUE(rule_ids.count("Gcc/-Werror=format="));
  EXPECT_TRUE(rule_ids.count("Gcc/note"));

  // clang: the note at another place is the error's related location.
  const Json& error = by_text.at("cannot assign to variable 'limit' with const-qualified type 'const int'");
  EXPECT_EQ(error.at("level"), "error");
  ASSERT_EQ(error.at("relatedLocations").size(), 1u);
  EXPECT_EQ(error.at("relatedLocations")[0].at("message").at("text"), "variable 'limit' declared const here");
  EXPECT_EQ(error.at("relatedLocations")[0].at("physicalLocation").at("region"),
            Json::parse(R"({"startLine": 7, "startColumn": 15})"));
  EXPECT_EQ(by_text.at("variable 'limit' declared const here").at("level"), "note");
  // A note at the warning's own place is not a related location.
  EXPECT_FALSE(by_text.at("indirection of non-volatile null pointer will be deleted, not trap")
                   .contains("relatedLocations"));
  // g++: the instantiation notes belong to the error after them, not to the
  // warning before.
  EXPECT_FALSE(by_text.at("unused variable 'unused'").contains("relatedLocations"));
  EXPECT_EQ(by_text.at("required from here").at("level"), "note");

  // clang's link: the file without a line is located at the log line, the
  // file related to it (the status line after it is no message); a message
  // without a file, gcc's, at its log line too.
  Outcome link_run =
      Cli("parse --tool Gcc --format sarif '" + real + "clang-link.log' '" + real + "gcc-noinput.log'");
  ASSERT_EQ(link_run.status, 0) << link_run.err;
  const Json link = Json::parse(link_run.out).at("runs")[0].at("results");
  ASSERT_EQ(link.size(), 2u);
  const Json log = {{"uri", "file://" + real + "clang-link.log"}};
  EXPECT_EQ(link[0].at("message").at("text"), "undefined reference to `foo'");
  EXPECT_EQ(link[0].at("locations")[0].at("physicalLocation"),
            Json({{"artifactLocation", log}, {"region", {{"startLine", 3}}}}));
  ASSERT_EQ(link[0].at("relatedLocations").size(), 1u);
  EXPECT_EQ(link[0].at("relatedLocations")[0].at("physicalLocation"),
            Json::parse(R"({"artifactLocation": {"uri": "main.c", "uriBaseId": "SRCROOT"}})"));
  EXPECT_EQ(link[1].at("message").at("text"), "no input files");
  EXPECT_EQ(link[1].at("locations")[0].at("physicalLocation"),
            Json({{"artifactLocation", {{"uri", "file://" + real + "gcc-noinput.log"}}}, {"region", {{"startLine", 2}}}}));

  std::optional<SarifReports> report = ValidateSarif("real.sarif");
  if (!report) GTEST_SKIP() << "the SARIF Multitool is not installed (scripts/setup.sh installs it)";
  ExpectValidSarif(*report);
}

// Files below the starting directory are named relative to it in SARIF and
// checkstyle unless --paths says otherwise; the line formats keep the name
// as the tool wrote it.
TEST_F(CliOutputsTest, SarifAndCheckstyleNameFilesRelativeByDefault) {
  File("abs.log", dir_.string() + "/src/abs.c|4|0|2|m\n");
  auto sarif_uri = [](const std::string& options) {
    Outcome run = Echo("--format sarif " + options + " abs.log");
    EXPECT_EQ(run.status, 0) << run.err;
    return Json::parse(run.out).at("runs")[0].at("results")[0].at("locations")[0].at("physicalLocation").at(
        "artifactLocation");
  };
  EXPECT_EQ(sarif_uri(""), Json::parse(R"({"uri": "src/abs.c", "uriBaseId": "SRCROOT"})"));
  const Json absolute = {{"uri", "file://" + dir_.string() + "/src/abs.c"}};
  EXPECT_EQ(sarif_uri("--paths native"), absolute);
  EXPECT_NE(Echo("--format checkstyle abs.log").out.find("<file name=\"src/abs.c\">"), std::string::npos);
  EXPECT_EQ(Echo("abs.log").out, dir_.string() + "/src/abs.c:4: error: m\n");
}

// The logs of one invocation share one document; the logs of one tool one
// run, in the order of the logs.
TEST_F(CliOutputsTest, ManyLogsMakeOneSarifRunAndOneCheckstyleDocument) {
  File("one.log", "src/a.c|1|0|2|first\nsrc/b.c|2|0|1|second\n");
  File("two.log", "src/a.c|3|0|1|third\n");
  Outcome sarif = Echo("--format sarif one.log two.log");
  ASSERT_EQ(sarif.status, 0) << sarif.err;
  Json doc = Json::parse(sarif.out);
  ASSERT_EQ(doc.at("runs").size(), 1u);
  EXPECT_EQ(doc.at("runs")[0].at("properties").at("logs"), Json::array({"one.log", "two.log"}));
  const Json& results = doc.at("runs")[0].at("results");
  ASSERT_EQ(results.size(), 3u);
  const char* texts[] = {"first", "second", "third"};
  const char* logs[] = {"one.log", "one.log", "two.log"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(results[i].at("message").at("text"), texts[i]);
    EXPECT_EQ(results[i].at("properties").at("log"), logs[i]);
  }

  Outcome xml = Echo("--format checkstyle one.log two.log");
  ASSERT_EQ(xml.status, 0) << xml.err;
  EXPECT_EQ(xml.out,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<checkstyle version=\"4.3\">\n"
            "  <file name=\"src/a.c\">\n"
            "    <error line=\"1\" severity=\"error\" message=\"first\" source=\"doviriva.Echo\"/>\n"
            "    <error line=\"3\" severity=\"warning\" message=\"third\" source=\"doviriva.Echo\"/>\n"
            "  </file>\n"
            "  <file name=\"src/b.c\">\n"
            "    <error line=\"2\" severity=\"warning\" message=\"second\" source=\"doviriva.Echo\"/>\n"
            "  </file>\n"
            "</checkstyle>\n");
}

// --tool auto: each log walks with its own tool, and the SARIF log gets one
// run per tool, in the order the tools first appear.
TEST_F(CliOutputsTest, AutoToolMakesOneSarifRunPerTool) {
  File("watcom.log", "foo.c(7): Warning! W201: unreachable code\nfoo.c(9) : Error! E1009: bad: thing\n");
  File("gcc.log", "src/x.c:3:4: error: late\n");
  Outcome run = Cli("parse --tool auto --format sarif '" DOVIRIVA_SOURCE_DIR
                    "/samples/gcc-build.log' watcom.log gcc.log");
  ASSERT_EQ(run.status, 0) << run.err;
  File("auto.sarif", run.out);
  Json doc = Json::parse(run.out);
  const Json& runs = doc.at("runs");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].at("automationDetails").at("id"), "doviriva/Gcc/");
  EXPECT_EQ(runs[0].at("properties").at("logs"),
            Json::array({DOVIRIVA_SOURCE_DIR "/samples/gcc-build.log", "gcc.log"}));
  ASSERT_EQ(runs[0].at("results").size(), 9u);
  EXPECT_EQ(runs[0].at("results")[8].at("message").at("text"), "late");
  EXPECT_EQ(runs[1].at("automationDetails").at("id"), "doviriva/Watcom/");
  // One rule per code, each result pointing at its own.
  const Json& rules = runs[1].at("tool").at("driver").at("rules");
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0].at("id"), "Watcom/W201");
  EXPECT_EQ(rules[1].at("id"), "Watcom/E1009");
  ASSERT_EQ(runs[1].at("results").size(), 2u);
  EXPECT_EQ(runs[1].at("results")[0].at("ruleId"), "Watcom/W201");
  EXPECT_EQ(runs[1].at("results")[0].at("ruleIndex"), 0);
  EXPECT_EQ(runs[1].at("results")[1].at("ruleId"), "Watcom/E1009");
  EXPECT_EQ(runs[1].at("results")[1].at("ruleIndex"), 1);
  std::optional<SarifReports> report = ValidateSarif("auto.sarif");
  if (!report) GTEST_SKIP() << "the SARIF Multitool is not installed (scripts/setup.sh installs it)";
  ExpectValidSarif(*report);
}

// Each log has its own make directories, also when the logs walk in worker
// processes.
TEST_F(CliOutputsTest, MakeDirectoriesOfManyLogs) {
  File("m1.log", "make: Entering directory '" + dir_.string() + "/one'\na.c|1|0|2|m\n");
  File("m2.log", "b.c|2|0|2|m\nmake: Entering directory '" + dir_.string() + "/two/sub'\nc.c|3|0|2|m\n");
  for (const char* jobs : {"--jobs 1", "--jobs 2"}) {
    Outcome run = Echo(std::string(jobs) + " m1.log m2.log m1.log");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "one/a.c:1: error: m\nb.c:2: error: m\ntwo/sub/c.c:3: error: m\none/a.c:1: error: m\n")
        << jobs;
  }
}

// The real clang log in the line formats: each level and code as clang
// printed it, a note as a notice and as checkstyle's info, the code as
// checkstyle's source.
TEST_F(CliOutputsTest, RealClangLogInTheLineFormats) {
  const std::string log = "'" DOVIRIVA_SOURCE_DIR "/tests/data/real/gcc/clang-c.log'";
  struct Case {
    std::string format, out;
  } cases[] = {
      {"gnu",
       "src/defs.h:1:35: error: expected ';' after return statement\n"
       "src/parse.c:8:26: error: cannot assign to variable 'limit' with const-qualified type 'const int'\n"
       "src/parse.c:7:15: note: variable 'limit' declared const here\n"
       "src/parse.c:9:20: warning: format specifies type 'int' but the argument has type 'const char *' "
       "[-Wformat]\n"
       "src/parse.c:8:5: warning: indirection of non-volatile null pointer will be deleted, not trap "
       "[-Wnull-dereference]\n"
       "src/parse.c:8:5: note: consider using __builtin_trap() or qualifying pointer with 'volatile'\n"},
      {"github",
       "::error file=src/defs.h,line=1,col=35::expected ';' after return statement\n"
       "::error file=src/parse.c,line=8,col=26::cannot assign to variable 'limit' with const-qualified type "
       "'const int'\n"
       "::warning file=src/parse.c,line=9,col=20::format specifies type 'int' but the argument has type "
       "'const char *' [-Wformat]\n"
       "::warning file=src/parse.c,line=8,col=5::indirection of non-volatile null pointer will be deleted, not "
       "trap [-Wnull-dereference]\n"
       "::notice file=src/parse.c,line=7,col=15::variable 'limit' declared const here\n"
       "::notice file=src/parse.c,line=8,col=5::consider using __builtin_trap() or qualifying pointer with "
       "'volatile'\n"},
      {"checkstyle",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<checkstyle version=\"4.3\">\n"
       "  <file name=\"src/defs.h\">\n"
       "    <error line=\"1\" column=\"35\" severity=\"error\" message=\"expected &apos;;&apos; after return "
       "statement\" source=\"doviriva.Gcc\"/>\n"
       "  </file>\n"
       "  <file name=\"src/parse.c\">\n"
       "    <error line=\"8\" column=\"26\" severity=\"error\" message=\"cannot assign to variable "
       "&apos;limit&apos; with const-qualified type &apos;const int&apos;\" source=\"doviriva.Gcc\"/>\n"
       "    <error line=\"7\" column=\"15\" severity=\"info\" message=\"variable &apos;limit&apos; declared const "
       "here\" source=\"doviriva.Gcc\"/>\n"
       "    <error line=\"9\" column=\"20\" severity=\"warning\" message=\"format specifies type &apos;int&apos; "
       "but the argument has type &apos;const char *&apos;\" source=\"doviriva.Gcc.-Wformat\"/>\n"
       "    <error line=\"8\" column=\"5\" severity=\"warning\" message=\"indirection of non-volatile null pointer "
       "will be deleted, not trap\" source=\"doviriva.Gcc.-Wnull-dereference\"/>\n"
       "    <error line=\"8\" column=\"5\" severity=\"info\" message=\"consider using __builtin_trap() or "
       "qualifying pointer with &apos;volatile&apos;\" source=\"doviriva.Gcc\"/>\n"
       "  </file>\n"
       "</checkstyle>\n"},
  };
  for (const Case& c : cases) {
    Outcome run = Cli("parse --tool Gcc --format " + c.format + " " + log);
    EXPECT_EQ(run.status, 0) << c.format << ": " << run.err;
    EXPECT_EQ(run.out, c.out) << c.format;
  }
  // A code the text does not end with follows it in brackets.
  File("watcom.log", "foo.c(7): Warning! W201: unreachable code\n");
  EXPECT_EQ(Cli("parse --tool Watcom watcom.log").out, "foo.c:7: warning: unreachable code [W201]\n");
}

TEST_F(CliOutputsTest, GithubWorkflowCommandsEscapePropertiesAndData) {
  File("e.log", RecordLog());
  Outcome run = Echo("--format github e.log");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "::error file=proj/src/a.c,line=12,col=5::undeclared 'x'\n"
            "::error::no input files\n"
            "::error file=C%3A/tools/x.h,line=9,col=2::drive\n"
            "::error file=ab%3Ac%2Cd.c,line=2::line one%0Aline two%0Dend\n"
            "::warning file=proj/src/win.c,line=3::50%25 done: a,b\n"
            "::warning file=proj/dir with space/\xc3\xbc.c,line=1,col=1::tab\there <&> \"q\" 'a'\n"
            "::warning file=/usr/include/stdio.h,line=4::\n"
            "::warning file=bad\xef\xbf\xbd\xef\xbf\xbd.c,line=5::caf\xef\xbf\xbd \\x01ctl\n");
}

// The checkstyle document as python3's XML parser reads it: per file its
// name and the attributes of each error, as JSON.
const char kReadCheckstyle[] = R"py(
import json, sys, xml.dom.minidom
doc = xml.dom.minidom.parse(sys.argv[1])
root = doc.documentElement
out = {"root": root.tagName, "version": root.getAttribute("version"), "files": []}
for f in root.getElementsByTagName("file"):
    errors = [dict(e.attributes.items()) for e in f.getElementsByTagName("error")]
    out["files"].append({"name": f.getAttribute("name"), "errors": errors})
print(json.dumps(out))
)py";

TEST_F(CliOutputsTest, CheckstyleIsWellFormedAndKeepsEveryRecord) {
  File("e.log", RecordLog());
  Outcome run = Echo("--format checkstyle e.log");
  ASSERT_EQ(run.status, 0) << run.err;
  File("e.xml", run.out);
  Outcome lint = cli_run::Shell(dir_, "xmllint --noout e.xml");
  EXPECT_EQ(lint.status, 0) << lint.err;
  File("read.py", kReadCheckstyle);
  Outcome read = cli_run::Shell(dir_, "python3 read.py e.xml");
  ASSERT_EQ(read.status, 0) << read.err;
  Json got = Json::parse(read.out);
  EXPECT_EQ(got.at("root"), "checkstyle");
  EXPECT_EQ(got.at("version"), "4.3");
  auto error = [](std::vector<std::pair<std::string, std::string>> attributes) {
    Json e = Json::object();
    for (auto& [k, v] : attributes) e[k] = v;
    return e;
  };
  const Json want = Json::array({
      {{"name", "proj/src/a.c"},
       {"errors", {error({{"line", "12"}, {"column", "5"}, {"severity", "error"}, {"message", "undeclared 'x'"},
                          {"source", "doviriva.Echo"}})}}},
      {{"name", "proj/src/win.c"},
       {"errors", {error({{"line", "3"}, {"severity", "warning"}, {"message", "50% done: a,b"},
                          {"source", "doviriva.Echo"}})}}},
      // No file: filed under the log, at the message's line there.
      {{"name", "e.log"},
       {"errors", {error({{"line", "4"}, {"severity", "error"}, {"message", "no input files"},
                          {"source", "doviriva.Echo"}})}}},
      {{"name", "proj/dir with space/\xc3\xbc.c"},
       {"errors", {error({{"line", "1"}, {"column", "1"}, {"severity", "warning"},
                          {"message", "tab\there <&> \"q\" 'a'"}, {"source", "doviriva.Echo"}})}}},
      {{"name", "C:/tools/x.h"},
       {"errors", {error({{"line", "9"}, {"column", "2"}, {"severity", "error"}, {"message", "drive"},
                          {"source", "doviriva.Echo"}})}}},
      {{"name", "/usr/include/stdio.h"},
       {"errors",
        {error({{"line", "4"}, {"severity", "warning"}, {"message", ""}, {"source", "doviriva.Echo"}})}}},
      {{"name", "ab:c,d.c"},
       {"errors", {error({{"line", "2"}, {"severity", "error"}, {"message", "line one\nline two\rend"},
                          {"source", "doviriva.Echo"}})}}},
      // Bytes that are not UTF-8 and the control byte: U+FFFD.
      {{"name", "bad\xef\xbf\xbd\xef\xbf\xbd.c"},
       {"errors", {error({{"line", "5"}, {"severity", "warning"}, {"message", "caf\xef\xbf\xbd \xef\xbf\xbd" "ctl"},
                          {"source", "doviriva.Echo"}})}}},
  });
  EXPECT_EQ(got.at("files"), want) << got.at("files").dump(1);
}

TEST_F(CliOutputsTest, JsonKeepsTheRecordAndAddsTheResolvedName) {
  File("e.log", RecordLog());
  File("read.py", "import json, sys\nfor line in open(sys.argv[1], encoding='utf-8'):\n"
                  "    o = json.loads(line)\n    print(json.dumps([o['file'], o.get('resolved_file')]))\n");
  struct Case {
    std::string paths;
    std::vector<std::string> want;  // [file, resolved_file] per message, as JSON
  } cases[] = {
      {"",  // native
       {R"(["src/a.c", "proj/src/a.c"])", R"(["src\\win.c", "proj/src/win.c"])", R"([null, null])",
        "[\"dir with space/\\u00fc.c\", \"proj/dir with space/\\u00fc.c\"]", R"(["C:\\tools\\x.h", "C:/tools/x.h"])",
        R"(["/usr/include/stdio.h", null])", R"(["ab:c,d.c", null])", "[\"bad\\ufffd\\ufffd.c\", null]"}},
      {"--paths absolute",
       {"[\"src/a.c\", \"" + Proj() + "/src/a.c\"]", "[\"src\\\\win.c\", \"" + Proj() + "/src/win.c\"]",
        R"([null, null])",
        "[\"dir with space/\\u00fc.c\", \"" + Proj() + "/dir with space/\\u00fc.c\"]",
        R"(["C:\\tools\\x.h", "C:/tools/x.h"])", R"(["/usr/include/stdio.h", null])",
        "[\"ab:c,d.c\", \"" + dir_.string() + "/ab:c,d.c\"]",
        "[\"bad\\ufffd\\ufffd.c\", \"" + dir_.string() + "/bad\\ufffd\\ufffd.c\"]"}},
      {"--paths as-is",
       {R"(["src/a.c", null])", R"(["src\\win.c", null])", R"([null, null])", "[\"dir with space/\\u00fc.c\", null]",
        R"(["C:\\tools\\x.h", null])", R"(["/usr/include/stdio.h", null])", R"(["ab:c,d.c", null])",
        "[\"bad\\ufffd\\ufffd.c\", null]"}},
  };
  for (const Case& c : cases) {
    Outcome run = Echo("--format json " + c.paths + " e.log");
    ASSERT_EQ(run.status, 0) << run.err;
    File("e.jsonl", run.out);
    Outcome read = cli_run::Shell(dir_, "python3 read.py e.jsonl");
    ASSERT_EQ(read.status, 0) << c.paths << ": " << read.err;
    EXPECT_EQ(Lines(read.out), c.want) << c.paths;
  }
}

// File names in every style, with make's directory stack: nested
// directories, a directory outside the starting one, names that climb out
// with "..", absolute names below and outside the starting directory.
TEST_F(CliOutputsTest, PathStylesResolveAgainstMakeDirectories) {
  const std::string d = dir_.string();
  File("paths.log", "make: Entering directory '" + d + "/proj'\n" +            // 1
                        "a.c|1|0|2|m\n" +                                       // 2
                        "make[1]: Entering directory `" + d + "/proj/lib'\n" +  // 3
                        "sub\\\\b.c|2|0|2|m\n" +                                // 4
                        "../inc/c.h|3|0|2|m\n" +                                // 5
                        "make[1]: Leaving directory '" + d + "/proj/lib'\n" +   // 6
                        "./d.c|4|0|2|m\n" +                                     // 7
                        d + "/top/e.c|5|0|2|m\n" +                              // 8
                        "make: Leaving directory '" + d + "/proj'\n" +          // 9
                        "f.c|6|0|2|m\n" +                                       // 10
                        "make: Entering directory '/elsewhere/build'\n" +       // 11
                        "g.c|7|0|2|m\n" +                                       // 12
                        "/usr/include/h.h|8|0|2|m\n");                          // 13
  struct Case {
    std::string style;
    std::vector<std::string> files;
  } cases[] = {
      {"as-is", {"a.c", "sub\\b.c", "../inc/c.h", "./d.c", d + "/top/e.c", "f.c", "g.c", "/usr/include/h.h"}},
      {"native",
       {"proj/a.c", "proj/lib/sub/b.c", "proj/inc/c.h", "proj/d.c", d + "/top/e.c", "f.c", "/elsewhere/build/g.c",
        "/usr/include/h.h"}},
      {"relative",
       {"proj/a.c", "proj/lib/sub/b.c", "proj/inc/c.h", "proj/d.c", "top/e.c", "f.c", "/elsewhere/build/g.c",
        "/usr/include/h.h"}},
      {"absolute",
       {d + "/proj/a.c", d + "/proj/lib/sub/b.c", d + "/proj/inc/c.h", d + "/proj/d.c", d + "/top/e.c",
        d + "/f.c", "/elsewhere/build/g.c", "/usr/include/h.h"}},
  };
  for (const Case& c : cases) {
    Outcome run = Echo("--paths " + c.style + " paths.log");
    ASSERT_EQ(run.status, 0) << c.style << ": " << run.err;
    std::vector<std::string> files;
    for (const std::string& line : Lines(run.out)) files.push_back(line.substr(0, line.find(": error")));
    for (std::string& f : files) f = f.substr(0, f.rfind(':'));  // the line number
    EXPECT_EQ(files, c.files) << c.style;
  }
  // native is the default.
  EXPECT_EQ(Echo("paths.log").out, Echo("--paths native paths.log").out);
}

// Without make's lines, relative names are relative to --exec-dir, the
// directory the build ran in.
TEST_F(CliOutputsTest, ExecDirIsTheBaseWithoutMakeDirectories) {
  File("plain.log", "a.c|1|0|2|m\n");
  std::filesystem::create_directories(dir_ / "build");
  struct Case {
    std::string options, line;
  } cases[] = {
      {"", "a.c:1: error: m"},
      {"--exec-dir " + dir_.string() + "/build", "build/a.c:1: error: m"},
      {"--exec-dir " + dir_.string() + "/build --paths absolute", dir_.string() + "/build/a.c:1: error: m"},
      {"--exec-dir /usr", "/usr/a.c:1: error: m"},
      {"--exec-dir /usr --paths as-is", "a.c:1: error: m"},
  };
  for (const Case& c : cases) {
    Outcome run = Echo(c.options + " plain.log");
    EXPECT_EQ(run.status, 0) << c.options << ": " << run.err;
    EXPECT_EQ(run.out, c.line + "\n") << c.options;
  }
}

class CliFailOn : public CliOutputsTest, public ::testing::WithParamInterface<cli_run::Case> {
 protected:
  void SetUp() override {
    CliOutputsTest::SetUp();
    File("warnings.log", "a.c|1|0|1|w\n");
    File("errors.log", "a.c|1|0|1|w\na.c|2|0|2|e\n");
    File("clean.log", "nothing here\n");
  }
};

TEST_P(CliFailOn, SetsTheExitStatus) { cli_run::ExpectOutcome(Echo(GetParam().args), GetParam()); }

const cli_run::Case kFailOn[] = {
    {"default_never", "warnings.log", 0},
    {"never", "--fail-on never errors.log", 0},
    {"warning_on_warnings", "--fail-on warning warnings.log", 1},
    {"error_on_warnings", "--fail-on error warnings.log", 0},
    {"error_on_errors", "--fail-on error errors.log", 1},
    {"warning_on_errors", "--fail-on warning errors.log", 1},
    {"warning_on_clean", "--fail-on warning clean.log", 0},
    {"error_in_one_of_two", "--fail-on error clean.log errors.log", 1},
    // An input error outranks what was found.
    {"input_error_outranks", "--fail-on error errors.log missing.log", 2},
    cli_run::Refused("unknown_level", "--fail-on sometimes warnings.log",
                     "--fail-on: sometimes not in {never,warning,error} (see doviriva --help)"),
};

TABLE_TESTS(CliFormats, CliFailOn, kFailOn);

// Levels count, not results: a note never fails a build.
class CliFailOnNotes : public CliOutputsTest, public ::testing::WithParamInterface<cli_run::Case> {
 protected:
  void SetUp() override {
    CliOutputsTest::SetUp();
    File("warning_and_note.log", "a.c:3:5: warning: unused x [-Wunused-variable]\na.c:1:1: note: declared here\n");
    File("note.log", "a.c:1:1: note: only a note\n");
  }
};

TEST_P(CliFailOnNotes, SetsTheExitStatus) {
  cli_run::ExpectOutcome(Cli("parse --tool Gcc " + GetParam().args), GetParam());
}

const cli_run::Case kFailOnNotes[] = {
    {"error_passes_a_warning_and_its_note", "--fail-on error warning_and_note.log", 0},
    {"warning_fails_on_the_warning", "--fail-on warning warning_and_note.log", 1},
    {"warning_passes_a_note", "--fail-on warning note.log", 0},
};

TABLE_TESTS(CliFormats, CliFailOnNotes, kFailOnNotes);

// run: --fail-on can fail a build that succeeded; a failed build keeps its
// own status.
class CliFailOnWithRun : public CliOutputsTest, public ::testing::WithParamInterface<cli_run::Case> {};

TEST_P(CliFailOnWithRun, SetsTheExitStatus) {
  cli_run::ExpectOutcome(Cli("run --library ./echo.so --tool Echo " + GetParam().args), GetParam());
}

const cli_run::Case kFailOnWithRun[] = {
    {"warning_fails_a_good_build", "--fail-on warning -- printf 'a.c|1|0|1|w\\n'", 1},
    {"error_passes_warnings", "--fail-on error -- printf 'a.c|1|0|1|w\\n'", 0},
    {"default_never", "-- printf 'a.c|1|0|2|e\\n'", 0},
    {"failed_build_keeps_its_status", "--fail-on error -- sh -c \"printf 'a.c|1|0|2|e\\n'; exit 4\"", 4},
};

TABLE_TESTS(CliFormats, CliFailOnWithRun, kFailOnWithRun);

TEST_F(CliOutputsTest, SummaryLineOnATerminal) {
  File("mixed.log", "a.c|1|0|2|e\nb.c|2|0|2|e\nc.c|3|0|2|e\nd.c|4|0|1|w\n");
  File("one.log", "a.c|1|0|2|e\n");
  File("clean.log", "nothing\n");
  struct Case {
    std::string args, summary;
  } cases[] = {
      {"mixed.log", "3 errors, 1 warning, 0 notes in mixed.log"},
      {"one.log", "1 error, 0 warnings, 0 notes in one.log"},
      {"- < clean.log", "0 errors, 0 warnings, 0 notes in standard input"},
      {"mixed.log one.log clean.log", "4 errors, 1 warning, 0 notes in 3 logs"},
  };
  for (const Case& c : cases) {
    int status = -1;
    std::string seen = TerminalStderr(dir_, "parse --library ./echo.so --tool Echo " + c.args, &status);
    EXPECT_EQ(status, 0) << c.args;
    EXPECT_EQ(seen, c.summary + "\r\n") << c.args;  // the terminal turns LF into CR LF
  }
  // Notes are counted apart (the real g++ log).
  int status = -1;
  const std::string gxx = DOVIRIVA_SOURCE_DIR "/tests/data/real/gcc/gxx-template.log";
  EXPECT_EQ(TerminalStderr(dir_, "parse --tool Gcc " + Quote(gxx), &status),
            "1 error, 1 warning, 2 notes in " + gxx + "\r\n");
  EXPECT_EQ(status, 0);
  // Not on a terminal: no summary (standard error stays empty).
  EXPECT_EQ(Echo("mixed.log").err, "");
}

TEST_F(CliOutputsTest, HelpVersionAndManPage) {
  Outcome version = Cli("--version");
  EXPECT_EQ(version.status, 0);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(version.out, m, std::regex("doviriva (\\d+\\.\\d+\\.\\d+)\n"))) << version.out;
  const std::string man = cli_run::ReadAll(DOVIRIVA_SOURCE_DIR "/doc/doviriva.1");
  EXPECT_NE(man.find(".TH DOVIRIVA 1 \"2026\" \"doviriva " + m[1].str() + "\""), std::string::npos)
      << "the man page names another version than " << m[1];

  Outcome help = Cli("--help");
  EXPECT_EQ(help.status, 0);
  Outcome parse_help = Cli("parse --help");
  for (const std::string& text : {help.out, parse_help.out}) {
    EXPECT_NE(text.find("Examples:\n  doviriva parse --tool Gcc build.log"), std::string::npos) << text;
    EXPECT_NE(text.find("Exit codes: 0 walk completed; 1 --fail-on"), std::string::npos) << text;
  }
  EXPECT_NE(parse_help.out.find("{gnu,json,sarif,github,checkstyle,codeclimate,rdjsonl,html}"), std::string::npos);

  // Every option the program takes is in the man page.
  std::set<std::string> options;
  for (const char* command : {"--help", "parse --help", "run --help", "detect --help"}) {
    std::string text = Cli(command).out;
    static const std::regex kOption(R"((?:^|[ ,])--([a-z][a-z-]+))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kOption); it != std::sregex_iterator(); ++it)
      options.insert((*it)[1]);
  }
  EXPECT_GE(options.size(), 15u);
  for (const std::string& option : options) {
    std::string roff = "\\-\\-";
    for (char c : option) roff += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(man.find(roff), std::string::npos) << "--" << option << " is not in doc/doviriva.1";
  }

  // groff reads it without a warning.
  Outcome groff = cli_run::Shell(dir_, "groff -man -Tutf8 -ww -z '" DOVIRIVA_SOURCE_DIR "/doc/doviriva.1'");
  EXPECT_EQ(groff.status, 0);
  EXPECT_EQ(groff.err, "");
}

// cmake --install puts the man page into man1 under the prefix.
TEST_F(CliOutputsTest, InstallPutsTheManPageInPlace) {
  const fs::path build = fs::path(cli_run::kProgram).parent_path();
  Outcome install = cli_run::Shell(dir_, "cmake --install " + Quote(build.string()) + " --prefix " +
                                         Quote((dir_ / "prefix").string()));
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  std::string installed;
  for (const char* libdir : {"share/man/man1/doviriva.1", "man/man1/doviriva.1"})
    if (fs::exists(dir_ / "prefix" / libdir)) installed = cli_run::ReadAll(dir_ / "prefix" / libdir);
  EXPECT_EQ(installed, cli_run::ReadAll(DOVIRIVA_SOURCE_DIR "/doc/doviriva.1"));
}

}  // namespace

#endif  // DOVIRIVA_CLI
