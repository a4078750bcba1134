// The command line, run as a separate program on small logs in a temporary
// directory: output formats, tool names, buffers, settings, errors and the
// walk guard.
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/cli_run.h"

#ifdef DOVIRIVA_CLI

namespace {

namespace fs = std::filesystem;
using cli_run::Lines;
using cli_run::Outcome;

// Runs the command-line program on small logs and compares its exit status, standard output and
// standard error with expected text. The first tests use the parsers the program finds by default.
// The later ones compile a small library once for their suite and pass it with --library, to drive
// the walk guard and the host set-up in ways the real parsers are not made to do. Inputs are
// written into the suite's directory first and then named on the command line, so the expected
// text can hold bare names such as gcc.log.
class CliTest : public cli_run::TempDirSuite {};

// Today's gcc forms: file:line:column, file:line, a program name instead of
// a file, a note, and lines that carry no message.
const char kGccLog[] =
    "src/a.c: In function 'main':\n"
    "src/a.c:12:5: error: 'x' undeclared\n"
    "   12 |   x = 1;\n"
    "      |   ^\n"
    "src/b.c:3: warning: unused variable 'y'\n"
    "gcc.exe:1: no input files\n"
    "lib/c.c:40:1: note: declared here\n";

// Each word once, the note a note; the program's line without a file stays
// visible.
const char kGccGnu[] =
    "src/a.c:12:5: error: 'x' undeclared\n"
    "src/b.c:3: warning: unused variable 'y'\n"
    "line 1: error: no input files\n"
    "lib/c.c:40:1: note: declared here\n";

// The parser's result and message as it gave them, then the level, code and
// text, and the log.
const char kGccJson[] =
    R"({"tool": "Gcc", "result": 2, "severity": "error", "file": "src/a.c", "line": 12, "column": 5, "message": "error: 'x' undeclared", "output_line": 2, "level": "error", "code": null, "text": "'x' undeclared", "log": "gcc.log"})"
    "\n"
    R"({"tool": "Gcc", "result": 1, "severity": "warning", "file": "src/b.c", "line": 3, "column": 0, "message": ": unused variable 'y'", "output_line": 5, "level": "warning", "code": null, "text": "unused variable 'y'", "log": "gcc.log"})"
    "\n"
    R"({"tool": "Gcc", "result": 2, "severity": "error", "file": null, "line": 1, "column": 0, "message": "no input files", "output_line": 6, "level": "error", "code": null, "text": "no input files", "log": "gcc.log"})"
    "\n"
    R"({"tool": "Gcc", "result": 1, "severity": "warning", "file": "lib/c.c", "line": 40, "column": 1, "message": "note: declared here", "output_line": 7, "level": "note", "code": null, "text": "declared here", "log": "gcc.log"})"
    "\n";

// Said once, on standard error: the file of the program's line is the source
// buffer's.
const char kGccSourceHint[] =
    "doviriva: the Gcc messages with a line but no file are about the source buffer: --source FILE names it (first "
    "at gcc.log line 6)\n";

TEST_F(CliTest, GccLogInGnuFormat) {
  std::string log = File("gcc.log", kGccLog);
  Outcome run = Cli("parse --tool Gcc " + log);
  // Errors found in a log do not make parse fail: without an option such as --fail-on the status
  // stays 0. Streaming run.err shows the program's own complaint when the check fails.
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, kGccGnu);
  EXPECT_EQ(run.err, kGccSourceHint);
  // Twice the log: still once.
  Outcome twice = Cli("parse --tool Gcc " + log + " " + log);
  // Each log given is walked on its own, so naming one twice prints its messages twice, in
  // argument order.
  EXPECT_EQ(twice.out, std::string(kGccGnu) + kGccGnu);
  EXPECT_EQ(twice.err, kGccSourceHint);
}

TEST_F(CliTest, GccLogInJsonLines) {
  std::string log = File("gcc.log", kGccLog);
  Outcome run = Cli("parse --tool Gcc --format json " + log);
  EXPECT_EQ(run.status, 0) << run.err;
  // Comparing the text rather than parsed objects also pins the order of the keys and the spaces
  // after colons and commas. A new field in the output therefore means a change to each expected
  // record.
  EXPECT_EQ(run.out, kGccJson);
}

