// `doviriva run`: the build command's output passed on as it comes, one
// stream for its standard output and error, then walked; the command's own
// exit status; the directory it ran in for ExecQCmndDir and relative names.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/cli_run.h"

#ifdef DOVIRIVA_CLI

namespace {

using cli_run::Outcome;
using cli_run::Quote;

// One message per walk: what ExecQCmndDir answers and the log's first line.
const char kWhereLibrary[] = R"stub(
#include <cstdint>
#include <cstdio>

#include "frame/names.h"
#include "host/kesboot.h"
#include "host/kestrel.h"
#include "parsers/parser.h"

void FrameInit(void) {
  RegisterFunction("int _WhereErrorInfo");
  AddErrorInfoName("_WhereErrorInfo");
}

static int done;
DOVIRIVA_EXPORT(WhereErrorInfo, "_WHEREERRORINFO") {
  if (done++) return 0;
  char* first = GetLineText(0x7fff);
  char message[2048];
  snprintf(message, sizeof message, "exec %s | first line '%s'", (const char*)CallFunction("ExecQCmndDir"),
           first ? first : "");
  FreeString(first);
  GotoLineEnd();
  ERRORSRCFILE(nullptr);
  ERRORLINE(0);
  ERRORMSGLINE(message);
  return 1;
}
)stub";

class CliRunTest : public cli_run::TempDirSuite {
 protected:
  static void SetUpTestSuite() {
    TempDirSuite::SetUpTestSuite();
    where_error_ = BuildStub("where", kWhereLibrary);
  }
  static inline std::string where_error_;
};

// Standard output and error of the command go through one pipe: on our
// standard error in the order the command wrote them; the messages on
// standard output after it.
TEST_F(CliRunTest, PassesTheOutputOnInOrderAndWalksIt) {
  Outcome run = Cli("run --tool Gcc -- sh -c " +
                    Quote("echo 'a.c:1: warning: one'; echo 'to stderr' >&2; echo 'b.c:2: two'; "
                          "echo 'c.c:3:4: error: three' >&2; printf 'no line feed'"));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "a.c:1: warning: one\nto stderr\nb.c:2: two\nc.c:3:4: error: three\nno line feed");
  EXPECT_EQ(run.out, "a.c:1: warning: one\nb.c:2: error: two\nc.c:3:4: error: three\n");
}

TEST_F(CliRunTest, StandardInputReachesTheCommand) {
  Outcome run = Cli("run --tool Gcc --format json -- cat", "x.c:5: bad\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "x.c:5: bad\n");
  EXPECT_NE(run.out.find(R"("file": "x.c", "line": 5, "column": 0, "message": "bad")"), std::string::npos)
      << run.out;
}

// The exit status is the command's own; a command that cannot be run
// exits as a shell reports it.
class CliRunExitStatus : public CliRunTest, public ::testing::WithParamInterface<cli_run::Case> {
 protected:
  void SetUp() override {
    File("plain.txt", "not a program\n");
    chmod((dir_ / "plain.txt").c_str(), 0644);
    File("orphan.sh", "#!/no/such/shell -e\necho hi\n");
    chmod((dir_ / "orphan.sh").c_str(), 0755);
    std::filesystem::create_directories(dir_ / "adir");
  }
};

TEST_P(CliRunExitStatus, OfTheCommand) {
  const cli_run::Case& c = GetParam();
  cli_run::ExpectOutcome(Cli("run --tool Gcc -- " + c.args), c);
}

const cli_run::Case kCommands[] = {
    // A command that prints nothing is noted as such: there is no log file.
    {"prints_nothing", "true", 0, std::nullopt, "doviriva: the command true printed nothing\n"},
    {"exit_3", "sh -c 'echo a.c:1: bad; exit 3'", 3, std::nullopt, "a.c:1: bad\n"},
    {"killed", "sh -c 'echo a.c:1: bad; kill -TERM $$'", 128 + 15, std::nullopt, "a.c:1: bad\n"},
    // An interrupt meant for the command does not end the walk after it.
    {"interrupt_for_the_command", "sh -c 'kill -INT $PPID; echo a.c:1: late'", 0, std::nullopt, "a.c:1: late\n"},
    {"no_such_program", "./no-such-program", 127, std::nullopt,
     "doviriva: cannot run ./no-such-program: No such file or directory\n"},
    {"not_on_the_path", "no-such-program-on-path", 127, std::nullopt,
     "doviriva: cannot run no-such-program-on-path: No such file or directory\n"},
    {"not_executable", "./plain.txt", 126, std::nullopt, "doviriva: cannot run ./plain.txt: Permission denied\n"},
    {"a_directory", "./adir", 126, std::nullopt, "doviriva: cannot run ./adir: is a directory\n"},
    {"missing_interpreter", "./orphan.sh", 127, std::nullopt,
     "doviriva: cannot run ./orphan.sh: its interpreter /no/such/shell (its #! line) was not found\n"},
};

TABLE_TESTS(CliRun, CliRunExitStatus, kCommands);

// ExecQCmndDir answers the directory the command ran in; relative names in
// its output are relative to that directory.
TEST_F(CliRunTest, TheDirectoryTheCommandRanIn) {
  ASSERT_EQ(where_error_, "");
  std::filesystem::create_directories(dir_ / "sub" / "deeper");
  const std::string top = dir_.string(), sub = (dir_ / "sub").string();
  struct Case {
    std::string options, message;
  } cases[] = {
      {"-- pwd", "exec " + top + " | first line '" + top + "'"},
      {"--cwd sub -- pwd", "exec " + sub + " | first line '" + sub + "'"},
      {"--cwd sub/deeper/.. -- pwd", "exec " + sub + " | first line '" + sub + "'"},
      {"--cwd sub --exec-dir /usr -- pwd", "exec /usr | first line '" + sub + "'"},
  };
  for (const Case& c : cases) {
    Outcome run = Cli("run --library ./where.so --tool Where --format json " + c.options);
    EXPECT_EQ(run.status, 0) << c.options << ": " << run.err;
    EXPECT_NE(run.out.find("\"message\": \"" + c.message + "\""), std::string::npos) << c.options << ": " << run.out;
  }
  Outcome relative = Cli("run --tool Gcc --cwd sub --paths absolute -- printf 'a.c:1: x\\n'");
  EXPECT_EQ(relative.out, sub + "/a.c:1: error: x\n") << relative.err;
}

TEST_F(CliRunTest, AutoToolWalksWithTheDetectedTool) {
  File("watcom.txt", "foo.c(7): Warning! W201: unreachable code\nfoo.c(9) : Error! E1009: bad: thing\n");
  Outcome run = Cli("run --tool auto --format json -- cat watcom.txt");
  EXPECT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(cli_run::Lines(run.out).size(), 2u) << run.out;
  EXPECT_EQ(run.out.find(R"({"tool": "Watcom", "result": 1, "severity": "warning", "file": "foo.c", "line": 7)"), 0u)
      << run.out;
}

// A command that leaves a process behind holding its output: the walk
// starts once the command has ended and its output has gone quiet, with a
// note, instead of waiting for the process.
TEST_F(CliRunTest, AProcessLeftHoldingTheOutputDoesNotHoldTheWalk) {
  const auto start = std::chrono::steady_clock::now();
  Outcome run = Cli("run --tool Gcc -- sh -c " + Quote("echo 'a.c:1: warning: one'; sleep 30 &"));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::seconds(10));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "a.c:1: warning: one\n");
  EXPECT_NE(run.err.find("doviriva: note: a process the command started still holds its output open"),
            std::string::npos)
      << run.err;
  // A command whose output ends with it gets no note.
  run = Cli("run --tool Gcc -- sh -c " + Quote("echo 'a.c:1: warning: one'"));
  EXPECT_EQ(run.err, "a.c:1: warning: one\n");
}

