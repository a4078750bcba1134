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
#include <optional>
#include <regex>
#include <set>

#include "tests/cli_run.h"

#ifdef DOVIRIVA_CLI

namespace {

using cli_run::Lines;
using cli_run::Quote;
using cli_run::Outcome;
using Json = nlohmann::json;
namespace fs = std::filesystem;

// Feeds small handwritten logs to the program and compares its output, field by field or byte for
// byte, with what each format should hold. A test writes its log into dir_ with File, runs the
// program through Echo or Cli, writes the output back into dir_ and hands it to an outside reader
// such as python3 or xmllint. The Echo parser library has to be built before a test runs, so the
// suite's set-up does that and SetUp refuses to go on without it. dir_ and echo_error_ are static
// because the suite set-up and the static helpers use them without a test object.
class CliFormatsTest : public cli_run::TempDirSuite {
 protected:
  // The base set-up comes first because the library is built into the directory it prepares. A
  // build error is only stored here; SetUp reports it.
  static void SetUpTestSuite() {
    TempDirSuite::SetUpTestSuite();
    echo_error_ = BuildEcho();
  }
  // An empty string means the library was built. A fatal failure in SetUp keeps googletest from
  // running the test body, so a broken build shows its own message instead of a string of failed
  // comparisons.
  void SetUp() override { ASSERT_EQ(echo_error_, ""); }

  // The library path is relative, as are the log names in args, so both are found only when the
  // program starts in dir_.
  static Outcome Echo(const std::string& args, const std::string& input = "") {
    return Cli("parse --library ./echo.so --tool Echo " + args, input);
  }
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

  // The SARIF Multitool's console report on `file`, nullopt when it is not
  // installed.
  static std::optional<Outcome> ValidateSarif(const std::string& file) {
    // Callers get nullopt rather than a skip from here, so they can run their own checks on the
    // document first and skip only the validator's part.
    if (!cli_run::HaveProgram("sarif-multitool")) return std::nullopt;
    // The npm wrapper hands its arguments to a shell; call the program itself.
    Outcome where = cli_run::Shell(dir_,
                               "node -p \"require(require('path').dirname(require('fs').realpathSync("
                               "process.argv[1])))\" \"$(command -v sarif-multitool)\"");
    // Not fatal: an assertion that returns cannot be used in a function with a result. The next
    // line therefore has to cope with empty output.
    EXPECT_EQ(where.status, 0) << where.err;
    std::string program = Lines(where.out).empty() ? "" : Lines(where.out)[0];
    // The quotes keep the shell from reading the semicolons in the level list as command
    // separators. Note is in the list because ExpectValidSarif counts notes as proof that the
    // document was analysed.
    return cli_run::Shell(dir_, Quote(program) + " validate --level 'Error;Warning;Note' " + Quote(file));
  }