TEST_F(CliTest, StandardInputIsReadWithDash) {
  Outcome run = Cli("parse --tool Gcc -", kGccLog);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, kGccGnu);
  Outcome json = Cli("parse --tool Gcc --format json -", kGccLog);
  // The last ", " starts the final field, so this compares only the log name, which is "-" for
  // standard input. It works because that name holds no comma itself. at(0) throws on empty
  // output, which fails the test.
  EXPECT_EQ(Lines(json.out).at(0).substr(Lines(json.out)[0].rfind(", ")), R"(, "log": "-"})");
}

TEST_F(CliTest, ToolNameInEveryAcceptedForm) {
  std::string log = File("one.log", "a.c:2: oops\n");
  // Both the short name and the parser's function name are accepted, whatever the case. The
  // message carries no level word, so Gcc's result makes it an error: "a.c:2: oops" comes out as
  // "a.c:2: error: oops".
  for (const char* name : {"Gcc", "gcc", "GCC", "_GccErrorInfo", "_gccerrorinfo", "_GCCERRORINFO"}) {
    Outcome run = Cli(std::string("parse --tool ") + name + " " + log);
    EXPECT_EQ(run.status, 0) << name << ": " << run.err;
    EXPECT_EQ(run.out, "a.c:2: error: oops\n") << name;
  }
}

TEST_F(CliTest, ProgramNameTakesTheSourceBufferName) {
  std::string log = File("exe.log", "gcc.exe:1: no input files\n");
  // The source file need not exist: the buffer is named as given.
  Outcome run = Cli("parse --tool Gcc --source src/main.c " + log);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "src/main.c:1: error: no input files\n");
  EXPECT_EQ(run.err, "");  // nothing to say about --source now
}

TEST_F(CliTest, InvalidUtf8StaysValidJson) {
  // The bytes ff and fe never occur in valid UTF-8. A hex escape in a C++ literal runs on through
  // each hex digit after it, so the "." and the space that follow are what end these two; a letter
  // from a to f there would change the byte.
  std::string log = File("bytes.log", "src/\xff.c:1: bad \xfe byte\n");
  Outcome gnu = Cli("parse --tool Gcc " + log);
  // Each bad byte becomes U+FFFD, written ef bf bd in UTF-8, in the file name as well as in the
  // message. The gnu format does this too, not just JSON.
  EXPECT_EQ(gnu.out, "src/\xef\xbf\xbd.c:1: error: bad \xef\xbf\xbd byte\n");
  Outcome json = Cli("parse --tool Gcc --format json " + log);
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out,
            "{\"tool\": \"Gcc\", \"result\": 2, \"severity\": \"error\", \"file\": \"src/\xef\xbf\xbd.c\", "
            "\"line\": 1, \"column\": 0, \"message\": \"bad \xef\xbf\xbd byte\", \"output_line\": 1, \"level\": "
            "\"error\", \"code\": null, \"text\": \"bad \xef\xbf\xbd byte\", \"log\": \"bytes.log\"}\n");
}

TEST_F(CliTest, LogWithoutMessagesPrintsNothing) {
  std::string log = File("clean.log", "make: Nothing to be done for 'all'.\n");
  Outcome run = Cli("parse --tool Gcc " + log);
  // A log in which the parser finds nothing is a normal result, not an input error, so the status
  // is 0 and nothing is said on standard error.
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
}

// Usage and input errors: exit 2, nothing on standard output, one line
// naming the problem.
class CliUsageErrors : public CliTest, public ::testing::WithParamInterface<cli_run::Case> {
 protected:
  // Runs before each row of the table. ok.log has to exist so that a row with a bad option is
  // refused for that option and not for a missing log; missing.log is left out on purpose.
  // Creating adir again is harmless, since create_directories accepts a directory that is already
  // there.
  void SetUp() override {
    File("ok.log", "a.c:1: x\n");
    fs::create_directories(dir_ / "adir");
  }
};

TEST_P(CliUsageErrors, Refused) { cli_run::ExpectOutcome(Cli(GetParam().args), GetParam()); }

