// The command line, run as a separate program on small logs in a temporary
// directory: output formats, tool names, buffers, settings, errors and the
// walk guard.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifdef DOVIRIVA_CLI

namespace {

namespace fs = std::filesystem;

struct CliRun {
  int status = -1;  // exit code, -1 when the program did not exit normally
  std::string out, err;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteAll(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class CliTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/doviriva-cli-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = fs::canonical(pattern);
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Writes a file in the temporary directory; returns its name there.
  static std::string File(const std::string& name, const std::string& text) {
    WriteAll(dir_ / name, text);
    return name;
  }

  // Runs the program in the temporary directory with `args` (shell words).
  static CliRun Cli(const std::string& args, const std::string& input = "") {
    WriteAll(dir_ / "stdin.txt", input);
    std::string command = "cd '" + dir_.string() + "' && '" DOVIRIVA_CLI "' " + args +
                          " < stdin.txt > stdout.txt 2> stderr.txt";
    int raw = std::system(command.c_str());
    CliRun run;
    if (raw != -1 && WIFEXITED(raw)) run.status = WEXITSTATUS(raw);
    run.out = ReadAll(dir_ / "stdout.txt");
    run.err = ReadAll(dir_ / "stderr.txt");
    return run;
  }

  static fs::path dir_;
};

fs::path CliTest::dir_;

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

const char kGccGnu[] =
    "src/a.c:12:5: error: error: 'x' undeclared\n"
    "src/b.c:3: warning: : unused variable 'y'\n"
    "error: no input files\n"
    "lib/c.c:40:1: warning: note: declared here\n";

const char kGccJson[] =
    R"({"tool": "Gcc", "result": 2, "severity": "error", "file": "src/a.c", "line": 12, "column": 5, "message": "error: 'x' undeclared", "output_line": 2})"
    "\n"
    R"({"tool": "Gcc", "result": 1, "severity": "warning", "file": "src/b.c", "line": 3, "column": 0, "message": ": unused variable 'y'", "output_line": 5})"
    "\n"
    R"({"tool": "Gcc", "result": 2, "severity": "error", "file": null, "line": 1, "column": 0, "message": "no input files", "output_line": 6})"
    "\n"
    R"({"tool": "Gcc", "result": 1, "severity": "warning", "file": "lib/c.c", "line": 40, "column": 1, "message": "note: declared here", "output_line": 7})"
    "\n";

TEST_F(CliTest, GccLogInGnuFormat) {
  std::string log = File("gcc.log", kGccLog);
  CliRun run = Cli("parse --tool Gcc " + log);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, kGccGnu);
  EXPECT_EQ(run.err, "");
}

TEST_F(CliTest, GccLogInJsonLines) {
  std::string log = File("gcc.log", kGccLog);
  CliRun run = Cli("parse --tool Gcc --format json " + log);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, kGccJson);
}

TEST_F(CliTest, StandardInputIsReadWithDash) {
  CliRun run = Cli("parse --tool Gcc -", kGccLog);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, kGccGnu);
}

TEST_F(CliTest, ToolNameInEveryAcceptedForm) {
  std::string log = File("one.log", "a.c:2: oops\n");
  for (const char* name : {"Gcc", "gcc", "GCC", "_GccErrorInfo", "_gccerrorinfo", "_GCCERRORINFO"}) {
    CliRun run = Cli(std::string("parse --tool ") + name + " " + log);
    EXPECT_EQ(run.status, 0) << name << ": " << run.err;
    EXPECT_EQ(run.out, "a.c:2: error: oops\n") << name;
  }
}

TEST_F(CliTest, ProgramNameTakesTheSourceBufferName) {
  std::string log = File("exe.log", "gcc.exe:1: no input files\n");
  // The source file need not exist: the buffer is named as given.
  CliRun run = Cli("parse --tool Gcc --source src/main.c " + log);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "src/main.c:1: error: no input files\n");
}

TEST_F(CliTest, InvalidUtf8StaysValidJson) {
  std::string log = File("bytes.log", "src/\xff.c:1: bad \xfe byte\n");
  CliRun gnu = Cli("parse --tool Gcc " + log);
  EXPECT_EQ(gnu.out, "src/\xff.c:1: error: bad \xfe byte\n");
  CliRun json = Cli("parse --tool Gcc --format json " + log);
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out,
            "{\"tool\": \"Gcc\", \"result\": 2, \"severity\": \"error\", \"file\": \"src/\xef\xbf\xbd.c\", "
            "\"line\": 1, \"column\": 0, \"message\": \"bad \xef\xbf\xbd byte\", \"output_line\": 1}\n");
}

