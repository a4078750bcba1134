// Logs the walk would pass over in silence: timestamps before every line
// (a CI system's cut by itself, others hinted at), and --tool auto's logs
// that no tool recognised, empty or binary ones included.
#include <gtest/gtest.h>

#include "cli/hints.h"
#include "host/line_prefixes.h"
#include "tests/cli_run.h"

namespace {

using cli_run::Outcome;

const char kLog[] =
    "x.c:1:2: error: bad\n"
    "x.c:3:4: warning: meh\n"
    "x.c:5:6: note: see here\n";

// kLog with `prefix(n)` before line n (1-based).
template <typename Prefix>
std::string Stamped(Prefix prefix) {
  std::string out;
  int n = 0;
  for (const std::string& line : cli_run::Lines(kLog)) out += prefix(++n) + line + "\n";
  return out;
}

std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }
std::string GitHub(int n) { return "2024-01-02T03:04:" + Two(n) + ".1234567Z "; }
std::string GitLab(int n) { return "2024-01-02T03:04:" + Two(n) + ".123456Z 00O" + (n == 2 ? "+" : " "); }
std::string Jenkins(int n) { return "[2024-01-02T03:04:" + Two(n) + ".123Z] "; }
std::string Clock(int n) { return "03:04:" + Two(n) + " "; }
std::string ClockMs(int n) { return "03:04:" + Two(n) + ".395 "; }
// A time of day in brackets is no CI system's: hinted at, never cut.
std::string Bracketed(int n) { return "[03:04:" + Two(n) + "] "; }

TEST(CliHints, ScanTellsTheCiSystemAndWhetherToCut) {
  struct {
    std::string name, text, ci;
    bool cut;
    bool hint;
  } cases[] = {
      {"github", Stamped(GitHub), "GitHub Actions", true, true},
      {"gitlab", Stamped(GitLab), "GitLab", true, true},
      {"jenkins", Stamped(Jenkins), "Jenkins", true, true},
      {"time of day", Stamped(Clock), "time-of-day", true, true},
      {"time of day with milliseconds", Stamped(ClockMs), "time-of-day", true, true},
      {"time of day in brackets", Stamped(Bracketed), "", false, true},
      {"plain", kLog, "", false, false},
      // One line in three without it is more than "nearly every line".
      {"github on two of three", Stamped([](int n) { return n == 3 ? std::string() : GitHub(n); }),
       "GitHub Actions", false, true},
      // Blank lines are not counted either way.
      {"github with blank lines", Stamped(GitHub) + "\n   \n", "GitHub Actions", true, true},
  };
  for (const auto& c : cases) {
    host::LinePrefixes p = host::ScanPrefixes(c.text);
    EXPECT_EQ(p.lines, 3) << c.name;
    EXPECT_EQ(p.ci, c.ci) << c.name;
    EXPECT_EQ(host::CutCiPrefix(p), c.cut) << c.name;
    EXPECT_EQ(!host::HintPattern(p).empty(), c.hint) << c.name;
    EXPECT_EQ(!cli::StripPrefixHint(c.text.data(), c.text.size()).empty(), c.hint) << c.name;
  }
  // A timestamp past the bytes read at a line's start is no prefix.
  EXPECT_EQ(host::ScanPrefixes(std::string(70, ' ') + "x " + GitHub(1) + "a.c:1: e\n").ci, "");
}

#ifdef DOVIRIVA_CLI

class CliHintsTest : public cli_run::TempDirSuite {};

// What the parsers see once the prefix is cut: GNU lines, found by Gcc and
// by --tool auto; what was cut is said on standard error.
TEST_F(CliHintsTest, CiTimestampsAreCutAndSaid) {
  const std::string want = "x.c:1:2: error: bad\nx.c:3:4: warning: meh\nx.c:5:6: note: see here\n";
  struct {
    std::string ci;
    std::string (*prefix)(int);
  } systems[] = {{"GitHub Actions", GitHub}, {"GitLab", GitLab}, {"Jenkins", Jenkins}, {"time-of-day", Clock}};
  for (const auto& s : systems) {
    File("ci.log", Stamped(s.prefix));
    // Jenkins' bracketed stamp is long and made of a build driver's task
    // name characters: the decoder cuts it as such before it is seen.
    const std::string note =
        s.ci == "Jenkins" ? ""
                          : "doviriva: the log ci.log: 3 of 3 lines start with a " + s.ci +
                                " timestamp, cut before the walk (--strip-prefix '' keeps it)\n";
    for (const char* tool : {"Gcc", "auto"}) {
      Outcome run = Cli(std::string("parse --tool ") + tool + " ci.log");
      EXPECT_EQ(run.status, 0) << s.ci << " " << tool << ": " << run.err;
      EXPECT_EQ(run.out, want) << s.ci << " " << tool;
      EXPECT_EQ(run.err, note) << s.ci << " " << tool;
    }
    Outcome detect = Cli("detect ci.log");
    EXPECT_EQ(detect.out.substr(0, detect.out.find('\n')), "ci.log: Gcc") << s.ci;
    EXPECT_EQ(detect.err, note) << s.ci;
  }
  // A prefix given, even an empty one, is the user's: nothing is cut, and
  // the names Gcc takes apart wrongly bring the hint with the CI pattern.
  File("gh.log", Stamped(GitHub));
  Outcome kept = Cli("parse --tool Gcc --strip-prefix '' gh.log");
  EXPECT_EQ(kept.status, 0) << kept.err;
  EXPECT_EQ(kept.err,
            "doviriva: the Gcc parser found no file name that looks like one in gh.log; 3 of its 3 lines start "
            "with a timestamp: --strip-prefix '\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{7}Z ' cuts it from every "
            "line\n");
  EXPECT_NE(kept.out.find("2024-01-02T03:04:01.1234567Z x.c:1:2: error: bad"), std::string::npos) << kept.out;
  // Standard input is read as a file is.
  Outcome piped = Cli("parse --tool Gcc -", Stamped(GitHub));
  EXPECT_EQ(piped.out, want);
  EXPECT_EQ(piped.err,
            "doviriva: the log standard input: 3 of 3 lines start with a GitHub Actions timestamp, cut before "
            "the walk (--strip-prefix '' keeps it)\n");
}