// Each row gives a name, the arguments and the message, written without the "doviriva: " that the
// other tests spell out. The names keep to letters and underscores, which GoogleTest accepts in
// the name of a parameterised test. Some messages list the closest tools, the settings or the
// formats, so adding one of those to the program can change the text expected here.
const cli_run::Case kUsageErrors[] = {
    cli_run::Refused("unknown_tool", "parse --tool gcx ok.log",
                     "unknown tool 'gcx'; closest known names: Gcc, ECJ, mix ('doviriva list' shows all)"),
    cli_run::Refused(
        "unknown_function_name", "parse --tool _GccErorInfo ok.log",
        "unknown tool '_GccErorInfo'; closest known names: Gcc, VLC, CFW ('doviriva list' shows all)"),
    cli_run::Refused("missing_log", "parse --tool Gcc missing.log",
                     "cannot read the log missing.log: No such file or directory"),
    cli_run::Refused("directory_as_log", "parse --tool Gcc adir", "cannot read the log adir: is a directory"),
    cli_run::Refused("unknown_setting", "parse --tool Gcc --set NoSuchSetting=1 ok.log",
                     "unknown setting 'NoSuchSetting' in --set NoSuchSetting=1 (settings: RealiaSetCopybookExt, "
                     "Asm80Debug, LodSetExt)"),
    // A parser is not a setting function.
    cli_run::Refused("parser_as_setting", "parse --tool Gcc --set _GccErrorInfo ok.log",
                     "unknown setting '_GccErrorInfo' in --set _GccErrorInfo (settings: RealiaSetCopybookExt, "
                     "Asm80Debug, LodSetExt)"),
    cli_run::Refused("no_tool", "parse ok.log", "--tool is required (see doviriva --help)"),
    cli_run::Refused("unknown_format", "parse --tool Gcc --format xml ok.log",
                     "--format: xml not in {gnu,json,sarif,github,checkstyle,codeclimate,rdjsonl,html} (see doviriva --help)"),
    cli_run::Refused("library_not_found", "--library ./none.so list",
                     "cannot load the parser library: ./none.so: cannot open shared object file: No such file or "
                     "directory"),
};

TABLE_TESTS(Cli, CliUsageErrors, kUsageErrors);

TEST_F(CliTest, ListNamesEveryToolWithItsExportAndSet) {
  Outcome run = Cli("list --format json");
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> lines;  // the parsers' names, in order
  std::string sets;
  // Set at the first format or report row. A parser row after that fails, so the listing must give
  // all the parsers first.
  bool formats_began = false;
  for (const std::string& line : Lines(run.out)) {
    const nlohmann::json tool = nlohmann::json::parse(line);
    if (tool["kind"] == "format" || tool["kind"] == "report") {
      formats_began = true;
      continue;
    }
    EXPECT_EQ(tool["kind"], "parser") << line;
    EXPECT_FALSE(formats_began) << "a parser after the formats: " << line;
    std::string base = tool["name"];
    std::string upper = base;
    // toupper is undefined for a negative char, hence the cast to unsigned char before the call.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // From the name Gcc this expects the export _GCCERRORINFO, and the next check the function
    // _GccErrorInfo.
    EXPECT_EQ(tool["export"], "_" + upper + "ERRORINFO") << line;
    EXPECT_EQ(tool["function"], "_" + base + "ErrorInfo") << line;
    sets += tool["set"].get<std::string>();
    // The added space marks the end of the name, so that comparing the first four characters with
    // "Gcc " below cannot accept a longer name that merely begins with Gcc.
    lines.push_back(base + " ");
  }
  // This must stop the test on a wrong count, because the checks below index up to lines[122].
  ASSERT_EQ(lines.size(), 123u);  // the product's four name tables
  // The set letters joined in listing order check the size and the order of the sets at once: 37 +
  // 32 + 43 + 11 = 123. A parser listed in the wrong set breaks the run of letters even if the
  // total is right.
  EXPECT_EQ(sets, std::string(37, 'A') + std::string(32, 'B') + std::string(43, 'C') + std::string(11, 'D'));
  EXPECT_EQ(lines[12].substr(0, 4), "Gcc ");
  // The indexes follow from the set sizes: 37 is the first of set B, 69 (37 + 32) the first of C,
  // 112 (69 + 43) the first of D, and 122 the last parser of all. Adding a parser to a set moves
  // those after it.
  EXPECT_EQ(lines[37].substr(0, 6), "ArmCC ");
  EXPECT_EQ(lines[69].substr(0, 8), "AvMac11 ");
  EXPECT_EQ(lines[112].substr(0, 6), "F77L3 ");
  EXPECT_EQ(lines[122].substr(0, 8), "MasmA51 ");
}