  // Empty when the library was built, else the reason it was not. The fixtures derived from this
  // class share the variable, and each suite's set-up writes it anew.
  static std::string echo_error_;
};

std::string CliFormatsTest::echo_error_;

// What a SARIF result must hold; uri "" = no location.
struct SarifResult {
  // rule is the tool and the level, as in Echo/error. uri is compared in its percent-encoded form,
  // so a space in a file name is %20 here.
  std::string rule, level, text, uri;
  bool relative;  // a uriBaseId reference
  int line, column;  // 0 = absent from the region (no region without a line)
  std::string log;
  // The 1-based line of the log the message came from, not the line in the source file.
  int output_line;
};

// Checks one result from the outside in and stops where the record has nothing more: without a
// file there is no location, without a line no region. Members are read with at(), which throws
// when one is missing, and googletest reports that as a failure of the test.
void CheckSarifResult(const Json& result, const SarifResult& want) {
  SCOPED_TRACE(want.text);
  EXPECT_EQ(result.at("ruleId"), want.rule);
  // The run lists one rule, the tool itself, so the index is 0 for errors and warnings alike
  // although their ruleId differs.
  EXPECT_EQ(result.at("ruleIndex"), 0);
  EXPECT_EQ(result.at("level"), want.level);
  EXPECT_EQ(result.at("message").at("text"), want.text);
  EXPECT_EQ(result.at("properties").at("log"), want.log);
  EXPECT_EQ(result.at("properties").at("outputLine"), want.output_line);
  if (want.uri.empty()) {
    EXPECT_FALSE(result.contains("locations"));
    return;
  }
  // Fatal, because the next line indexes the first location.
  ASSERT_EQ(result.at("locations").size(), 1u);
  const Json& physical = result.at("locations")[0].at("physicalLocation");
  const Json& artifact = physical.at("artifactLocation");
  EXPECT_EQ(artifact.at("uri"), want.uri);
  if (want.relative)
    EXPECT_EQ(artifact.at("uriBaseId"), "SRCROOT");
  else
    EXPECT_FALSE(artifact.contains("uriBaseId"));
  // An absent line must leave out the whole region: SARIF lines start at 1, so a startLine of 0
  // would be invalid.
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

// The validator passes the document (no error or warning), and it did
// analyse it: a document it cannot read (a level it does not know, say)
// gets no report at all, not even the notes every run gets.
void ExpectValidSarif(const Outcome& report) {
  EXPECT_EQ(report.status, 0) << report.err;
  // Matches the severity and rule id in a report line, for example ": error SARIF1002: ". Notes do
  // not match, so they are allowed.
  static const std::regex kProblem(R"(: (error|warning) [A-Z]+[0-9]+: )");
  int notes = 0;
  for (const std::string& line : Lines(report.out)) {
    EXPECT_FALSE(std::regex_search(line, kProblem)) << line;
    if (line.find(": note SARIF") != std::string::npos) ++notes;
  }
  EXPECT_GT(notes, 0) << report.out;
  // The validator prints the plural for a single file too, so the text is matched as it stands.
  EXPECT_NE(report.out.find("1 files scanned"), std::string::npos) << report.out;
}

// The structure is checked from the run down to the single results, and the validator comes last,
// so a machine without it still runs the checks before the skip.
TEST_F(CliFormatsTest, SarifCarriesEveryRecordAndPassesTheValidator) {
  File("e.log", RecordLog());
  Outcome run = Echo("--format sarif e.log");
  ASSERT_EQ(run.status, 0) << run.err;
  // The summary line is for terminals only, and standard error is captured here, so anything in it
  // would be an unexpected message.
  EXPECT_EQ(run.err, "");
  File("e.sarif", run.out);

  Json doc = Json::parse(run.out);  // throws on a broken document
  EXPECT_EQ(doc.at("version"), "2.1.0");
  EXPECT_EQ(doc.at("$schema"), "https://json.schemastore.org/sarif-2.1.0.json");
  ASSERT_EQ(doc.at("runs").size(), 1u);
  const Json& r = doc.at("runs")[0];
  const Json& driver = r.at("tool").at("driver");
  EXPECT_EQ(driver.at("name"), "doviriva");
  // regex_match must match the whole string, so a version with a suffix after its three numbers
  // fails.
  EXPECT_TRUE(std::regex_match(driver.at("version").get<std::string>(), std::regex(R"(\d+\.\d+\.\d+)")));
  EXPECT_EQ(driver.at("semanticVersion"), driver.at("version"));
  EXPECT_EQ(driver.at("informationUri").get<std::string>().rfind("https://", 0), 0u);
  ASSERT_EQ(driver.at("rules").size(), 1u);
  EXPECT_EQ(driver.at("rules")[0].at("id"), "Echo");
  EXPECT_EQ(r.at("automationDetails").at("id"), "doviriva/Echo/");
  // The closing slash matters: without it, resolving proj/src/a.c against the base would replace
  // the last directory instead of going below it. The comparison also relies on dir_ holding no
  // character that a URI has to encode.
  EXPECT_EQ(r.at("originalUriBaseIds").at("SRCROOT").at("uri"), "file://" + dir_.string() + "/");
  EXPECT_EQ(r.at("properties").at("logs"), Json::array({"e.log"}));

  // Names are encoded byte by byte, so the invalid bytes FF FE survive as %FF%FE, while the
  // invalid byte in the text becomes U+FFFD because JSON has to be UTF-8. The ':' in ab:c,d.c
  // becomes %3A, or "ab" would read as a URI scheme. A record without text gets a placeholder. The
  // literal is split after \x01 because the c of "ctl" is a hex digit and would join the escape.
  const SarifResult want[] = {
      {"Echo/error", "error", "undeclared 'x'", "proj/src/a.c", true, 12, 5, "e.log", 2},
      {"Echo/warning", "warning", "50% done: a,b", "proj/src/win.c", true, 3, 0, "e.log", 3},
      {"Echo/error", "error", "no input files", "", false, 0, 0, "e.log", 4},
      {"Echo/warning", "warning", "tab\there <&> \"q\" 'a'", "proj/dir%20with%20space/%C3%BC.c", true, 1, 1,
       "e.log", 5},
      {"Echo/error", "error", "drive", "file:///C:/tools/x.h", false, 9, 2, "e.log", 6},
      {"Echo/warning", "warning", "(no message text)", "file:///usr/include/stdio.h", false, 4, 0, "e.log", 7},
      {"Echo/error", "error", "line one\nline two\rend", "ab%3Ac%2Cd.c", true, 2, 0, "e.log", 9},
      {"Echo/warning", "warning", "caf\xef\xbf\xbd \x01" "ctl", "bad%FF%FE.c", true, 5, 0, "e.log", 10},
  };
  const Json& results = r.at("results");
  // Fatal, so that the loop below cannot index past the results.
  ASSERT_EQ(results.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) CheckSarifResult(results[i], want[i]);

  std::optional<Outcome> report = ValidateSarif("e.sarif");
  if (!report) GTEST_SKIP() << "the SARIF Multitool is not installed (scripts/setup.sh installs it)";
  ExpectValidSarif(*report);
}

TEST_F(CliFormatsTest, SarifOfLogsWithoutMessagesIsAValidLog) {
  File("quiet.log", "nothing to see\n");
  Outcome run = Echo("--format sarif quiet.log");
  ASSERT_EQ(run.status, 0) << run.err;
  File("quiet.sarif", run.out);
  Json doc = Json::parse(run.out);
  ASSERT_EQ(doc.at("runs").size(), 1u);  // the tool was parsed
  // The results member has to be there as an empty array: at() throws if it is missing, and null
  // would not compare equal.
  EXPECT_EQ(doc.at("runs")[0].at("results"), Json::array());
  std::optional<Outcome> report = ValidateSarif("quiet.sarif");
  if (!report) GTEST_SKIP() << "the SARIF Multitool is not installed (scripts/setup.sh installs it)";
  ExpectValidSarif(*report);
}

// A real gcc log through the real parser: the shipped sample.
TEST_F(CliFormatsTest, SarifOfTheShippedGccLogPassesTheValidator) {
  // The single quotes belong to the shell command and keep a source path with spaces in one piece.
  Outcome run = Cli("parse --tool Gcc --format sarif '" DOVIRIVA_SOURCE_DIR "/samples/gcc-build.log'");
  ASSERT_EQ(run.status, 0) << run.err;
  File("gcc.sarif", run.out);
  Json doc = Json::parse(run.out);
  const Json& results = doc.at("runs")[0].at("results");
  ASSERT_EQ(results.size(), 8u);
  EXPECT_EQ(results[0].at("ruleId"), "Gcc/error");
  EXPECT_EQ(results[0].at("locations")[0].at("physicalLocation").at("artifactLocation").at("uri"), "src/parse.c");
  // The whole region object is compared, so an additional member such as an end column would fail
  // as well.
  EXPECT_EQ(results[0].at("locations")[0].at("physicalLocation").at("region"),
            Json::parse(R"({"startLine": 8, "startColumn": 21})"));
  EXPECT_EQ(results[1].at("level"), "warning");
  std::optional<Outcome> report = ValidateSarif("gcc.sarif");
  if (!report) GTEST_SKIP() << "the SARIF Multitool is not installed (scripts/setup.sh installs it)";
  ExpectValidSarif(*report);
}

// The logs of one invocation share one document; the logs of one tool one
// run, in the order of the logs.
TEST_F(CliFormatsTest, ManyLogsMakeOneSarifRunAndOneCheckstyleDocument) {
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
  // "third" moves ahead of "second" because its file already has an element from the first log.
  // The records have column 0, so there is no column attribute.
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
TEST_F(CliFormatsTest, AutoToolMakesOneSarifRunPerTool) {
  // On the command line this log stands between two gcc logs, so the test shows that a tool met
  // again later joins its earlier run instead of opening a third one.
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
  // Eight results come from the shipped sample and one from gcc.log, which makes index 8 the
  // message of the later log.
  ASSERT_EQ(runs[0].at("results").size(), 9u);
  EXPECT_EQ(runs[0].at("results")[8].at("message").at("text"), "error: late");
  EXPECT_EQ(runs[1].at("automationDetails").at("id"), "doviriva/Watcom/");
  EXPECT_EQ(runs[1].at("tool").at("driver").at("rules")[0].at("id"), "Watcom");
  ASSERT_EQ(runs[1].at("results").size(), 2u);
  EXPECT_EQ(runs[1].at("results")[0].at("ruleId"), "Watcom/warning");
  EXPECT_EQ(runs[1].at("results")[1].at("ruleId"), "Watcom/error");
  std::optional<Outcome> report = ValidateSarif("auto.sarif");
  if (!report) GTEST_SKIP() << "the SARIF Multitool is not installed (scripts/setup.sh installs it)";
  ExpectValidSarif(*report);
}

// Each log has its own make directories, also when the logs walk in worker
// processes.
TEST_F(CliFormatsTest, MakeDirectoriesOfManyLogs) {
  // This log never leaves its directory. If that state leaked into the next log, b.c would come
  // out as one/b.c.
  File("m1.log", "make: Entering directory '" + dir_.string() + "/one'\na.c|1|0|2|m\n");
  File("m2.log", "b.c|2|0|2|m\nmake: Entering directory '" + dir_.string() + "/two/sub'\nc.c|3|0|2|m\n");
  // The output must be the same with one job and with two: worker processes may finish in another
  // order, but the messages stay in the order of the command line. m1.log is given twice to show
  // that a repeated log is walked again.
  for (const char* jobs : {"--jobs 1", "--jobs 2"}) {
    Outcome run = Echo(std::string(jobs) + " m1.log m2.log m1.log");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "one/a.c:1: error: m\nb.c:2: error: m\ntwo/sub/c.c:3: error: m\none/a.c:1: error: m\n")
        << jobs;
  }
}

TEST_F(CliFormatsTest, GithubWorkflowCommandsEscapePropertiesAndData) {
  File("e.log", RecordLog());
  Outcome run = Echo("--format github e.log");
  ASSERT_EQ(run.status, 0) << run.err;
  // Property values and message text are escaped differently: ':' and ',' become %3A and %2C in a
  // file name but stay as they are in the text, while %, LF and CR are escaped in the text too.
  // Absent lines and columns are left out, and an empty text still keeps the closing "::". Bytes
  // that are not UTF-8 pass through unchanged, unlike in SARIF.
  EXPECT_EQ(run.out,
            "::error file=proj/src/a.c,line=12,col=5::undeclared 'x'\n"
            "::warning file=proj/src/win.c,line=3::50%25 done: a,b\n"
            "::error::no input files\n"
            "::warning file=proj/dir with space/\xc3\xbc.c,line=1,col=1::tab\there <&> \"q\" 'a'\n"
            "::error file=C%3A/tools/x.h,line=9,col=2::drive\n"
            "::warning file=/usr/include/stdio.h,line=4::\n"
            "::error file=ab%3Ac%2Cd.c,line=2::line one%0Aline two%0Dend\n"
            "::warning file=bad\xff\xfe.c,line=5::caf\xe9 \x01" "ctl\n");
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

// xmllint decides whether the document is well formed, then python3 turns it into JSON so that
// values are compared after XML unescaping and not by how they were written.
TEST_F(CliFormatsTest, CheckstyleIsWellFormedAndKeepsEveryRecord) {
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
  // Builds the full attribute set of one error. JSON objects compare without regard to order, but
  // a missing or additional attribute fails.
  auto error = [](std::vector<std::pair<std::string, std::string>> attributes) {
    Json e = Json::object();
    for (auto& [k, v] : attributes) e[k] = v;
    return e;
  };
  // An XML reader turns a raw tab or line break in an attribute into a space, so the tab, LF and
  // CR expected here survive only if they are written as character references. The control byte 01
  // cannot appear in XML 1.0 even as a reference, hence U+FFFD in its place. A column of 0 gives
  // no attribute.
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

// file keeps the name as the log had it, and resolved_file is added only when the path style gives
// a different name. A message without a file has an explicit null.
TEST_F(CliFormatsTest, JsonKeepsTheRecordAndAddsTheResolvedName) {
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
  // The three styles run over the same log, so the rows differ only in resolved_file. As-is
  // resolves nothing and gives null throughout; absolute also resolves ab:c,d.c, which stands
  // outside make's directory.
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
TEST_F(CliFormatsTest, PathStylesResolveAgainstMakeDirectories) {
  const std::string d = dir_.string();
  // Leaving lib has to bring back proj and not the starting directory, so ./d.c becomes proj/d.c.
  // The inner Entering line opens its quote with a backtick, the form older versions of make
  // print, and the parser has to take both.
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
  // Native and relative differ in one name: top/e.c was absolute in the log, so native leaves it
  // absolute and relative shortens it. A name outside the starting directory is given in full even
  // by relative, as with /elsewhere/build/g.c. Only as-is keeps the backslash and the "..".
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
    // Two cuts give the bare name: "proj/a.c:1: error: m" is first cut to "proj/a.c:1", then at
    // its last colon to "proj/a.c".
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
TEST_F(CliFormatsTest, ExecDirIsTheBaseWithoutMakeDirectories) {
  // --exec-dir only sets where relative names start. The result is still shown by the path style,
  // so a directory below the starting one gives build/a.c and one outside it gives /other/a.c.
  File("plain.log", "a.c|1|0|2|m\n");
  struct Case {
    std::string options, line;
  } cases[] = {
      {"", "a.c:1: error: m"},
      {"--exec-dir " + dir_.string() + "/build", "build/a.c:1: error: m"},
      {"--exec-dir " + dir_.string() + "/build --paths absolute", dir_.string() + "/build/a.c:1: error: m"},
      {"--exec-dir /other", "/other/a.c:1: error: m"},
      {"--exec-dir /other --paths as-is", "a.c:1: error: m"},
  };
  for (const Case& c : cases) {
    Outcome run = Echo(c.options + " plain.log");
    EXPECT_EQ(run.status, 0) << c.options << ": " << run.err;
    EXPECT_EQ(run.out, c.line + "\n") << c.options;
  }
}

// Each table row is a test of its own, with its arguments and expected exit status, over three
// small logs.
class CliFailOn : public CliFormatsTest, public ::testing::WithParamInterface<cli_run::Case> {
 protected:
  // The base SetUp must be called explicitly, or a library that failed to build would go
  // unnoticed.
  void SetUp() override {
    CliFormatsTest::SetUp();
    File("warnings.log", "a.c|1|0|1|w\n");
    File("errors.log", "a.c|1|0|1|w\na.c|2|0|2|e\n");
    File("clean.log", "nothing here\n");
  }
};

TEST_P(CliFailOn, SetsTheExitStatus) { cli_run::ExpectOutcome(Echo(GetParam().args), GetParam()); }

// The option names the lowest level that gives status 1: error lets the lone warning of
// warnings.log pass, warning does not. Status 2 stands for input or usage errors. missing.log is
// never written, so that row has both an error message and an unreadable log, and 2 wins over 1.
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

// run: --fail-on can fail a build that succeeded; a failed build keeps its
// own status.
class CliFailOnWithRun : public CliFormatsTest, public ::testing::WithParamInterface<cli_run::Case> {};

// What follows "--" is the build command. Its own output takes the place of a log file.
TEST_P(CliFailOnWithRun, SetsTheExitStatus) {
  cli_run::ExpectOutcome(Cli("run --library ./echo.so --tool Echo " + GetParam().args), GetParam());
}

// The doubled backslash leaves \n for printf to turn into a line end. In the last row --fail-on
// error alone would give 1, but the build's exit status 4 is kept.
const cli_run::Case kFailOnWithRun[] = {
    {"warning_fails_a_good_build", "--fail-on warning -- printf 'a.c|1|0|1|w\\n'", 1},
    {"error_passes_warnings", "--fail-on error -- printf 'a.c|1|0|1|w\\n'", 0},
    {"default_never", "-- printf 'a.c|1|0|2|e\\n'", 0},
    {"failed_build_keeps_its_status", "--fail-on error -- sh -c \"printf 'a.c|1|0|2|e\\n'; exit 4\"", 4},
};

TABLE_TESTS(CliFormats, CliFailOnWithRun, kFailOnWithRun);

// Runs the program with standard error on a pseudo-terminal (standard
// output to a file) and returns what the terminal showed.
std::string TerminalStderr(const fs::path& dir, const std::string& args, int* status) {
  // grantpt and unlockpt have to succeed before the other side of the pair can be opened. O_NOCTTY
  // keeps this terminal from becoming the test program's controlling one.
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  // The returned text matches no summary line and *status stays untouched, so the caller's
  // comparisons fail visibly.
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "(no pseudo-terminal)";
  // ptsname returns a pointer to a static buffer, so the name is copied before anything else can
  // overwrite it.
  std::string slave_name = ptsname(master);
  pid_t pid = fork();
  if (pid == 0) {
    // Only the child opens this side. If the parent held it open too, its read loop would not see
    // the end after the child exits.
    int slave = open(slave_name.c_str(), O_RDWR);
    dup2(slave, STDERR_FILENO);
    close(slave);
    close(master);
    // exec replaces the shell, so the exit status is the program's own. The redirections stand
    // before args because the shell applies them from left to right: "- < clean.log" in args then
    // overrides /dev/null.
    std::string command = "cd " + Quote(dir.string()) + " && exec " + Quote(cli_run::kProgram) +
                          " < /dev/null > stdout.txt " + args;
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit skips the exit handlers and buffered output the child
    // inherited from the test program, which would otherwise run or be printed twice.
    _exit(127);
  }
  std::string seen;
  char buffer[4096];
  for (;;) {
    // The output is drained before waitpid: a child that fills the terminal's buffer would block
    // while the parent waits for it.
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the child has closed its side
    seen.append(buffer, static_cast<size_t>(n));
  }
  int raw = 0;
  waitpid(pid, &raw, 0);
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  close(master);
  return seen;
}

TEST_F(CliFormatsTest, SummaryLineOnATerminal) {
  File("mixed.log", "a.c|1|0|2|e\nb.c|2|0|2|e\nc.c|3|0|2|e\nd.c|4|0|1|w\n");
  File("one.log", "a.c|1|0|2|e\n");
  File("clean.log", "nothing\n");
  struct Case {
    // The rows cover singular and plural, zero counts, standard input named in words, and several
    // logs given as a number instead of by name.
    std::string args, summary;
  } cases[] = {
      {"mixed.log", "3 errors, 1 warning in mixed.log"},
      {"one.log", "1 error, 0 warnings in one.log"},
      {"- < clean.log", "0 errors, 0 warnings in standard input"},
      {"mixed.log one.log clean.log", "4 errors, 1 warning in 3 logs"},
  };
  for (const Case& c : cases) {
    // Starts at -1 so that a helper which returns early cannot look like a successful run.
    int status = -1;
    std::string seen = TerminalStderr(dir_, "parse --library ./echo.so --tool Echo " + c.args, &status);
    EXPECT_EQ(status, 0) << c.args;
    EXPECT_EQ(seen, c.summary + "\r\n") << c.args;  // the terminal turns LF into CR LF
  }
  // Not on a terminal: no summary (standard error stays empty).
  EXPECT_EQ(Echo("mixed.log").err, "");
}

TEST_F(CliFormatsTest, HelpVersionAndManPage) {
  Outcome version = Cli("--version");
  EXPECT_EQ(version.status, 0);
  std::smatch m;
  // Fatal because m[1] is used below. The match holds iterators into version.out, so that string
  // must stay unchanged while m is in use.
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
  EXPECT_NE(parse_help.out.find("{gnu,json,sarif,github,checkstyle}"), std::string::npos);

  // Every option the program takes is in the man page.
  std::set<std::string> options;
  // The help texts share options such as --help, and the set keeps each name once, without its
  // leading dashes.
  for (const char* command : {"--help", "parse --help", "run --help", "detect --help"}) {
    std::string text = Cli(command).out;
    static const std::regex kOption(R"((?:^|[ ,])--([a-z][a-z-]+))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kOption); it != std::sregex_iterator(); ++it)
      options.insert((*it)[1]);
  }
  // A lower bound, so that help texts the pattern no longer matches fail here instead of leaving
  // the loop below with nothing to check.
  EXPECT_GE(options.size(), 15u);
  for (const std::string& option : options) {
    // The man page source writes a dash as \- so that it prints as a plain minus: fail-on is
    // looked up as \-\-fail\-on.
    std::string roff = "\\-\\-";
    for (char c : option) roff += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(man.find(roff), std::string::npos) << "--" << option << " is not in doc/doviriva.1";
  }

  // groff reads it without a warning.
  Outcome groff = cli_run::Shell(dir_, "groff -man -Tutf8 -ww -z '" DOVIRIVA_SOURCE_DIR "/doc/doviriva.1'");
  // groff can warn and still exit with 0, so standard error is checked as well. With -z it formats
  // the page without printing it.
  EXPECT_EQ(groff.status, 0);
  EXPECT_EQ(groff.err, "");
}

// cmake --install puts the man page into man1 under the prefix.
TEST_F(CliFormatsTest, InstallPutsTheManPageInPlace) {
  // The program lies directly in the build directory, which is what cmake --install needs. The
  // prefix is inside dir_, so nothing is installed on the machine itself.
  const fs::path build = fs::path(cli_run::kProgram).parent_path();
  Outcome install = cli_run::Shell(dir_, "cmake --install " + Quote(build.string()) + " --prefix " +
                                         Quote((dir_ / "prefix").string()));
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  std::string installed;
  // The man directory under the prefix depends on the platform, so both usual places are tried. If
  // the page is in neither, the string stays empty and the comparison fails.
  for (const char* libdir : {"share/man/man1/doviriva.1", "man/man1/doviriva.1"})
    if (fs::exists(dir_ / "prefix" / libdir)) installed = cli_run::ReadAll(dir_ / "prefix" / libdir);
  EXPECT_EQ(installed, cli_run::ReadAll(DOVIRIVA_SOURCE_DIR "/doc/doviriva.1"));
}

}  // namespace

#endif  // DOVIRIVA_CLI