TEST_F(CliTest, LogWithoutMessagesPrintsNothing) {
  std::string log = File("clean.log", "make: Nothing to be done for 'all'.\n");
  CliRun run = Cli("parse --tool Gcc " + log);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
}

// Usage and input errors: exit 2, nothing on standard output, one line
// naming the problem.
TEST_F(CliTest, UsageAndInputErrors) {
  File("ok.log", "a.c:1: x\n");
  fs::create_directories(dir_ / "adir");
  struct Case {
    std::string args, message;
  } cases[] = {
      {"parse --tool gcx ok.log",
       "doviriva: unknown tool 'gcx'; closest known names: Gcc, CFW, iC96 ('doviriva list' shows all)"},
      {"parse --tool _GccErorInfo ok.log",
       "doviriva: unknown tool '_GccErorInfo'; closest known names: Gcc, VLC, CFW ('doviriva list' shows all)"},
      {"parse --tool Gcc missing.log", "doviriva: cannot read the log missing.log: No such file or directory"},
      {"parse --tool Gcc adir", "doviriva: cannot read the log adir: is a directory"},
      {"parse --tool Gcc --set NoSuchSetting=1 ok.log",
       "doviriva: unknown setting 'NoSuchSetting' in --set NoSuchSetting=1 (settings: RealiaSetCopybookExt, "
       "Asm80Debug, LodSetExt)"},
      // A parser is not a setting function.
      {"parse --tool Gcc --set _GccErrorInfo ok.log",
       "doviriva: unknown setting '_GccErrorInfo' in --set _GccErrorInfo (settings: RealiaSetCopybookExt, "
       "Asm80Debug, LodSetExt)"},
      {"parse ok.log", "doviriva: --tool is required (see doviriva --help)"},
      {"parse --tool Gcc --format xml ok.log", "doviriva: --format: xml not in {gnu,json,sarif,github,checkstyle} (see doviriva --help)"},
      {"--library ./none.so list",
       "doviriva: cannot load the parser library: ./none.so: cannot open shared object file: No such file or "
       "directory"},
  };
  for (const Case& c : cases) {
    CliRun run = Cli(c.args);
    EXPECT_EQ(run.status, 2) << c.args;
    EXPECT_EQ(run.out, "") << c.args;
    EXPECT_EQ(run.err, c.message + "\n") << c.args;
  }
}

TEST_F(CliTest, ListNamesEveryToolWithItsExportAndSet) {
  CliRun run = Cli("list");
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 123u);  // the product's four name tables
  std::string sets;
  for (const std::string& line : lines) {
    std::istringstream words(line);
    std::string base, exported, set, extra;
    words >> base >> exported >> set;
    std::string upper = base;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(exported, "_" + upper + "ERRORINFO") << line;
    EXPECT_FALSE(words >> extra) << line;
    sets += set;
  }
  EXPECT_EQ(sets, std::string(37, 'A') + std::string(32, 'B') + std::string(43, 'C') + std::string(11, 'D'));
  EXPECT_EQ(lines[12].substr(0, 4), "Gcc ");
  EXPECT_EQ(lines[37].substr(0, 6), "ArmCC ");
  EXPECT_EQ(lines[69].substr(0, 8), "AvMac11 ");
  EXPECT_EQ(lines[112].substr(0, 6), "F77L3 ");
  EXPECT_EQ(lines[122].substr(0, 8), "MasmA51 ");
}

TEST_F(CliTest, ShippedSampleLogParses) {
  CliRun run = Cli("parse --tool Gcc '" DOVIRIVA_SOURCE_DIR "/samples/gcc-build.log'");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "src/parse.c:8:21: error: error: assignment of read-only location ‘*(text + "
            "(sizetype)i)’\n"
            "src/parse.c:6:9: warning: : unused variable ‘unused’ [-Wunused-variable]\n"
            "src/parse.c:15:14: warning: : format ‘%d’ expects argument of type "
            "‘int’, but argument 2 has type ‘char *’ [-Wformat=]\n"
            "src/parse.c:16:12: error: error: ‘undefined_total’ undeclared (first use in "
            "this function)\n"
            "src/parse.c:16:12: warning: note: each undeclared identifier is reported only once for each function "
            "it appears in\n"
            "src/parse.c:17:1: warning: : control reaches end of non-void function [-Wreturn-type]\n"
            "src/report.c:7:12: error: error: expected ‘;’ before ‘r’\n"
            "src/report.c:16:1: warning: : control reaches end of non-void function [-Wreturn-type]\n");
}

