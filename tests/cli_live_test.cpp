// Messages while the log is written: standard input on a pipe reported
// message by message as the lines come, in each format that streams; the
// same messages as the walk of the finished log, whatever the pace; a file
// followed until its writer closes it, or until --follow-timeout.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "tests/cli_run.h"

#ifdef DOVIRIVA_CLI

namespace {

using cli_run::Lines;
using cli_run::Outcome;
using cli_run::Quote;
namespace fs = std::filesystem;

class CliLiveTest : public cli_run::TempDirSuite {};

// A build prints one error, sleeps two seconds and prints another, piped
// into parse - or run by run; each
// line of our standard output is stamped as it arrives. The first error
// must be out before the second is printed.
TEST_F(CliLiveTest, FirstErrorOutBeforeTheSecondIsPrinted) {
  File("build.sh",
       "printf '%s\\n' 'gcc -c a.c' \"a.c:1:5: error: 'x' undeclared\"\n"
       "date +%s.%N > first.t\n"
       "sleep 2\n"
       "date +%s.%N > second.t\n"
       "printf '%s\\n' \"a.c:9:2: error: expected ';' before '}' token\"\n");
  const struct {
    std::string format, first;
  } cases[] = {
      {"gnu", "a.c:1:5: error: 'x' undeclared"},
      {"json", "{\"tool\": \"Gcc\""},
      {"github", "::error file=a.c,line=1,col=5::'x' undeclared"},
      {"rdjsonl", "{\"message\":\"'x' undeclared\""},
  };
  const std::string program = Quote(cli_run::kProgram);
  for (const auto& c : cases)
  for (const std::string& walk :
       {"bash build.sh | " + program + " parse --tool gcc --format " + c.format + " -",
        program + " run --tool gcc --format " + c.format + " -- bash build.sh 2>/dev/null"}) {
    Outcome live = cli_run::Shell(
        dir_, walk + " | while IFS= read -r line; do printf '%s %s\\n' \"$(date +%s.%N)\" \"$line\"; done");
    ASSERT_EQ(live.status, 0) << live.err;
    const std::vector<std::string> lines = Lines(live.out);
    ASSERT_EQ(lines.size(), 2u) << c.format << ": " << live.out;
    const double out_first = std::stod(lines[0].substr(0, lines[0].find(' ')));
    const double printed_first = std::stod(cli_run::ReadAll(dir_ / "first.t"));
    const double printed_second = std::stod(cli_run::ReadAll(dir_ / "second.t"));
    EXPECT_EQ(lines[0].substr(lines[0].find(' ') + 1, c.first.size()), c.first) << c.format;
    EXPECT_LT(out_first, printed_second) << c.format;
    EXPECT_LT(out_first - printed_first, 1.5) << c.format;
    std::printf("[ live ] %s, %s: first error out %.3f s after it was printed, %.3f s before the second was\n",
                walk.find(" run ") != std::string::npos ? "run" : "parse -", c.format.c_str(),
                out_first - printed_first, printed_second - out_first);
  }
}

// Whatever the pace of the lines, a pipe gives what the walk of the
// finished log gives: every real gcc log at once, and line by line with a
// pause inside each message that spans lines.
TEST_F(CliLiveTest, SameMessagesAsTheWalkOfTheFinishedLog) {
  File("feed.py",
       "import sys, time\n"
       "for n, line in enumerate(open(sys.argv[1], 'rb')):\n"
       "    sys.stdout.buffer.write(line); sys.stdout.flush()\n"
       "    time.sleep(0.12 if n % 3 == 1 else 0.002)\n");
  std::vector<std::string> logs;
  for (const auto& entry : fs::directory_iterator(DOVIRIVA_SOURCE_DIR "/tests/data/real/gcc"))
    if (entry.path().extension() == ".log") logs.push_back(entry.path().string());
  std::sort(logs.begin(), logs.end());
  ASSERT_GT(logs.size(), 10u);
  size_t fed = 0;
  for (const std::string& log : logs) {
    const Outcome file = Cli("parse --tool gcc --format json " + Quote(log));
    const Outcome piped =
        cli_run::Shell(dir_, "cat " + Quote(log) + " | " + Quote(cli_run::kProgram) + " parse --tool gcc --format json -");
    EXPECT_EQ(piped.status, file.status) << log;
    // The log's name aside ("-" here).
    std::string want = file.out;
    const std::string named = "\"log\": \"" + log + "\"";
    for (size_t at; (at = want.find(named)) != std::string::npos;) want.replace(at, named.size(), "\"log\": \"-\"");
    EXPECT_EQ(piped.out, want) << log;
    if (fed < 4 && Lines(file.out).size() >= 3) {  // slow feeding takes its time: a few logs
      ++fed;
      const Outcome slow = cli_run::Shell(
          dir_, "python3 feed.py " + Quote(log) + " | " + Quote(cli_run::kProgram) + " parse --tool gcc --format json -");
      EXPECT_EQ(slow.out, want) << log;
    }
  }
  EXPECT_EQ(fed, 4u);
}

// A followed file: its messages as the writer writes them, the walk ended
// by the writer's close; a file nobody writes ends after the timeout.
TEST_F(CliLiveTest, FollowUntilTheWriterClosesOrTheTimeout) {
  File("write.sh",
       "exec 3> grow.log\n"
       "printf '%s\\n' 'gcc -c a.c' \"a.c:1:5: error: first\" >&3\n"
       "sleep 1.5\n"
       "date +%s.%N > second.t\n"
       "printf '%s\\n' \"a.c:2:5: warning: second\" >&3\n"
       "sleep 0.5\n"
       "exec 3>&-\n");
  Outcome follow = cli_run::Shell(
      dir_, "bash write.sh & sleep 0.2; " + Quote(cli_run::kProgram) +
                " parse --tool gcc --follow --follow-timeout 30 grow.log | while IFS= read -r line; do printf '%s "
                "%s\\n' \"$(date +%s.%N)\" \"$line\"; done; date +%s.%N > ended.t; wait");
  ASSERT_EQ(follow.status, 0) << follow.err;
  const std::vector<std::string> lines = Lines(follow.out);
  ASSERT_EQ(lines.size(), 2u) << follow.out;
  EXPECT_EQ(lines[0].substr(lines[0].find(' ') + 1), "a.c:1:5: error: first");
  EXPECT_EQ(lines[1].substr(lines[1].find(' ') + 1), "a.c:2:5: warning: second");
  const double second = std::stod(cli_run::ReadAll(dir_ / "second.t"));
  EXPECT_LT(std::stod(lines[0].substr(0, lines[0].find(' '))), second);
  // The close ended it, long before the 30 s.
  EXPECT_LT(std::stod(cli_run::ReadAll(dir_ / "ended.t")) - second, 5.0);

  File("still.log", "a.c:3:1: error: done already\n");
  const auto started = std::chrono::steady_clock::now();
  Outcome still = Cli("parse --tool gcc --follow --follow-timeout 1 still.log");
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_EQ(still.status, 0) << still.err;
  EXPECT_EQ(still.out, "a.c:3:1: error: done already\n");
  EXPECT_GE(took, 1.0);
  EXPECT_LT(took, 6.0);

  for (const char* bad : {"--follow -", "--follow a.log b.log"}) {
    Outcome refused = Cli(std::string("parse --tool gcc ") + bad);
    EXPECT_EQ(refused.status, 2) << bad;
    EXPECT_NE(refused.err.find("--follow"), std::string::npos) << refused.err;
  }
}

}  // namespace

#endif  // DOVIRIVA_CLI
