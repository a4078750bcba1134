// GitHub within its limits: the annotations ordered errors, warnings, notes
// and cut to --github-limit with the rest counted on standard error; the
// Markdown job summary read back through GitHub's own Markdown renderer
// (cmark-gfm, with its table extension) and python3's HTML parser.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <set>

#include "tests/cli_run.h"

#ifdef DOVIRIVA_CLI

namespace {

using cli_run::Lines;
using cli_run::Outcome;
using cli_run::Quote;
using Json = nlohmann::json;
namespace fs = std::filesystem;

const std::string kManyLog = DOVIRIVA_SOURCE_DIR "/tests/data/ci/many/build.log";

class CliGithubTest : public cli_run::EchoSuite {};

// Errors and warnings in turn, three of each.
const char kTurns[] = "w.c|1|0|1|W1\ne.c|1|0|2|E1\nw.c|2|0|1|W2\ne.c|2|0|2|E2\nw.c|3|0|1|W3\ne.c|3|0|2|E3\n";

TEST_F(CliGithubTest, AnnotationsOrderedAndLimitedPerLevel) {
  File("turns.log", kTurns);
  auto commands = [](std::vector<std::string> which) {
    std::string out;
    for (const std::string& w : which) {
      const bool error = w[0] == 'E';
      out += std::string(error ? "::error file=e.c" : "::warning file=w.c") + ",line=" + w.substr(1) + "::" + w + "\n";
    }
    return out;
  };
  const std::string advice = " left out: GitHub shows 10 annotations of each level a step (--github-limit ";
  struct Case {
    std::string options, out, err;
  } cases[] = {
      {"", commands({"E1", "E2", "E3", "W1", "W2", "W3"}), ""},
      {"--github-limit 2", commands({"E1", "E2", "W1", "W2"}),
       "doviriva: github: 1 of 3 errors, 1 of 3 warnings" + advice + "2,2,2 now; none writes them all)\n"},
      {"--github-limit 0,none,5", commands({"W1", "W2", "W3"}),
       "doviriva: github: 3 of 3 errors" + advice + "0,none,5 now; none writes them all)\n"},
      {"--github-limit none", commands({"E1", "E2", "E3", "W1", "W2", "W3"}), ""},
  };
  for (const Case& c : cases) {
    Outcome run = Echo("--format github " + c.options + " turns.log");
    EXPECT_EQ(run.status, 0) << c.options << ": " << run.err;
    EXPECT_EQ(run.out, c.out) << c.options;
    EXPECT_EQ(run.err, c.err) << c.options;
  }
  for (const char* bad : {"1,2", "x", "-1", "1,,2", "none,1,2,3"}) {
    Outcome run = Echo(std::string("--format github --github-limit ") + bad + " turns.log");
    EXPECT_EQ(run.status, 2) << bad;
    EXPECT_EQ(run.out, "") << bad;
    EXPECT_NE(run.err.find("--github-limit"), std::string::npos) << bad << ": " << run.err;
  }
}

// A real gcc log with 60 warnings, 5 errors and a note: GitHub would keep
// the first 10 warnings of the log and drop the rest silently; now every
// error comes first, then the first 10 warnings and the note, and standard
// error counts the 50 left out.
TEST_F(CliGithubTest, RealLogWithSixtyWarningsWithinTheStepLimits) {
  Outcome all = Cli("parse --tool Gcc --format github --github-limit none " + Quote(kManyLog));
  ASSERT_EQ(all.status, 0) << all.err;
  Outcome gnu = Cli("parse --tool Gcc " + Quote(kManyLog));
  std::map<std::string, std::vector<std::string>> in_log;  // command -> lines, in log order
  for (const std::string& line : Lines(all.out)) in_log[line.substr(0, line.find(' '))].push_back(line);
  ASSERT_EQ(in_log["::error"].size(), 5u) << all.out;
  ASSERT_EQ(in_log["::warning"].size(), 60u);
  ASSERT_EQ(in_log["::notice"].size(), 1u);
  EXPECT_EQ(Lines(gnu.out).size(), 66u);

  Outcome limited = Cli("parse --tool Gcc --format github " + Quote(kManyLog));
  EXPECT_EQ(limited.status, 0);
  std::vector<std::string> want = in_log["::error"];
  want.insert(want.end(), in_log["::warning"].begin(), in_log["::warning"].begin() + 10);
  want.push_back(in_log["::notice"][0]);
  EXPECT_EQ(Lines(limited.out), want);
  EXPECT_EQ(limited.err,
            "doviriva: github: 50 of 60 warnings left out: GitHub shows 10 annotations of each level a step "
            "(--github-limit 10,10,10 now; none writes them all)\n");
  // The first error of the log, the first line written.
  EXPECT_EQ(Lines(limited.out)[0], "::error file=lots.c,line=17,col=14::'missing1' undeclared (first use in this function)");
}

// The summary as GitHub shows it: cmark-gfm renders it, and python3's HTML
// parser gives the headings, the tables (each cell's text and link) and
// every element name that occurs.
const char kReadSummary[] = R"py(
import html.parser, json, sys
class Reader(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.out = {"headings": [], "tables": [], "paragraphs": [], "tags": []}
        self.cell = None; self.text = None
    def handle_starttag(self, tag, attrs):
        if tag not in self.out["tags"]: self.out["tags"].append(tag)
        if tag == "table": self.out["tables"].append([])
        elif tag == "tr": self.out["tables"][-1].append([])
        elif tag in ("td", "th"): self.cell = {"text": ""}
        elif tag == "a" and self.cell is not None: self.cell["href"] = dict(attrs).get("href")
        elif tag in ("h3", "p"): self.text = ""
    def handle_endtag(self, tag):
        if tag in ("td", "th"):
            self.out["tables"][-1][-1].append(self.cell); self.cell = None
        elif tag == "h3": self.out["headings"].append(self.text); self.text = None
        elif tag == "p": self.out["paragraphs"].append(self.text); self.text = None
    def handle_data(self, data):
        if self.cell is not None: self.cell["text"] += data
        elif self.text is not None: self.text += data
reader = Reader()
reader.feed(sys.stdin.read())
print(json.dumps(reader.out))
)py";

class CliSummaryTest : public cli_run::EchoSuite {
 protected:
  static void SetUpTestSuite() {
    EchoSuite::SetUpTestSuite();
    File("read.py", kReadSummary);
  }
  void SetUp() override {
    EchoSuite::SetUp();
    if (!cli_run::HaveProgram("cmark-gfm")) GTEST_SKIP() << "cmark-gfm is not installed (scripts/setup.sh)";
  }
  // The summary in `file` as the reader gives it.
  static Json Read(const std::string& file) {
    Outcome read = cli_run::Shell(dir_, "cmark-gfm -e table " + Quote(file) + " | python3 read.py");
    EXPECT_EQ(read.status, 0) << read.err;
    return Json::parse(read.out);
  }
  // The Echo walk with `environment` (NAME=VALUE words) set.
  static Outcome EchoWith(const std::string& environment, const std::string& args) {
    return cli_run::Shell(dir_, environment + " " + Quote(cli_run::kProgram) +
                                    " parse --library ./echo.so --tool Echo " + args);
  }
  static Json Row(std::vector<Json> cells) { return Json(cells); }
  static Json Cell(const std::string& text) { return {{"text", text}}; }
  static Json Link(const std::string& text, const std::string& href) { return {{"text", text}, {"href", href}}; }
};

const char kRepo[] = "GITHUB_SERVER_URL=https://github.example GITHUB_REPOSITORY=own/repo GITHUB_SHA=0123abcd ";

// Texts from a log meant to make Markdown, HTML, mentions, references,
// emoji and math show as they were printed; a file with a blank and one
// outside the checkout.
TEST_F(CliSummaryTest, MessagesShowAsPrintedWithLinksAtTheCommit) {
  const std::string hostile = "a | b <script>alert(1)</script> *x* _y_ @user #12 $x$ [l](http://e) `c` &amp; :+1: \\\\ ~s~";
  const std::string shown = "a | b <script>alert(1)</script> *x* _y_ @user #12 $x$ [l](http://e) `c` &amp; :+1: \\ ~s~";
  File("h.log", "src/my file.c|7|3|2|" + hostile + "\n/elsewhere/x.h|2|0|1|far\nsrc/a.c|4|0|2|second\n");
  Outcome run = EchoWith(std::string(kRepo) + "GITHUB_STEP_SUMMARY=step.md GITHUB_WORKSPACE=" + Quote(dir_.string()),
                         "--format github h.log");
  ASSERT_EQ(run.status, 0) << run.err;
  const Json got = Read("step.md");
  EXPECT_EQ(got["headings"], Json::array({"doviriva: 2 errors, 1 warning, 0 notes in h.log"}));
  ASSERT_EQ(got["tables"].size(), 2u) << got.dump(1);
  EXPECT_EQ(got["tables"][0], Json::array({Row({Cell("tool"), Cell("errors"), Cell("warnings"), Cell("notes")}),
                                           Row({Cell("Echo"), Cell("2"), Cell("1"), Cell("0")})}));
  const std::string blob = "https://github.example/own/repo/blob/0123abcd/";
  EXPECT_EQ(got["tables"][1],
            Json::array({Row({Cell("level"), Cell("place"), Cell("code"), Cell("message")}),
                         Row({Cell("error"), Link("src/my file.c:7:3", blob + "src/my%20file.c#L7"), Cell(""),
                              Cell(shown)}),
                         Row({Cell("error"), Link("src/a.c:4", blob + "src/a.c#L4"), Cell(""), Cell("second")}),
                         Row({Cell("warning"), Cell("/elsewhere/x.h:2"), Cell(""), Cell("far")})}));
  // Nothing but the summary's own elements: no script, code, emphasis or image.
  std::set<std::string> tags;
  for (const Json& t : got["tags"]) tags.insert(t.get<std::string>());
  EXPECT_EQ(tags, (std::set<std::string>{"h3", "table", "thead", "tr", "th", "tbody", "td", "a"}));

  // GITHUB_STEP_SUMMARY is added to; --summary FILE is written afresh, and
  // without the repository there are no links.
  run = EchoWith(std::string(kRepo) + "GITHUB_STEP_SUMMARY=step.md", "--format github h.log");
  EXPECT_EQ(Read("step.md")["headings"].size(), 2u);
  for (int i = 0; i < 2; ++i) {
    run = Echo("--summary own.md h.log");
    ASSERT_EQ(run.status, 0) << run.err;
  }
  const Json own = Read("own.md");
  EXPECT_EQ(own["headings"].size(), 1u);
  EXPECT_EQ(own["tables"][1][1][1], Cell("src/my file.c:7:3"));
  // Another format writes no summary unless asked.
  run = EchoWith("GITHUB_STEP_SUMMARY=json.md", "--format json h.log");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(fs::exists(dir_ / "json.md"));
}

TEST_F(CliSummaryTest, LimitListsErrorsFirstAndCountsTheRest) {
  File("turns.log", kTurns);
  Outcome run = Echo("--summary lim.md --summary-limit 2 turns.log");
  ASSERT_EQ(run.status, 0) << run.err;
  Json got = Read("lim.md");
  ASSERT_EQ(got["tables"].size(), 2u);
  EXPECT_EQ(got["tables"][1], Json::array({Row({Cell("level"), Cell("place"), Cell("code"), Cell("message")}),
                                           Row({Cell("error"), Cell("e.c:1"), Cell(""), Cell("E1")}),
                                           Row({Cell("error"), Cell("e.c:2"), Cell(""), Cell("E2")})}));
  EXPECT_EQ(got["paragraphs"], Json::array({"And 4 more messages not listed (1 error, 3 warnings)."}));

  // The real log: every message listed, errors, then warnings, then the note.
  run = Cli("parse --tool Gcc --summary many.md " + Quote(kManyLog));
  ASSERT_EQ(run.status, 0) << run.err;
  got = Read("many.md");
  EXPECT_EQ(got["headings"], Json::array({"doviriva: 5 errors, 60 warnings, 1 note in " + kManyLog}));
  ASSERT_EQ(got["tables"][1].size(), 67u);
  std::vector<std::string> levels;
  for (const Json& row : got["tables"][1]) levels.push_back(row[0]["text"]);
  EXPECT_TRUE(std::is_sorted(levels.begin() + 1, levels.end(), [](const std::string& a, const std::string& b) {
    auto rank = [](const std::string& l) { return l == "error" ? 0 : l == "warning" ? 1 : 2; };
    return rank(a) < rank(b);
  }));
  EXPECT_EQ(got["tables"][1][1][3], Cell("'missing1' undeclared (first use in this function)"));
  EXPECT_EQ(got["tables"][1][66][0], Cell("note"));
  EXPECT_EQ(got["tables"][1][6][2], Cell("-Wunused-variable"));
  EXPECT_TRUE(got["paragraphs"].empty());
}

TEST_F(CliSummaryTest, SummaryThatCannotBeWrittenFailsTheCommand) {
  File("turns.log", kTurns);
  fs::create_directories(dir_ / "adir");
  Outcome run = Echo("--summary adir turns.log");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "w.c:1: warning: W1\ne.c:1: error: E1\nw.c:2: warning: W2\ne.c:2: error: E2\n"
                     "w.c:3: warning: W3\ne.c:3: error: E3\n");
  EXPECT_EQ(run.err, "doviriva: cannot write the summary adir: Is a directory\n");
}

}  // namespace

#endif  // DOVIRIVA_CLI