// A time of day on every line, then a driver's prefixes behind it: the
// stamp goes with one blank, and the prefixes go as they do on a bare line.
TEST_F(CliHintsTest, TimeOfDayThenDriverPrefixes) {
  File("ant.log",
       "14:57:50 build:\n"
       "14:57:50       [exec] 1>x.c(5): warning C4706: assignment within conditional expression\n"
       "14:57:51       [exec] src/a.c:5: warning: unused variable 'w'\n"
       "14:57:51 [exec] src/b.c:7:2: error: 'y' undeclared\n");
  Outcome msvc = Cli("parse --tool MSBuild ant.log");
  EXPECT_EQ(msvc.out, "x.c:5: warning: assignment within conditional expression [C4706]\n") << msvc.err;
  Outcome gcc = Cli("parse --tool Gcc ant.log");
  EXPECT_EQ(gcc.out, "src/a.c:5: warning: unused variable 'w'\nsrc/b.c:7:2: error: 'y' undeclared\n") << gcc.err;
  EXPECT_EQ(gcc.err,
            "doviriva: the log ant.log: 4 of 4 lines start with a time-of-day timestamp, cut before the walk "
            "(--strip-prefix '' keeps it)\n");
}

// Where nothing is found, the user hears why: no tool, an empty or binary
// log, a timestamp most lines start with that is no CI system's.
TEST_F(CliHintsTest, NothingFoundIsNotSilent) {
  const std::string clock_pattern =
      R"('\[?(?:\d{4}-\d\d-\d\d[T ])?\d\d:\d\d:\d\d(?:[.,]\d+)?(?:Z|[+-]\d\d:?\d\d)?\]?\s')";
  File("ts.log", Stamped(Bracketed));
  File("quiet.log", "[03:04:01] Build started\n[03:04:02] all up to date\n[03:04:03] done\n");
  File("empty.log", "");
  File("bin.log", std::string("\x7f" "ELF\0\0\x01\n\0\0", 10));
  File("clean.log", "all up to date\n");
  const std::string hint = "3 of its 3 lines start with a timestamp: --strip-prefix " + clock_pattern +
                           " cuts it from every line\n";
  struct {
    std::string args, err, out = "";
  } cases[] = {
      {"--tool auto ts.log", "doviriva: no tool recognised in ts.log; " + hint},
      {"--tool Gcc quiet.log", "doviriva: the Gcc parser found nothing in quiet.log; " + hint},
      // Gcc takes "[03:04:01] x.c" for a file: no name that looks like one.
      {"--tool Gcc ts.log", "doviriva: the Gcc parser found no file name that looks like one in ts.log; " + hint,
       "[03:04:01] x.c:1:2: error: bad\n[03:04:02] x.c:3:4: warning: meh\n[03:04:03] x.c:5:6: note: see here\n"},
      {"--tool auto empty.log", "doviriva: the log empty.log is empty\ndoviriva: no tool recognised in empty.log\n"},
      {"--tool auto bin.log",
       "doviriva: the log bin.log holds 4 NUL bytes (first on line 1): binary data, or UTF-16 without a "
       "byte-order mark? Each is read as '?'\ndoviriva: no tool recognised in bin.log\n"},
      // Nothing found in a log without timestamps is no hint's business.
      {"--tool Gcc clean.log", ""},
  };
  for (const auto& c : cases) {
    Outcome run = Cli("parse " + c.args);
    EXPECT_EQ(run.status, 0) << c.args << ": " << run.err;
    EXPECT_EQ(run.out, c.out) << c.args;
    EXPECT_EQ(run.err, c.err) << c.args;
  }
  // The hint's pattern does what it says.
  Outcome cut = Cli("parse --tool Gcc --strip-prefix " + clock_pattern + " ts.log");
  EXPECT_EQ(cut.out, "x.c:1:2: error: bad\nx.c:3:4: warning: meh\nx.c:5:6: note: see here\n") << cut.err;
  // Many logs, each walked in a worker: the notes in the order of the logs.
  Outcome many = Cli("parse --tool auto empty.log clean.log");
  EXPECT_EQ(many.err,
            "doviriva: the log empty.log is empty\ndoviriva: no tool recognised in empty.log\n"
            "doviriva: no tool recognised in clean.log\n");
}

#endif

}  // namespace