// SIGTERM or SIGHUP to `run` reaches the command, which would otherwise be
// left running; what it printed is still walked, and the exit status is
// the command's.
// The signal may come while a walk of the output so far runs in a worker
// (the slower the walk, the likelier): it still reaches the command, and the
// walk goes on.
TEST_F(CliRunTest, TerminationIsPassedOnToTheCommand) {
  for (const char* sig : {"TERM", "HUP"}) {
    SCOPED_TRACE(sig);
    std::filesystem::remove(dir_ / "ended");
    const std::string script = std::string("trap 'echo ended > ended; exit 5' ") + sig +
                               "; echo 'a.c:1: warning: before'; touch started; while :; do sleep 0.1; done";
    const std::string command = Quote(cli_run::kProgram) + " run --tool Gcc -- sh -c " + Quote(script) +
                                " > out.txt 2> err.txt & runner=$!; "
                                "for i in $(seq 100); do [ -e started ] && break; sleep 0.1; done; "
                                "kill -" + sig + " $runner; wait $runner; echo \"status $?\"";
    std::filesystem::remove(dir_ / "started");
    Outcome run = cli_run::Shell(dir_, command);
    EXPECT_EQ(run.out, "status 5\n");
    EXPECT_TRUE(std::filesystem::exists(dir_ / "ended"));
    EXPECT_EQ(cli_run::ReadAll(dir_ / "out.txt"), "a.c:1: warning: before\n");
  }
}

// Problems with the options are found before the command runs.
class CliRunUsageErrors : public CliRunTest, public ::testing::WithParamInterface<cli_run::Case> {};

TEST_P(CliRunUsageErrors, CommandNotRun) { cli_run::ExpectOutcome(Cli(GetParam().args), GetParam()); }

const cli_run::Case kUsageErrors[] = {
    cli_run::Refused("no_command", "run --tool Gcc", "command is required (see doviriva --help)"),
    cli_run::Refused("no_such_cwd", "run --tool Gcc --cwd no-such-dir -- echo ran",
                     "--cwd no-such-dir: no such directory"),
    cli_run::Refused("unknown_tool", "run --tool gcx -- echo ran",
                     "unknown tool 'gcx'; closest known names: Gcc, ECJ, mix ('doviriva list' shows all)"),
    cli_run::Refused("unknown_setting", "run --tool Gcc --set NoSuch -- echo ran",
                     "unknown setting 'NoSuch' in --set NoSuch (settings: RealiaSetCopybookExt, Asm80Debug, "
                     "LodSetExt)"),
};

TABLE_TESTS(CliRun, CliRunUsageErrors, kUsageErrors);

}  // namespace

#endif  // DOVIRIVA_CLI