TEST_F(CliTest, ShippedSampleLogParses) {
  // The single quotes keep the path one shell word if the source directory has a space in its
  // name. The literals join at compile time, so DOVIRIVA_SOURCE_DIR must itself be a string
  // literal.
  Outcome run = Cli("parse --tool Gcc '" DOVIRIVA_SOURCE_DIR "/samples/gcc-build.log'");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "src/parse.c:8:21: error: assignment of read-only location ‘*(text + (sizetype)i)’\n"
            "src/parse.c:6:9: warning: unused variable ‘unused’ [-Wunused-variable]\n"
            "src/parse.c:15:14: warning: format ‘%d’ expects argument of type ‘int’, but argument 2 has type ‘char *’ "
            "[-Wformat=]\n"
            "src/parse.c:16:12: error: ‘undefined_total’ undeclared (first use in this function)\n"
            "src/parse.c:16:12: note: each undeclared identifier is reported only once for each function it appears "
            "in\n"
            "src/parse.c:17:1: warning: control reaches end of non-void function [-Wreturn-type]\n"
            "src/report.c:7:12: error: expected ‘;’ before ‘r’\n"
            "src/report.c:16:1: warning: control reaches end of non-void function [-Wreturn-type]\n");
}

// A stand-in parser library, built with the system's C compiler, whose
// parsers misbehave on purpose or report what the host showed them. Its host
// calls resolve against the host library the program itself links.
const char kStubLibrary[] = R"stub(
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "frame/names.h"
#include "host/kesboot.h"
#include "host/kestrel.h"
#include "parsers/parser.h"

static void announce(const char* name) {
  char prototype[64];
  snprintf(prototype, sizeof prototype, "int %s", name);
  RegisterFunction(prototype);
  AddErrorInfoName(name);
}

void FrameInit(void) {
  announce("_StallErrorInfo");
  announce("_CountErrorInfo");
  announce("_CycleErrorInfo");
  announce("_HostErrorInfo");
  announce("_GhostErrorInfo");
  RegisterFunction("BOOL Asm80Debug BOOL");
  RegisterFunction("BOOL StubSet LPSTR");
}

static int debug_calls, debug_value = -1;
int16_t ASM80DEBUG(int16_t on) { ++debug_calls; debug_value = on; return 1; }

static char set_value[64] = "unset";
extern "C" int16_t StubSet(const char* v) __asm__("STUBSET");
int16_t StubSet(const char* v) {
  snprintf(set_value, sizeof set_value, "%s", ArgCount() ? v : "(no argument)");
  return 1;
}

/* The same message at the same cursor, for ever. */
DOVIRIVA_EXPORT(StallErrorInfo, "_STALLERRORINFO") {
  ERRORSRCFILE("a.c"); ERRORLINE(1); ERRORMSGLINE("stuck");
  return 2;
}

/* Five messages without moving the cursor, each with its own line. */
static int count;
DOVIRIVA_EXPORT(CountErrorInfo, "_COUNTERRORINFO") {
  if (count == 5) return 0;
  ERRORSRCFILE(nullptr); ERRORLINE(++count); ERRORMSGLINE(nullptr);
  return 1;
}

/* The cursor back and forth between two places. */
DOVIRIVA_EXPORT(CycleErrorInfo, "_CYCLEERRORINFO") { SetOffset(GetOffset() == 0 ? 1 : 0); ERRORLINE(1); return 2; }

static void add_name(char* out, size_t size, BufferHandle b) {
  BufferHandle was = SetCurrentBuffer(b);
  const char* name = GetBufferName();
  size_t n = strlen(out);
  snprintf(out + n, size - n, " %s%s", name ? name : "(unnamed)", IsSystemBuffer(b) ? "*" : "");
  SetCurrentBuffer(was);
}

