// Only the changed lines: --diff, --diff-base and --filter-mode over a real
// git repository the test makes (a file with lines added and changed, a
// renamed file, a deleted one, one in make's directory), in every mode, with
// the gates, --baseline, --path-map, a subdirectory and standard input.
#include "tests/cli_run.h"

#ifdef DOVIRIVA_CLI

namespace {

using cli_run::Outcome;
using cli_run::Quote;
namespace fs = std::filesystem;

// The repository: on main src/a.c (30 lines), old.c, gone.c and sub/b.c;
// on topic two lines added after a.c's second, its 20th changed, old.c
// renamed new.c with a line added after its first, gone.c deleted and a
// line added to sub/b.c.
const char kMakeRepository[] = R"sh(
set -e
rm -rf repo && mkdir repo && cd repo
git init -q -b main .
g() { git -c user.name=t -c user.email=t@example.org -c commit.gpgsign=false "$@"; }
mkdir -p src sub
seq -f 'l%g' 1 30 > src/a.c
seq -f 'o%g' 1 10 > old.c
seq -f 'g%g' 1 3 > gone.c
seq -f 'b%g' 1 4 > sub/b.c
seq -f 'u%g' 1 3 > untouched.c
g add -A && g commit -q -m base
git checkout -q -b topic
{ seq -f 'l%g' 1 2; echo n3; echo n4; seq -f 'l%g' 3 19; echo m20; seq -f 'l%g' 21 30; } > src/a.c
git mv old.c new.c
{ echo o1; echo x2; seq -f 'o%g' 2 10; } > new.c
git rm -q gone.c
echo b5 >> sub/b.c
g add -A && g commit -q -m change
)sh";

class CliDiffTest : public cli_run::EchoSuite {
 protected:
  static void SetUpTestSuite() {
    EchoSuite::SetUpTestSuite();
    ok_ = cli_run::HaveProgram("git") && cli_run::Shell(dir_, kMakeRepository).status == 0;
  }
  void SetUp() override {
    EchoSuite::SetUp();
    if (!ok_) GTEST_SKIP() << "git is not installed (scripts/setup.sh) or the repository could not be made";
  }
  static std::string Repo() { return (dir_ / "repo").string(); }
  // The Echo walk in the repository (or `sub` of it).
  static Outcome InRepo(const std::string& args, const std::string& sub = "", const std::string& input = "") {
    return cli_run::Shell(dir_ / "repo" / sub,
                          Quote(cli_run::kProgram) + " parse --library " + Quote((dir_ / "echo.so").string()) +
                              " --tool Echo " + args,
                          input);
  }
  // A message of each kind: added, in a hunk, outside, in the renamed file,
  // in the deleted one, in make's directory, without a file, untouched.
  static std::string Log() {
    return "src/a.c|1|0|1|a1 context\n"
           "src/a.c|3|0|1|a3 added\n"
           "src/a.c|6|0|1|a6 context\n"
           "src/a.c|12|0|1|a12 outside\n"
           "src/a.c|22|0|1|a22 changed\n"
           "src/a.c|25|0|1|a25 context\n"
           "new.c|2|0|1|new2 added\n"
           "new.c|9|0|1|new9 outside\n"
           "gone.c|1|0|1|gone\n"
           "make: Entering directory '" + Repo() + "/sub'\n"
           "b.c|5|0|1|b5 added\n"
           "make: Leaving directory '" + Repo() + "/sub'\n"
           "~|0|0|2|no file\n"
           "untouched.c|1|0|1|untouched\n";
  }
  static inline bool ok_ = false;
};

std::string Gnu(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) out += t + "\n";
  return out;
}