// A stand-in parser library, built with the system's C compiler, whose
// parsers misbehave on purpose or report what the host showed them. Its host
// calls resolve against the host library the program itself links.
const char kStubLibrary[] = R"stub(
#include <stdint.h>
#include <stdio.h>
#include <string.h>
typedef uint32_t BufferHandle;
void RegisterFunction(const char*);
void AddErrorInfoName(const char*) __asm__("_ADDERRORINFONAME");
void ERRORSRCFILE(const char*);
void ERRORLINE(int32_t);
void ERRORCOLUMN(int32_t);
void ERRORMSGLINE(const char*);
int32_t GetOffset(void);
void SetOffset(int32_t);
char* GetLineText(int32_t);
void FreeString(char*);
BufferHandle GetCurrentBuffer(void);
BufferHandle SetCurrentBuffer(BufferHandle);
BufferHandle NextBuffer(int16_t);
BufferHandle GetOtherBuffer(int16_t);
uint32_t GetCurrentContext(void);
BufferHandle GetLinkedBuffer(uint32_t);
const char* GetBufferName(void);
int16_t IsSystemBuffer(BufferHandle);
int16_t ArgCount(void);
intptr_t CallFunction(const char*);
void ShowMessage(int16_t, const char*, ...);

static void announce(const char* name) {
  char prototype[64];
  snprintf(prototype, sizeof prototype, "int %s", name);
  RegisterFunction(prototype);
  AddErrorInfoName(name);
}

void stub_init(void) __asm__("_INIT");
void stub_init(void) {
  announce("_StallErrorInfo");
  announce("_CountErrorInfo");
  announce("_CycleErrorInfo");
  announce("_HostErrorInfo");
  announce("_GhostErrorInfo");
  RegisterFunction("BOOL Asm80Debug BOOL");
  RegisterFunction("BOOL StubSet LPSTR");
}

static int debug_calls, debug_value = -1;
int16_t asm80_debug(int16_t on) __asm__("ASM80DEBUG");
int16_t asm80_debug(int16_t on) { ++debug_calls; debug_value = on; return 1; }

static char set_value[64] = "unset";
int16_t stub_set(const char* v) __asm__("STUBSET");
int16_t stub_set(const char* v) {
  snprintf(set_value, sizeof set_value, "%s", ArgCount() ? v : "(no argument)");
  return 1;
}

/* The same message at the same cursor, for ever. */
int16_t stall(void) __asm__("_STALLERRORINFO");
int16_t stall(void) { ERRORSRCFILE("a.c"); ERRORLINE(1); ERRORMSGLINE("stuck"); return 2; }

/* Five messages without moving the cursor, each with its own line. */
static int count;
int16_t counter(void) __asm__("_COUNTERRORINFO");
int16_t counter(void) {
  if (count == 5) return 0;
  ERRORSRCFILE(0); ERRORLINE(++count); ERRORMSGLINE(0);
  return 1;
}

/* The cursor back and forth between two places. */
int16_t cycle(void) __asm__("_CYCLEERRORINFO");
int16_t cycle(void) { SetOffset(GetOffset() == 0 ? 1 : 0); ERRORLINE(1); return 2; }

static void add_name(char* out, size_t size, BufferHandle b) {
  BufferHandle was = SetCurrentBuffer(b);
  const char* name = GetBufferName();
  size_t n = strlen(out);
  snprintf(out + n, size - n, " %s%s", name ? name : "(unnamed)", IsSystemBuffer(b) ? "*" : "");
  SetCurrentBuffer(was);
}

/* One message that tells what the host set up for the walk. */
static int host_done;
int16_t host_info(void) __asm__("_HOSTERRORINFO");
int16_t host_info(void) {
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
  ERRORSRCFILE(0);
  ERRORLINE(0);
  ERRORMSGLINE(msg);
  return 1;
}
)stub";

class CliStubTest : public CliTest {
 protected:
  static void SetUpTestSuite() {
    CliTest::SetUpTestSuite();
    WriteAll(dir_ / "stub.c", kStubLibrary);
    std::string command = "cc -shared -fPIC -o '" + (dir_ / "stub.so").string() + "' '" +
                          (dir_ / "stub.c").string() + "' 2>'" + (dir_ / "stub.err").string() + "'";
    built_ = std::system(command.c_str()) == 0;
  }
  void SetUp() override { ASSERT_TRUE(built_) << ReadAll(dir_ / "stub.err"); }
  static bool built_;
};