/* One message that tells what the host set up for the walk. */
static int host_done;
DOVIRIVA_EXPORT(HostErrorInfo, "_HOSTERRORINFO") {
  if (host_done++) return 0;
  char msg[1024] = "buffers:";
  BufferHandle out = GetCurrentBuffer(), b = out;
  do {
    add_name(msg, sizeof msg, b);
    SetCurrentBuffer(b);
    b = NextBuffer(1);
  } while (b != out);
  SetCurrentBuffer(out);
  BufferHandle source = GetLinkedBuffer(GetCurrentContext());
  strcat(msg, " | source:");
  if (source) {
    add_name(msg, sizeof msg, source);
    SetCurrentBuffer(source);
    SetOffset(0);
    char* text = GetLineText(100);
    size_t n = strlen(msg);
    snprintf(msg + n, sizeof msg - n, " '%s'", text ? text : "");
    FreeString(text);
    SetCurrentBuffer(out);
  }
  strcat(msg, " | other:");
  if (GetOtherBuffer(0)) add_name(msg, sizeof msg, GetOtherBuffer(0));
  size_t n = strlen(msg);
  snprintf(msg + n, sizeof msg - n, " | exec %s | debug %d after %d calls | set %s | at %d",
           (const char*)CallFunction("ExecQCmndDir"), debug_value, debug_calls, set_value,
           (int)GetOffset());
  ShowMessage(3, "host parser called %d time", host_done);
  ERRORSRCFILE(nullptr);
  ERRORLINE(0);
  ERRORMSGLINE(msg);
  return 1;
}
)stub";

// Compiles kStubLibrary once for the suite and keeps the build's error text for the tests to
// check. Each Cli call is a new process that loads the library afresh, so the stub's static
// counters (count, host_done, debug_calls) start from their initial values in every run.
class CliStubTest : public CliTest {
 protected:
  static void SetUpTestSuite() {
    // This static function hides the base class's one, so the base set-up runs only because it is
    // called here. It comes before the build, whose result the tests load as ./stub.so.
    CliTest::SetUpTestSuite();
    stub_error_ = BuildStub("stub", kStubLibrary);
  }
  // A failed assertion in SetUp makes GoogleTest skip the test body. When the stub does not build,
  // each test thus reports the build error instead of a confusing failure to load the library.
  void SetUp() override { ASSERT_EQ(stub_error_, ""); }
  static inline std::string stub_error_;
};

TEST_F(CliStubTest, StalledWalkStopsWithExitThree) {
  std::string log = File("any.log", "line one\nline two\n");
  Outcome run = Cli("parse --library ./stub.so --tool Stall " + log);
  // Status 3 means a stopped walk, as distinct from 2 for refused input. What was printed before
  // the stop stays on standard output.
  EXPECT_EQ(run.status, 3);
  // The first report and two repeats are printed; the third repeat stops it.
  EXPECT_EQ(run.out, "a.c:1: error: stuck\na.c:1: error: stuck\na.c:1: error: stuck\n");
  EXPECT_EQ(run.err,
            "doviriva: the Stall parser makes no progress at output line 1 (same message 4 times in a row); walk "
            "stopped\n");
}

TEST_F(CliStubTest, NewRecordAtTheSameCursorIsProgress) {
  std::string log = File("any.log", "line one\n");
  Outcome run = Cli("parse --library ./stub.so --tool Count --format json " + log);
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 5u) << run.out;
  EXPECT_EQ(lines[4],
            R"({"tool": "Count", "result": 1, "severity": "warning", "file": null, "line": 5, "column": 0, "message": null, "output_line": 1, "level": "warning", "code": null, "text": "", "log": "any.log"})");
  // The second run again gets five messages because the stub's count starts at 0 in the new
  // process.
  Outcome gnu = Cli("parse --library ./stub.so --tool Count " + log);
  // A line without a file stays visible, and the hint about --source comes
  // once.
  EXPECT_EQ(gnu.out, "line 1: warning\nline 2: warning\nline 3: warning\nline 4: warning\nline 5: warning\n");
  EXPECT_EQ(gnu.err,
            "doviriva: the Count messages with a line but no file are about the source buffer: --source FILE names "
            "it (first at any.log line 1)\n");
}

// CycleErrorInfo moves the cursor 0, 1, 0, 1 and so on, so consecutive messages differ in position
// and the check for the same message in a row does not catch it. A limit on the total number of
// messages has to end this walk.
TEST_F(CliStubTest, CursorGoingRoundInCirclesStopsWithExitThree) {
  std::string log = File("two.log", "ab\n");
  Outcome run = Cli("parse --library ./stub.so --tool Cycle " + log);
  EXPECT_EQ(run.status, 3);
  EXPECT_FALSE(run.out.empty());
  // Only the end of the message is compared, which leaves the limit itself free to change.
  EXPECT_NE(run.err.find("more than the output can hold; walk stopped\n"), std::string::npos) << run.err;
  // The problem in one line, after the one hint about --source (its messages
  // have a line and no file).
  ASSERT_EQ(Lines(run.err).size(), 2u) << run.err;
  EXPECT_EQ(Lines(run.err)[0].find("doviriva: the Cycle messages with a line but no file"), 0u) << run.err;
}