TEST_F(CliDiffTest, EveryModeOverTheBranchesDiff) {
  cli_run::WriteAll(fs::path(Repo()) / "build.log", Log());
  struct Case {
    std::string mode;
    std::vector<std::string> out;
  } cases[] = {
      {"added",
       {"src/a.c:3: warning: a3 added", "src/a.c:22: warning: a22 changed", "new.c:2: warning: new2 added",
        "sub/b.c:5: warning: b5 added", "error: no file"}},
      {"diff_context",
       {"src/a.c:1: warning: a1 context", "src/a.c:3: warning: a3 added", "src/a.c:6: warning: a6 context",
        "src/a.c:22: warning: a22 changed", "src/a.c:25: warning: a25 context", "new.c:2: warning: new2 added",
        "sub/b.c:5: warning: b5 added", "error: no file"}},
      {"file",
       {"src/a.c:1: warning: a1 context", "src/a.c:3: warning: a3 added", "src/a.c:6: warning: a6 context",
        "src/a.c:12: warning: a12 outside", "src/a.c:22: warning: a22 changed", "src/a.c:25: warning: a25 context",
        "new.c:2: warning: new2 added", "new.c:9: warning: new9 outside", "gone.c:1: warning: gone",
        "sub/b.c:5: warning: b5 added", "error: no file"}},
      {"nofilter",
       {"src/a.c:1: warning: a1 context", "src/a.c:3: warning: a3 added", "src/a.c:6: warning: a6 context",
        "src/a.c:12: warning: a12 outside", "src/a.c:22: warning: a22 changed", "src/a.c:25: warning: a25 context",
        "new.c:2: warning: new2 added", "new.c:9: warning: new9 outside", "gone.c:1: warning: gone",
        "sub/b.c:5: warning: b5 added", "error: no file", "untouched.c:1: warning: untouched"}},
  };
  Outcome saved = cli_run::Shell(Repo(), "git diff --merge-base main > ../change.diff");
  ASSERT_EQ(saved.status, 0) << saved.err;
  for (const Case& c : cases) {
    Outcome base = InRepo("--diff-base main --filter-mode " + c.mode + " build.log");
    EXPECT_EQ(base.status, 0) << c.mode << ": " << base.err;
    EXPECT_EQ(base.out, Gnu(c.out)) << c.mode;
    // The same diff from a file, and from standard input.
    EXPECT_EQ(InRepo("--diff ../change.diff --filter-mode " + c.mode + " build.log").out, Gnu(c.out)) << c.mode;
    EXPECT_EQ(InRepo("--diff - --filter-mode " + c.mode + " build.log", "", cli_run::ReadAll(dir_ / "change.diff")).out,
              Gnu(c.out))
        << c.mode;
  }
  // added is the default; every format has the same choice.
  EXPECT_EQ(InRepo("--diff-base main build.log").out, Gnu(cases[0].out));
  Outcome json = InRepo("--diff-base main --format json build.log");
  EXPECT_EQ(cli_run::Lines(json.out).size(), 5u);
  Outcome sarif = InRepo("--diff-base main --format sarif build.log");
  size_t results = 0;
  for (size_t at = 0; (at = sarif.out.find("\"ruleId\"", at)) != std::string::npos; ++at) ++results;
  EXPECT_EQ(results, 5u) << sarif.out;
}

TEST_F(CliDiffTest, GatesBaselinePathMapAndSubdirectory) {
  cli_run::WriteAll(fs::path(Repo()) / "build.log", Log());
  // The gates count what passes the diff.
  Outcome gate = InRepo("--diff-base main --max-warnings 3 build.log");
  EXPECT_EQ(gate.status, 1);
  EXPECT_EQ(gate.err, "doviriva: 4 warnings, more than --max-warnings 3\n");
  EXPECT_EQ(InRepo("--diff-base main --max-warnings 4 --fail-on error --filter-mode added build.log").status, 1);
  EXPECT_EQ(InRepo("--diff-base main --max-warnings 4 build.log").status, 0);

  // With a baseline that already holds a3: the new messages on added lines.
  Outcome earlier = InRepo("--format json build.log");
  cli_run::WriteAll(fs::path(Repo()) / "base.json", cli_run::Lines(earlier.out)[1] + "\n");
  Outcome both = InRepo("--diff-base main --baseline base.json build.log");
  EXPECT_EQ(both.out, Gnu({"src/a.c:22: warning: a22 changed", "new.c:2: warning: new2 added",
                           "sub/b.c:5: warning: b5 added", "error: no file"}));
  int status = 0;
  const std::string terminal = cli_run::TerminalStderr(
      Repo(), "parse --library ../echo.so --tool Echo --diff-base main --baseline base.json build.log", &status);
  EXPECT_NE(terminal.find("1 error, 3 warnings, 0 notes in build.log; 11 new, 0 fixed, 1 unchanged since the "
                          "baseline; 7 outside the diff"),
            std::string::npos)
      << terminal;

  // A log from another machine, re-rooted by --path-map; a walk in a
  // subdirectory of the work tree.
  cli_run::WriteAll(fs::path(Repo()) / "ci.log", "/home/runner/work/p/p/src/a.c|3|0|1|a3\n/home/runner/work/p/p/src/a.c|4|0|1|a4\n"
                                                  "/home/runner/work/p/p/src/a.c|5|0|1|a5\n");
  EXPECT_EQ(InRepo("--diff-base main --path-map /home/runner/work/p/p= ci.log").out,
            Gnu({"src/a.c:3: warning: a3", "src/a.c:4: warning: a4"}));
  cli_run::WriteAll(fs::path(Repo()) / "sub/b.log", "b.c|5|0|1|b5\nb.c|4|0|1|b4\n");
  EXPECT_EQ(InRepo("--diff-base main b.log", "sub").out, Gnu({"b.c:5: warning: b5"}));
}

