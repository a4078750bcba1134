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

// Control bytes a log carries reach the gnu and github lines escaped, so
// that no byte of a log can move the cursor, ring the bell or start a
// control sequence; tab and printable text, UTF-8 letters and no-break
// space included, stay as they are.
TEST_F(CliOutputTest, ControlBytesAreShownEscaped) {
  struct Case {
    const char* name;
    std::string bytes, shown;
  } cases[] = {
      {"backspace", "a\x08z", "a\\x08z"},
      {"bell", "a\x07z", "a\\x07z"},
      {"first_and_last_c0", "a\x01\x1fz", "a\\x01\\x1fz"},
      {"delete", "a\x7fz", "a\\x7fz"},
      {"single_byte_csi_is_not_utf8", "a\x9bz", "a\xef\xbf\xbdz"},
      {"csi_as_utf8", "a\xc2\x9b" "2Jz", "a\\u009b2Jz"},
      {"first_and_last_c1", "\xc2\x80 \xc2\x9f", "\\u0080 \\u009f"},
      {"no_break_space_and_letters_kept", "\xc2\xa0\xc3\xa9\xe2\x82\xac", "\xc2\xa0\xc3\xa9\xe2\x82\xac"},
      {"tab_kept", "a\tz", "a\tz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    File("c.log", "x" + c.bytes + ".c:3: error: m" + c.bytes + "\n");
    Outcome gnu = Cli("parse --tool Gcc c.log");
    EXPECT_EQ(gnu.status, 0) << gnu.err;
    EXPECT_EQ(gnu.out, "x" + c.shown + ".c:3: error: m" + c.shown + "\n");
    Outcome github = Cli("parse --tool Gcc --format github c.log");
    EXPECT_EQ(github.status, 0) << github.err;
    EXPECT_EQ(github.out, "::error file=x" + c.shown + ".c,line=3::m" + c.shown + "\n");
  }
}

// A file name that is not UTF-8 reads the same in every format: its stray
// byte is U+FFFD, percent-encoded as UTF-8 in a SARIF URI.
TEST_F(CliOutputTest, ANameThatIsNotUtf8ReadsTheSameInEveryFormat) {
  File("n.log", "caf\xe9.c:2: error: m\n");
  const std::string name = "caf\xef\xbf\xbd.c";
  struct Case {
    const char* format;
    std::string want;  // in standard output
  } cases[] = {
      {"gnu", name + ":2: error: m\n"},
      {"github", "::error file=" + name + ",line=2::m\n"},
      {"json", "\"file\": \"" + name + "\""},
      {"sarif", "\"uri\": \"caf%EF%BF%BD.c\""},
      {"checkstyle", "<file name=\"" + name + "\">"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    Outcome run = Cli(std::string("parse --tool Gcc --format ") + c.format + " n.log");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(c.want), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find('\xe9'), std::string::npos) << run.out;
  }
}

}  // namespace

#endif  // DOVIRIVA_CLI
