// CI gates: --baseline keeps only the messages new since an earlier json or
// sarif output, matched by kind, file and text so that moved lines still
// match; --max-warnings and --max-errors fail past a count; the summary on
// a terminal says how many are new, fixed and unchanged.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/cli_run.h"

#ifdef DOVIRIVA_CLI

namespace {

using cli_run::Outcome;
using cli_run::Quote;
using cli_run::TerminalStderr;

class CliGatesTest : public cli_run::EchoSuite {
 protected:
  static void SetUpTestSuite() {
    EchoSuite::SetUpTestSuite();
    // Before: two warnings alike in a.c, one error in b.c, one in gone.c.
    File("before.log", "a.c|10|1|1|w\na.c|20|1|1|w\nb.c|5|2|2|e\ngone.c|1|0|2|fixed since\n");
    // After: lines moved, gone.c fixed, a third w in a.c and a new error.
    File("clean.log", "no message here\n");
    File("after.log", "a.c|12|1|1|w\na.c|22|1|1|w\na.c|30|1|1|w\nb.c|9|2|2|e\nc.c|3|0|2|new error\n");
  }
};

TEST_F(CliGatesTest, BaselineOfEitherFormatKeepsOnlyNewMessages) {
  ASSERT_EQ(Echo("--format json before.log > before.json").status, 0);
  ASSERT_EQ(Echo("--format sarif before.log > before.sarif").status, 0);
  // The same earlier walk, named by absolute names: they match too.
  ASSERT_EQ(Echo("--format json --paths absolute before.log > absolute.json").status, 0);
  for (const std::string baseline : {"before.json", "before.sarif", "absolute.json"}) {
    Outcome run = Echo("--baseline " + baseline + " after.log");
    EXPECT_EQ(run.status, 0) << baseline << run.err;
    EXPECT_EQ(run.out, "a.c:30:1: warning: w\nc.c:3: error: new error\n") << baseline;
    EXPECT_EQ(run.err, "") << baseline;
  }
  // Any output format; the walk against itself reports nothing.
  Outcome run = Echo("--baseline before.sarif --format json after.log");
  EXPECT_EQ(cli_run::Lines(run.out).size(), 2u) << run.out;
  run = Echo("--baseline before.json before.log");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  // Text that changed is a new message.
  File("reworded.log", "b.c|5|2|2|e, reworded\n");
  EXPECT_EQ(Echo("--baseline before.json reworded.log").out, "b.c:5:2: error: e, reworded\n");
  // An empty earlier output holds no message: everything is new.
  File("empty.json", "");
  EXPECT_EQ(cli_run::Lines(Echo("--baseline empty.json after.log").out).size(), 5u);
}

TEST_F(CliGatesTest, GatesCountMessagesPastTheLimit) {
  ASSERT_EQ(Echo("--format json before.log > before.json").status, 0);
  const std::vector<cli_run::Case> cases = {
      {"warnings_at_limit", "--max-warnings 3 after.log > /dev/null", 0, "", ""},
      {"warnings_past_limit", "--max-warnings 2 after.log > /dev/null", 1, "",
       "doviriva: 3 warnings, more than --max-warnings 2\n"},
      {"errors_past_limit", "--max-errors 1 after.log > /dev/null", 1, "",
       "doviriva: 2 errors, more than --max-errors 1\n"},
      {"both_past", "--max-errors 0 --max-warnings 0 after.log > /dev/null", 1, "",
       "doviriva: 2 errors, more than --max-errors 0\ndoviriva: 3 warnings, more than --max-warnings 0\n"},
      {"zero_on_clean", "--max-errors 0 --max-warnings 0 clean.log > /dev/null", 0, "", ""},
      // Against the baseline only the new messages count.
      {"baseline_new_only", "--baseline before.json --max-warnings 1 --max-errors 1 after.log > /dev/null", 0, "",
       ""},
      {"baseline_new_past", "--baseline before.json --max-errors 0 after.log > /dev/null", 1, "",
       "doviriva: 1 error, more than --max-errors 0\n"},
      {"input_error_outranks", "--max-errors 0 after.log missing.log > /dev/null", 2},
      cli_run::Refused("negative", "--max-warnings -1 after.log",
                       "--max-warnings: wants a count (0 or more), not -1 (see doviriva --help)"),
      cli_run::Refused("not_a_number", "--max-errors many after.log",
                       "--max-errors: wants a count (0 or more), not many (see doviriva --help)"),
      cli_run::Refused("missing_baseline", "--baseline nowhere.json after.log",
                       "--baseline nowhere.json: cannot be read (No such file or directory)"),
      cli_run::Refused("not_an_output", "--baseline before.log after.log",
                       "--baseline before.log: not a json or sarif output of doviriva"),
  };
  for (const cli_run::Case& c : cases) {
    SCOPED_TRACE(c.name);
    cli_run::ExpectOutcome(Echo(c.args), c);
  }
  // run gates a build that succeeded the same way.
  Outcome run = Cli("run --library ./echo.so --tool Echo --max-warnings 0 -- printf 'a.c|1|0|1|w\\n'");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "a.c|1|0|1|w\ndoviriva: 1 warning, more than --max-warnings 0\n");
}