// The ref goes to git as a revision, never as an option; a ref git does not
// know, or options that do not go together, end in a usage error.
TEST_F(CliDiffTest, RefusedDiffs) {
  cli_run::WriteAll(fs::path(Repo()) / "build.log", Log());
  struct Case {
    std::string args, err;
  } cases[] = {
      {"--diff-base --output=pwned build.log", "doviriva: --diff-base --output=pwned: not a revision (it starts with '-')\n"},
      {"--diff-base=-p build.log", "doviriva: --diff-base -p: not a revision (it starts with '-')\n"},
      {"--diff x.diff --diff-base main build.log", "doviriva: --diff and --diff-base: give one of them\n"},
      {"--filter-mode file build.log", "doviriva: --filter-mode file: wants --diff FILE or --diff-base REF\n"},
      {"--diff - -", "doviriva: --diff -: standard input is the log already\n"},
      {"--diff missing.diff build.log", "doviriva: --diff missing.diff: cannot be read\n"},
  };
  for (const Case& c : cases) {
    Outcome run = InRepo(c.args);
    EXPECT_EQ(run.status, 2) << c.args;
    EXPECT_EQ(run.out, "") << c.args;
    EXPECT_EQ(run.err, c.err) << c.args;
  }
  EXPECT_FALSE(fs::exists(fs::path(Repo()) / "pwned"));
  Outcome unknown = InRepo("--diff-base no-such-branch build.log");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.out, "");
  EXPECT_NE(unknown.err.find("doviriva: --diff-base no-such-branch: git diff failed (exit 128)"), std::string::npos)
      << unknown.err;
  // Outside a work tree.
  cli_run::WriteAll(dir_ / "plain/build.log", "a.c|1|0|1|m\n");
  Outcome plain = cli_run::Shell(dir_ / "plain", Quote(cli_run::kProgram) + " parse --library ../echo.so --tool Echo "
                                                                          "--diff-base main build.log");
  EXPECT_EQ(plain.status, 2);
  EXPECT_EQ(plain.err, "doviriva: --diff-base main: not inside a git work tree\n");
}

// Diffs written by hand in the forms git and diff -u print: names quoted
// with octal escapes, diff -u's timestamps, a removed line that reads like a
// header, a pure rename, a binary file, a mode change, CRLF line ends.
TEST_F(CliDiffTest, DiffFormsReadAsTheyArePrinted) {
  File("forms.log",
       "caf\\xc3\\xa9 x.c|2|0|1|quoted\n"
       "u.c|2|0|1|u2\nu.c|3|0|1|u3\n"
       "moved.c|1|0|1|moved\n"
       "logo.png|1|0|1|binary\n"
       "run.sh|1|0|1|mode\n"
       "crlf.c|1|0|1|crlf\n");
  struct Case {
    std::string name, diff;
    std::string added, file;  // the texts of the messages let through
  } cases[] = {
      {"quoted name", "diff --git \"a/caf\\303\\251 x.c\" \"b/caf\\303\\251 x.c\"\nindex 1..2 100644\n"
                      "--- \"a/caf\\303\\251 x.c\"\n+++ \"b/caf\\303\\251 x.c\"\n@@ -1 +1,2 @@\n one\n+two\n",
       "quoted", "quoted"},
      {"diff -u with timestamps and a line like a header",
       "--- u.c\t2024-01-01 00:00:00.000000000 +0000\n+++ u.c\t2024-01-02 00:00:00.000000000 +0000\n"
       "@@ -1,3 +1,3 @@\n one\n--- x\n+++ y\n three\n",
       "u2", "u2 u3"},
      {"pure rename", "diff --git a/old.c b/moved.c\nsimilarity index 100%\nrename from old.c\nrename to moved.c\n", "",
       "moved"},
      {"binary file", "diff --git a/logo.png b/logo.png\nindex 1..2 100644\nBinary files a/logo.png and b/logo.png differ\n",
       "", "binary"},
      {"mode change", "diff --git a/run.sh b/run.sh\nold mode 100644\nnew mode 100755\n", "", "mode"},
      {"CRLF", "diff --git a/crlf.c b/crlf.c\r\n--- a/crlf.c\r\n+++ b/crlf.c\r\n@@ -0,0 +1 @@\r\n+one\r\n", "crlf", "crlf"},
  };
  auto texts = [](const std::string& out) {
    std::string joined;
    for (const std::string& line : cli_run::Lines(out))
      joined += (joined.empty() ? "" : " ") + line.substr(line.rfind(": ") + 2);
    return joined;
  };
  for (const Case& c : cases) {
    File("forms.diff", c.diff);
    Outcome added = Echo("--diff forms.diff forms.log");
    EXPECT_EQ(added.status, 0) << c.name << ": " << added.err;
    EXPECT_EQ(texts(added.out), c.added) << c.name;
    EXPECT_EQ(texts(Echo("--diff forms.diff --filter-mode file forms.log").out), c.file) << c.name;
  }
}

}  // namespace

#endif  // DOVIRIVA_CLI
