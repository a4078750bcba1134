// Many logs in one parse: each walked on its own, in worker processes
// (--jobs), reported in the order of the arguments as one run of each alone
// would report them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli_run.h"

#ifdef DOVIRIVA_CLI

namespace {

using cli_run::Lines;
using cli_run::Outcome;

// A parser library whose parser keeps a count of its calls in the process
// (as the stateful parsers keep their state), one message per line:
//   line "die"    the process ends itself with SIGTERM
//   line "stall"  the same message at the same place for ever
//   line "show X" the message, and X shown to the user
//   other lines   a message whose line number is the process's call count
const char kCountsLibrary[] = R"stub(
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "frame/names.h"
#include "host/kesboot.h"
#include "host/kestrel.h"
#include "parsers/parser.h"

void FrameInit(void) {
  RegisterFunction("int _CountsErrorInfo");
  AddErrorInfoName("_CountsErrorInfo");
}

static int calls;

DOVIRIVA_EXPORT(CountsErrorInfo, "_COUNTSERRORINFO") {
  if (GetChar() == -1) {
    int32_t before = GetOffset();
    NextChar(1);
    if (GetOffset() == before) return 0;
  }
  char* text = GetLineText(0x7fff);
  if (!text || !*text) { FreeString(text); return 0; }
  ++calls;
  if (strcmp(text, "die") == 0) kill(getpid(), SIGTERM);
  ERRORSRCFILE("a.c");
  ERRORLINE(calls);
  ERRORCOLUMN(0);
  ERRORMSGLINE(text);
  if (strcmp(text, "stall") == 0) {  /* the cursor stays at the line's start */
    ERRORLINE(1);
    FreeString(text);
    return 2;
  }
  if (strncmp(text, "show ", 5) == 0) ShowMessage(3, "%s", text + 5);
  GotoLineEnd();
  FreeString(text);
  return 1;
}
)stub";

class CliJobsTest : public cli_run::TempDirSuite {
 protected:
  static void SetUpTestSuite() {
    TempDirSuite::SetUpTestSuite();
    counts_error_ = BuildStub("counts", kCountsLibrary);
  }
  // One run per log, one after the other: what many logs must add up to.
  static Outcome OneByOne(const std::string& options, const std::vector<std::string>& logs,
                          const std::string& input = "") {
    Outcome all;
    all.status = 0;
    for (const std::string& log : logs) {
      Outcome one = Cli(options + " " + log, input);
      all.out += one.out;
      all.err += one.err;
      all.status = std::max(all.status, one.status);
    }
    return all;
  }
  static std::string Joined(const std::vector<std::string>& logs) {
    std::string out;
    for (const std::string& log : logs) out += " " + log;
    return out;
  }
  static inline std::string counts_error_;
};

// A gcc log of `messages` messages between make's directory lines, some of
// them warnings, each message with its source and caret lines.
std::string GccLog(const std::string& dir, int messages) {
  std::string log = "make[1]: Entering directory '" + dir + "'\n";
  for (int i = 1; i <= messages; ++i) {
    log += "src/m" + std::to_string(i % 7) + ".c:" + std::to_string(i) + ":" + std::to_string(i % 40 + 1) +
           (i % 3 ? ": error: 'x" : ": warning: unused 'x") + std::to_string(i) + "'\n";
    log += "   " + std::to_string(i) + " |   x = y;\n      |   ^\n";
  }
  return log + "make[1]: Leaving directory '" + dir + "'\n";
}

// Logs of very different sizes, the largest first: the small ones finish
// long before it, and still come after it.
TEST_F(CliJobsTest, ManyLogsReportAsOneRunOfEachInArgumentOrder) {
  File("huge.log", GccLog("/build/huge", 8000));
  File("one.log", "a.c:1: warning: one\n");
  File("empty.log", "");
  File("mid.log", GccLog("/build/mid", 300));
  File("two.log", "b.c:2: first\nc.c:3:4: error: second\n");
  const std::vector<std::string> logs{"huge.log", "one.log", "empty.log", "mid.log", "-", "two.log", "one.log"};
  const std::string input = GccLog("/build/stdin", 5);
  for (const char* format : {"gnu", "json"}) {
    SCOPED_TRACE(format);
    const std::string options = std::string("parse --tool Gcc --format ") + format;
    Outcome alone = OneByOne(options, logs, input);
    ASSERT_EQ(alone.status, 0) << alone.err;
    ASSERT_EQ(Lines(alone.out).size(), 8000u + 300 + 5 + 1 + 2 + 1);
    for (const char* jobs : {"", " --jobs 1", " --jobs 4", " -j 16"}) {
      Outcome many = Cli(options + jobs + Joined(logs), input);
      EXPECT_EQ(many.status, 0) << jobs << ": " << many.err;
      EXPECT_TRUE(many.out == alone.out) << jobs << ": the output differs from one run per log";
      EXPECT_EQ(many.err, alone.err) << jobs;
    }
  }
}

// Every log starts from fresh parser state: the call count starts at 1 in
// each, however many logs a worker could have walked before.
TEST_F(CliJobsTest, EveryLogStartsFromFreshParserState) {
  ASSERT_EQ(counts_error_, "");
  File("a.log", "one\ntwo\n");
  File("b.log", "three\n");
  for (const char* jobs : {"--jobs 1", "--jobs 2", "--jobs 8"}) {
    Outcome run = Cli(std::string("parse --library ./counts.so --tool Counts ") + jobs + " a.log b.log a.log");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "a.c:1: warning: one\na.c:2: warning: two\n"
              "a.c:1: warning: three\n"
              "a.c:1: warning: one\na.c:2: warning: two\n")
        << jobs;
  }
}