// FrameInit announces _GhostErrorInfo but the stub defines no such parser. The name lookup
// therefore succeeds, turning "ghost" into Ghost, and it is the search for the export that fails.
TEST_F(CliStubTest, ParserWithoutExportIsAnInputError) {
  std::string log = File("any.log", "x\n");
  Outcome run = Cli("parse --library ./stub.so --tool ghost " + log);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "doviriva: the parser library has no parser for Ghost (no export _GHOSTERRORINFO)\n");
}

// HostErrorInfo packs what it sees into one message: the ring of buffers starting at the log, with
// * after a system buffer, then the linked source and its first line, the other buffer, the exec
// directory, the settings and the cursor. Each row pairs options with the message they should
// give. The buffers appear in the order log, source, other, then each --buffer.
TEST_F(CliStubTest, BuffersDirectoriesAndSettingsReachTheParser) {
  std::string log = File("out.log", "first\nsecond\n");
  File("main.c", "int main;\nint other;\n");
  struct Case {
    std::string options, message;
  } cases[] = {
      {"", "buffers: out.log* | source: | other: | exec " + dir_.string() +
               " | debug 0 after 1 calls | set unset | at 0"},
      {"--source main.c --other other.txt --buffer x1 --buffer x2 --exec-dir /usr --set StubSet=hello",
       "buffers: out.log* main.c other.txt x1 x2 | source: main.c 'int main;' | other: other.txt | exec /usr "
       "| debug 0 after 1 calls | set hello | at 0"},
      // A source that does not exist is an empty buffer of that name.
      {"--source nothing.c --set stubset",
       "buffers: out.log* nothing.c | source: nothing.c '' | other: | exec " + dir_.string() +
           " | debug 0 after 1 calls | set (no argument) | at 0"},
      // The user's own debug setting replaces the command line's.
      {"--set Asm80Debug=1", "buffers: out.log* | source: | other: | exec " + dir_.string() +
                                 " | debug 1 after 1 calls | set unset | at 0"},
  };
  // In the first row "debug 0 after 1 calls" shows that the program calls Asm80Debug once with 0
  // by itself. With --set Asm80Debug=1 the count is still 1. The "(no argument)" row depends on
  // ArgCount() being 0 when --set gives a name without a value.
  for (const Case& c : cases) {
    Outcome run = Cli("parse --library ./stub.so --tool Host --format json " + c.options + " " + log);
    EXPECT_EQ(run.status, 0) << c.options << ": " << run.err;
    // The message is pasted into the JSON unescaped, so no row, nor the directory's path, may
    // contain a double quote or a backslash. It appears twice because it has no level word to
    // strip, which makes text equal to message.
    EXPECT_EQ(run.out, "{\"tool\": \"Host\", \"result\": 1, \"severity\": \"warning\", \"file\": null, \"line\": 0, "
                       "\"column\": 0, \"message\": \"" +
                           c.message + "\", \"output_line\": 1, \"level\": \"warning\", \"code\": null, \"text\": \"" +
                           c.message + "\", \"log\": \"out.log\"}\n")
        << c.options;
    // ShowMessage text goes to standard error.
    EXPECT_EQ(run.err, "host parser called 1 time\n") << c.options;
  }
}

// The stub registers Asm80Debug with a BOOL parameter, so its value must be a number, whereas
// StubSet takes LPSTR and accepts "hello" above. The empty output shows that the bad value is
// refused before any message is printed.
TEST_F(CliStubTest, BadSettingValueIsAnInputError) {
  std::string log = File("any.log", "x\n");
  Outcome run = Cli("parse --library ./stub.so --tool Host --set Asm80Debug=on " + log);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "doviriva: --set Asm80Debug=on: 'Asm80Debug' wants a number, not 'on'\n");
}

}  // namespace

#endif  // DOVIRIVA_CLI
