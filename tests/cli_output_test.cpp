// What every command does with its standard output: a write that fails is
// named and fails the command; bytes from a log reach a terminal only in a
// form that cannot steer it; the progress line of a long walk on a terminal.
#include "tests/cli_run.h"

#ifdef DOVIRIVA_CLI

namespace {

using cli_run::Outcome;

class CliOutputTest : public cli_run::TempDirSuite {};

// Every command, with standard output on a full device or closed: exit 2
// and one line that names the failed write; a reader that goes away ends
// the output quietly.
TEST_F(CliOutputTest, EveryCommandNamesAFailedWrite) {
  File("a.log", "a.c:1: error: x\n");
  const char* commands[] = {"list", "--help", "--version", "parse --help", "detect a.log", "parse --tool Gcc a.log",
                            "run --tool Gcc -- echo a.c:1: error: x"};
  for (const char* command : commands) {
    SCOPED_TRACE(command);
    Outcome full = Cli(std::string(command) + " > /dev/full");
    EXPECT_EQ(full.status, 2);
    // run passes the command's output on to standard error first.
    EXPECT_EQ(cli_run::Lines(full.err).back(), "doviriva: cannot write the output: No space left on device");
    Outcome closed = Cli(std::string(command) + " >&-");
    EXPECT_EQ(closed.status, 2);
    EXPECT_EQ(cli_run::Lines(closed.err).back(), "doviriva: cannot write the output: Bad file descriptor");
    Outcome head = Cli("set -o pipefail; " + cli_run::Quote(cli_run::kProgram) + " " + command + " | head -c1");
    EXPECT_EQ(head.status, 0) << head.err;
  }
}

}  // namespace

#endif  // DOVIRIVA_CLI