// The parsers that keep state between calls, with a setting that must hold
// for every log.
TEST_F(CliJobsTest, StatefulParsersAndSettingsPerLog) {
  File("lod1.log",
       "LOD180 V1.0\nERROR (104) Undefined symbol FOO\n    Module      File\n    ------      ----\n"
       "main    main\n_util   util\n");
  File("lod2.log", "ERROR: (7) Multiply defined BAR\n h\n -\nmod2 m2\nmod3 m3\n");
  File("cob1.log", "START COPY (20) CUSTREC.CPY\n  3 (21) E  first\nRESUME SOURCE\n  4 (30) W  second\n");
  File("cob2.log", "  1 (12) S  Fatal error\n START COPY (5) CUSTREC\n  1 ( 6) C  y\n RESUME SOURCE\n");
  struct Case {
    std::string options;
    std::vector<std::string> logs;
    std::string want;
  } cases[] = {
      {"parse --tool Lod180 --set LodSetExt=lst",
       {"lod1.log", "lod2.log", "lod1.log"},
       "main.lst: error: Undefined symbol FOO main\nutil.lst: error: Undefined symbol FOO _util\n"
       "m2.lst: error: Multiply defined BAR mod2\nm3.lst: error: Multiply defined BAR mod3\n"
       "main.lst: error: Undefined symbol FOO main\nutil.lst: error: Undefined symbol FOO _util\n"},
      {"parse --tool RealiaCobol --source PROG.CBL --set RealiaSetCopybookExt=.COB",
       {"cob1.log", "cob2.log", "cob1.log"},
       "CUSTREC.COB:21: error: first\nPROG.CBL:30: warning: second\n"
       "PROG.CBL:12: error: Fatal error\nCUSTREC.COB:6: warning: y\n"
       "CUSTREC.COB:21: error: first\nPROG.CBL:30: warning: second\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    Outcome alone = OneByOne(c.options, c.logs);
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(alone.out, c.want);
    // The logs right behind --set stay logs.
    for (const char* jobs : {"", " --jobs 1", " --jobs 3"}) {
      Outcome many = Cli(c.options + jobs + Joined(c.logs));
      EXPECT_EQ(many.status, 0) << many.err;
      EXPECT_EQ(many.out, alone.out) << jobs;
    }
  }
}

// A log that cannot be walked gives its one line, at its turn; the others
// still run, and the exit code is the worst of all.
TEST_F(CliJobsTest, FailingLogsDoNotStopTheOthers) {
  ASSERT_EQ(counts_error_, "");
  File("ok.log", "fine\n");
  File("stall.log", "before\nstall\n");
  File("show.log", "show first note\nplain\nshow second note\n");
  File("die.log", "die\n");
  std::filesystem::create_directories(dir_ / "adir");
  for (const char* jobs : {"--jobs 1", "--jobs 4"}) {
    SCOPED_TRACE(jobs);
    Outcome run = Cli(std::string("parse --library ./counts.so --tool Counts ") + jobs +
                      " ok.log missing.log show.log adir stall.log die.log ok.log");
    // The stalled walk (3) is worse than an unreadable log (2); the worker
    // ended by a signal reports as a shell would.
    EXPECT_EQ(run.status, 128 + 15);
    EXPECT_EQ(run.out,
              "a.c:1: warning: fine\n"
              "a.c:1: warning: show first note\na.c:2: warning: plain\na.c:3: warning: show second note\n"
              "a.c:1: warning: before\na.c:1: error: stall\na.c:1: error: stall\na.c:1: error: stall\n"
              "a.c:1: warning: fine\n");
    EXPECT_EQ(run.err,
              "doviriva: cannot read the log missing.log: No such file or directory\n"
              "first note\nsecond note\n"
              "doviriva: cannot read the log adir: is a directory\n"
              "doviriva: the Counts parser makes no progress at output line 2 (same message 4 times in a row); "
              "walk stopped\n"
              "doviriva: the walk of die.log ended by signal 15 (Terminated)\n");
  }
  Outcome worst = Cli("parse --library ./counts.so --tool Counts ok.log missing.log stall.log");
  EXPECT_EQ(worst.status, 3) << worst.err;
}

// --jobs takes a whole number, 0 for one per processor; anything else is
// refused in the same one line, by parse and detect alike.
TEST_F(CliJobsTest, JobsMustBeAWholeNumber) {
  File("x.log", "a.c:1: x\n");
  for (const char* command : {"parse --tool Gcc", "detect"}) {
    for (const char* jobs : {"-2", "-1", "abc", "1.5", "''", "4x", "99999999999"}) {
      SCOPED_TRACE(std::string(command) + " --jobs " + jobs);
      Outcome run = Cli(std::string(command) + " --jobs " + jobs + " x.log x.log");
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.out, "");
      const std::string shown = std::string(jobs) == "''" ? "" : jobs;
      EXPECT_EQ(run.err, "doviriva: --jobs " + shown + ": wants a whole number, 0 or more (0: one per processor)\n");
    }
  }
  Outcome zero = Cli("parse --tool Gcc --jobs 0 x.log x.log");
  EXPECT_EQ(zero.status, 0) << zero.err;
  EXPECT_EQ(zero.out, "a.c:1: error: x\na.c:1: error: x\n");
}

}  // namespace

#endif  // DOVIRIVA_CLI