bool CliStubTest::built_ = false;

TEST_F(CliStubTest, StalledWalkStopsWithExitThree) {
  std::string log = File("any.log", "line one\nline two\n");
  CliRun run = Cli("parse --library ./stub.so --tool Stall " + log);
  EXPECT_EQ(run.status, 3);
  // The first report and two repeats are printed; the third repeat stops it.
  EXPECT_EQ(run.out, "a.c:1: error: stuck\na.c:1: error: stuck\na.c:1: error: stuck\n");
  EXPECT_EQ(run.err,
            "doviriva: the Stall parser makes no progress at output line 1 (same message 4 times in a row); walk "
            "stopped\n");
}

TEST_F(CliStubTest, NewRecordAtTheSameCursorIsProgress) {
  std::string log = File("any.log", "line one\n");
  CliRun run = Cli("parse --library ./stub.so --tool Count --format json " + log);
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 5u) << run.out;
  EXPECT_EQ(lines[4],
            R"({"tool": "Count", "result": 1, "severity": "warning", "file": null, "line": 5, "column": 0, "message": null, "output_line": 1})");
  CliRun gnu = Cli("parse --library ./stub.so --tool Count " + log);
  EXPECT_EQ(gnu.out, "warning\nwarning\nwarning\nwarning\nwarning\n");
}

TEST_F(CliStubTest, CursorGoingRoundInCirclesStopsWithExitThree) {
  std::string log = File("two.log", "ab\n");
  CliRun run = Cli("parse --library ./stub.so --tool Cycle " + log);
  EXPECT_EQ(run.status, 3);
  EXPECT_FALSE(run.out.empty());
  EXPECT_NE(run.err.find("more than the output can hold; walk stopped\n"), std::string::npos) << run.err;
  EXPECT_EQ(Lines(run.err).size(), 1u);
}

TEST_F(CliStubTest, ParserWithoutExportIsAnInputError) {
  std::string log = File("any.log", "x\n");
  CliRun run = Cli("parse --library ./stub.so --tool ghost " + log);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "doviriva: the parser library has no parser for Ghost (no export _GHOSTERRORINFO)\n");
}

TEST_F(CliStubTest, BuffersDirectoriesAndSettingsReachTheParser) {
  std::string log = File("out.log", "first\nsecond\n");
  File("main.c", "int main;\nint other;\n");
  struct Case {
    std::string options, message;
  } cases[] = {
      {"", "buffers: out.log* | source: | other: | exec " + dir_.string() +
               " | debug 0 after 1 calls | set unset | at 0"},
      {"--source main.c --other other.txt --buffer x1 --buffer x2 --exec-dir /build/dir --set StubSet=hello",
       "buffers: out.log* main.c other.txt x1 x2 | source: main.c 'int main;' | other: other.txt | exec /build/dir "
       "| debug 0 after 1 calls | set hello | at 0"},
      // A source that does not exist is an empty buffer of that name.
      {"--source nothing.c --set stubset",
       "buffers: out.log* nothing.c | source: nothing.c '' | other: | exec " + dir_.string() +
           " | debug 0 after 1 calls | set (no argument) | at 0"},
      // The user's own debug setting replaces the command line's.
      {"--set Asm80Debug=1", "buffers: out.log* | source: | other: | exec " + dir_.string() +
                                 " | debug 1 after 1 calls | set unset | at 0"},
  };
  for (const Case& c : cases) {
    CliRun run = Cli("parse --library ./stub.so --tool Host --format json " + c.options + " " + log);
    EXPECT_EQ(run.status, 0) << c.options << ": " << run.err;
    EXPECT_EQ(run.out, "{\"tool\": \"Host\", \"result\": 1, \"severity\": \"warning\", \"file\": null, \"line\": 0, "
                       "\"column\": 0, \"message\": \"" +
                           c.message + "\", \"output_line\": 1}\n")
        << c.options;
    // ShowMessage text goes to standard error.
    EXPECT_EQ(run.err, "host parser called 1 time\n") << c.options;
  }
}

TEST_F(CliStubTest, BadSettingValueIsAnInputError) {
  std::string log = File("any.log", "x\n");
  CliRun run = Cli("parse --library ./stub.so --tool Host --set Asm80Debug=on " + log);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "doviriva: --set Asm80Debug=on: 'Asm80Debug' wants a number, not 'on'\n");
}

}  // namespace

#endif  // DOVIRIVA_CLI
