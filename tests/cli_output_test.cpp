// What every command does with its standard output: a write that fails is
// named and fails the command; bytes from a log reach a terminal only in a
// form that cannot steer it; the progress line of a long walk on a terminal.
#include <nlohmann/json.hpp>
#include <regex>

#include "tests/cli_run.h"

#ifdef DOVIRIVA_CLI

namespace {

using cli_run::Outcome;
using Json = nlohmann::json;

// A parser that reports every line as a message, after a pause of 300 ms
// on a line "pause".
const char kPaceLibrary[] = R"stub(
#include <cstdint>
#include <cstring>
#include <unistd.h>
#include "frame/names.h"
#include "host/kesboot.h"
#include "host/kestrel.h"
#include "parsers/parser.h"
void FrameInit(void) {
  RegisterFunction("int _PaceErrorInfo");
  AddErrorInfoName("_PaceErrorInfo");
}
DOVIRIVA_EXPORT(PaceErrorInfo, "_PACEERRORINFO") {
  if (GetChar() == -1) {
    int32_t before = GetOffset();
    NextChar(1);
    if (GetOffset() == before) return 0;
  }
  char* text = GetLineText(0x7fff);
  if (!text || !*text) { FreeString(text); return 0; }
  if (strcmp(text, "pause") == 0) usleep(300000);
  ERRORSRCFILE("a.c");
  ERRORLINE(1);
  ERRORCOLUMN(0);
  ERRORMSGLINE(text);
  GotoLineEnd();
  FreeString(text);
  return (ParserResult)1;
}
)stub";

// Runs the command line with standard error (and standard output with
// "both") on a pseudo-terminal; prints as JSON what the terminal received
// and the screen it leaves: carriage returns move back to the line's start,
// later text writes over earlier.
const char kOnTerminal[] = R"py(
import json, os, pty, subprocess, sys
both = sys.argv[1] == "both"
master, slave = pty.openpty()
with open("out.txt", "wb") as out:
    p = subprocess.Popen(sys.argv[2:], stdout=slave if both else out, stderr=slave, stdin=subprocess.DEVNULL)
os.close(slave)
raw = b""
while True:
    try:
        chunk = os.read(master, 65536)
    except OSError:
        break
    if not chunk:
        break
    raw += chunk
p.wait()
screen, line, col = [], [], 0
for c in raw.decode("utf-8", "replace"):
    if c == "\r":
        col = 0
    elif c == "\n":
        screen.append("".join(line).rstrip())
        line, col = [], 0
    else:
        line[col:col + 1] = [c]
        col += 1
if line:
    screen.append("".join(line).rstrip())
print(json.dumps({"raw": raw.decode("utf-8", "replace"), "screen": screen, "status": p.returncode}))
)py";

std::string Times(int n, const std::string& line) {
  std::string out;
  for (int i = 0; i < n; ++i) out += line;
  return out;
}

class CliOutputTest : public cli_run::TempDirSuite {
 protected:
  static void SetUpTestSuite() {
    TempDirSuite::SetUpTestSuite();
    pace_error_ = BuildStub("pace", kPaceLibrary);
    File("terminal.py", kOnTerminal);
  }
  // `args` after "parse --library ./pace.so --tool Pace", on a terminal.
  static Json OnTerminal(const std::string& args, bool both = false) {
    Outcome run = cli_run::Shell(dir_, std::string("python3 terminal.py ") + (both ? "both " : "err ") +
                                           cli_run::Quote(cli_run::kProgram) +
                                           " parse --library ./pace.so --tool Pace " + args);
    EXPECT_EQ(run.status, 0) << run.err;
    return Json::parse(run.out);
  }
  void SetUp() override { ASSERT_EQ(pace_error_, ""); }
  static inline std::string pace_error_;
};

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
      // Past the first words of the line, where whole words are checked at once.
      {"bell_after_words", "0123456789abcdefghijklmno\x07z", "0123456789abcdefghijklmno\\x07z"},
      {"delete_after_words", "0123456789abcdefghijklmnop\x7f", "0123456789abcdefghijklmnop\\x7f"},
      {"stray_byte_after_words", "0123456789abcdefghijklmnopq\x9b", "0123456789abcdefghijklmnopq\xef\xbf\xbd"},
      {"c1_after_words", "0123456789abcdefghijklmnopqr\xc2\x85", "0123456789abcdefghijklmnopqr\\u0085"},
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

// A walk that lasts shows a progress line on the terminal, standard error,
// and leaves nothing of it behind: the screen holds the summary alone, and
// the messages go to standard output untouched.
TEST_F(CliOutputTest, ALongWalkShowsProgressAndErasesIt) {
  File("slow.log", "pause\npause\npause\npause\npause\n");
  Json one = OnTerminal("slow.log");
  EXPECT_EQ(one.at("status"), 0);
  const std::string raw = one.at("raw");
  EXPECT_TRUE(std::regex_search(raw, std::regex("\rdoviriva: slow\\.log: [0-9]+ of 2[89] bytes, [0-9]+ messages?")))
      << raw;
  EXPECT_EQ(one.at("screen"), Json::array({"0 errors, 5 warnings, 0 notes in slow.log"})) << raw;
  EXPECT_EQ(cli_run::ReadAll(dir_ / "out.txt"), Times(5, "a.c:1: warning: pause\n"));

  // Several logs: the logs done.
  for (const char* name : {"p1.log", "p2.log", "p3.log", "p4.log"}) File(name, "pause\npause\n");
  Json many = OnTerminal("--jobs 2 p1.log p2.log p3.log p4.log");
  const std::string many_raw = many.at("raw");
  EXPECT_NE(many_raw.find(" of 4 logs, "), std::string::npos) << many_raw;
  EXPECT_EQ(many.at("screen"), Json::array({"0 errors, 8 warnings, 0 notes in 4 logs"})) << many_raw;

  // Standard output on the same terminal: every message on a line of its
  // own, the progress line erased before it.
  Json both = OnTerminal("slow.log", true);
  std::vector<std::string> want(5, "a.c:1: warning: pause");
  want.push_back("0 errors, 5 warnings, 0 notes in slow.log");
  EXPECT_EQ(both.at("screen"), Json(want)) << both.at("raw");
  EXPECT_NE(both.at("raw").get<std::string>().find("doviriva: slow.log: "), std::string::npos);
}

// A short walk shows none, and standard error that is not a terminal never.
TEST_F(CliOutputTest, NoProgressForAShortWalkOrOffATerminal) {
  File("fast.log", "one\ntwo\n");
  Json fast = OnTerminal("fast.log");
  EXPECT_EQ(fast.at("raw"), "0 errors, 2 warnings, 0 notes in fast.log\r\n");
  File("slow.log", "pause\npause\npause\npause\npause\n");
  Outcome piped = Cli("parse --library ./pace.so --tool Pace slow.log 2>&1 | cat");
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out, Times(5, "a.c:1: warning: pause\n"));
}

}  // namespace

#endif  // DOVIRIVA_CLI