// A baseline that is not one of our outputs, or is one with a field of
// the wrong kind, is refused with what is wrong: never an abort, never
// taken for an empty baseline.
TEST_F(CliGatesTest, MalformedBaselinesAreRefused) {
  File("tool5.json", "{\"tool\":5,\"text\":\"x\"}\n");
  File("level_null.json", "{\"tool\":\"Echo\",\"text\":\"x\"}\n{\"tool\":\"Echo\",\"level\":null,\"text\":\"x\"}\n");
  File("result_text.json", "{\"tool\":\"Echo\",\"result\":\"2\",\"text\":\"x\"}\n");
  File("results5.sarif", "{\"runs\":[{\"results\":[5]}]}");
  File("prints_text.sarif", "{\"runs\":[{\"results\":[{\"partialFingerprints\":\"x\"}]}]}");
  File("print_number.sarif", "{\"runs\":[{\"results\":[{\"partialFingerprints\":{\"doviriva/v1\":5}}]}]}");
  File("runs_nested.sarif", "{\"runs\":[[{\"results\":[]}]]}");
  File("runs_object.sarif", "{\"runs\":{}}");
  File("cut.sarif", "{\"runs\":[{\"results\":[");
  std::filesystem::create_directories(dir_ / "adir");
  const std::string not_ours = ": not a json or sarif output of doviriva";
  const std::vector<cli_run::Case> cases = {
      cli_run::Refused("tool_number", "--baseline tool5.json after.log",
                       "--baseline tool5.json: line 1: \"tool\" is not a string"),
      cli_run::Refused("level_null", "--baseline level_null.json after.log",
                       "--baseline level_null.json: line 2: \"level\" is not a string"),
      cli_run::Refused("result_text", "--baseline result_text.json after.log",
                       "--baseline result_text.json: line 1: \"result\" is not a whole number"),
      cli_run::Refused("result_number", "--baseline results5.sarif after.log",
                       "--baseline results5.sarif" + not_ours + " (a result that is not an object)"),
      cli_run::Refused("prints_text", "--baseline prints_text.sarif after.log",
                       "--baseline prints_text.sarif" + not_ours + " (\"partialFingerprints\" that is not an object)"),
      cli_run::Refused("print_number", "--baseline print_number.sarif after.log",
                       "--baseline print_number.sarif" + not_ours + " (a fingerprint that is not a string)"),
      cli_run::Refused("runs_nested", "--baseline runs_nested.sarif after.log",
                       "--baseline runs_nested.sarif" + not_ours + " (a run that is not an object)"),
      cli_run::Refused("runs_object", "--baseline runs_object.sarif after.log",
                       "--baseline runs_object.sarif" + not_ours + " (\"runs\" that is not a list)"),
      cli_run::Refused("cut", "--baseline cut.sarif after.log",
                       "--baseline cut.sarif" + not_ours + " (not valid JSON at byte 22)"),
      cli_run::Refused("directory", "--baseline adir after.log",
                       "--baseline adir: is a directory, not a json or sarif output of doviriva"),
      cli_run::Refused("device", "--baseline /dev/zero after.log",
                       "--baseline /dev/zero: is not a regular file, not a json or sarif output of doviriva"),
  };
  for (const cli_run::Case& c : cases) {
    SCOPED_TRACE(c.name);
    cli_run::ExpectOutcome(Echo(c.args), c);
  }
  // run refuses it before it starts the build.
  Outcome run = Cli("run --library ./echo.so --tool Echo --baseline tool5.json -- touch built");
  EXPECT_EQ(run.status, 2);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "built"));
  // A baseline through a pipe is read as it comes.
  ASSERT_EQ(Echo("--format sarif before.log > before.sarif").status, 0);
  EXPECT_EQ(Echo("--baseline <(cat before.sarif) after.log").out, "a.c:30:1: warning: w\nc.c:3: error: new error\n");
}

TEST_F(CliGatesTest, SummarySaysNewFixedAndUnchanged) {
  ASSERT_EQ(Echo("--format sarif before.log > before.sarif").status, 0);
  int status = -1;
  // New: the third w and c.c's error; unchanged: two w and b.c's e; fixed: gone.c.
  EXPECT_EQ(TerminalStderr(dir_, "parse --library ./echo.so --tool Echo --baseline before.sarif after.log", &status),
            "1 error, 1 warning, 0 notes in after.log; 2 new, 1 fixed, 3 unchanged since the baseline\r\n");
  EXPECT_EQ(status, 0);
}

}  // namespace

#endif  // DOVIRIVA_CLI
