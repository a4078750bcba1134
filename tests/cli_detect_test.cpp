// Which tool wrote a log: `detect` and `--tool auto`. The accuracy over the
// table in tests/data/detect (one log per tool), the ranking and its
// evidence, the bounded sample, and a fresh state for every candidate.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/cli_run.h"

#ifdef DOVIRIVA_CLI

namespace {

namespace fs = std::filesystem;
using cli_run::Lines;
using cli_run::Outcome;
using cli_run::Quote;

// Two parsers that share the library's memory: Poison marks it and reports
// nothing; Clean reports every line as a message, unless it is marked. In
// one process, Clean after Poison would find nothing.
const char kPoisonLibrary[] = R"stub(
#include <cstdint>

#include "frame/names.h"
#include "host/kesboot.h"
#include "host/kestrel.h"
#include "parsers/parser.h"

void FrameInit(void) {
  RegisterFunction("int _PoisonErrorInfo");
  AddErrorInfoName("_PoisonErrorInfo");
  RegisterFunction("int _CleanErrorInfo");
  AddErrorInfoName("_CleanErrorInfo");
}

static int poisoned;

DOVIRIVA_EXPORT(PoisonErrorInfo, "_POISONERRORINFO") { poisoned = 1; return 0; }

DOVIRIVA_EXPORT(CleanErrorInfo, "_CLEANERRORINFO") {
  if (poisoned) return 0;
  if (GetChar() == -1) {
    int32_t before = GetOffset();
    NextChar(1);
    if (GetOffset() == before) return 0;
  }
  char* text = GetLineText(0x7fff);
  if (!text || !*text) { FreeString(text); return 0; }
  ERRORSRCFILE("a.c");
  ERRORLINE(GetLine());
  ERRORMSGLINE(text);
  GotoLineEnd();
  FreeString(text);
  return 2;
}
)stub";

class CliDetectTest : public cli_run::TempDirSuite {};

const fs::path kTable = DOVIRIVA_SOURCE_DIR "/tests/data/detect";
const fs::path kFormatFixtures = DOVIRIVA_SOURCE_DIR "/formats/fixtures";

// What `detect` put first for each log: log path -> tool ("" when none).
std::map<std::string, std::string> FirstRanked(const std::string& out) {
  std::map<std::string, std::string> first;
  for (const std::string& line : Lines(out)) {
    size_t colon = line.find(".log: ");
    if (colon == std::string::npos || line.find(' ') < colon) continue;
    std::string tool = line.substr(colon + 6);
    first[line.substr(0, colon + 4)] = tool.find(' ') == std::string::npos ? tool : "";
  }
  return first;
}

// One log of a tool for the accuracy table.
struct TableLog {
  std::string tool;
  fs::path log;
  std::string extra;  // further arguments of its walk
  bool format = false;
};

// Every tool's sample log, ranked: how often the tool itself comes first.
// Tools whose formats agree (their parsers report the very same messages)
// rank in table order, so only the first of them can be right; those count
// as misses. The parsers' logs are those of tests/data/detect; each data
// format adds one of its fixture logs (output.log where it has one), ranked
// among parsers and formats alike.
TEST_F(CliDetectTest, AccuracyOverTheTableOfSampleLogs) {
  constexpr int kFloor = 107;        // measured: 107 of 123 right first
  constexpr int kFormatFloor = 89;   // measured: 89 of 90 right first
  Outcome list = Cli("list --format json");
  ASSERT_EQ(list.status, 0) << list.err;
  std::vector<TableLog> table;
  for (const std::string& line : Lines(list.out)) {
    const nlohmann::json tool = nlohmann::json::parse(line);
    // Report kinds are told by their shape: ReportKinds tests them.
    if (tool["kind"] == "report") continue;
    TableLog entry{tool["name"], {}, "", tool["kind"] == "format"};
    if (entry.format) {
      const fs::path fixtures = kFormatFixtures / fs::path(tool["file"].get<std::string>()).stem();
      std::vector<fs::path> logs;
      for (const auto& file : fs::directory_iterator(fixtures))
        if (file.path().extension() == ".log") logs.push_back(file.path());
      ASSERT_FALSE(logs.empty()) << "no fixture log for " << entry.tool;
      std::sort(logs.begin(), logs.end());
      entry.log = fs::exists(fixtures / "output.log") ? fixtures / "output.log" : logs[0];
    } else {
      entry.log = kTable / (entry.tool + ".log");
      ASSERT_TRUE(fs::is_regular_file(entry.log)) << "no sample log for " << entry.tool;
      fs::path args = kTable / (entry.tool + ".args");
      if (fs::exists(args)) std::getline(std::ifstream(args), entry.extra);
    }
    table.push_back(std::move(entry));
  }
  ASSERT_EQ(std::count_if(table.begin(), table.end(), [](const TableLog& t) { return !t.format; }), 123);

  // One detect per set of extra arguments (the tools that need a source
  // buffer), all other logs in one run.
  std::map<std::string, std::vector<const TableLog*>> by_args;
  for (const TableLog& entry : table) by_args[entry.extra].push_back(&entry);
  std::map<std::string, std::string> first;  // log path -> tool ranked first
  for (const auto& [extra, group] : by_args) {
    std::string command = "detect " + extra;
    for (const TableLog* entry : group) command += " " + Quote(entry->log.string());
    Outcome run = Cli(command);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const auto& [log, tool] : FirstRanked(run.out)) first[log] = tool;
  }
  int right = 0, formats_right = 0, formats = 0;
  std::string misses, format_misses;
  for (const TableLog& entry : table) {
    const std::string& got = first[entry.log.string()];
    formats += entry.format;
    if (got == entry.tool)
      ++(entry.format ? formats_right : right);
    else
      (entry.format ? format_misses : misses) += " " + entry.tool + "->" + (got.empty() ? "none" : got);
  }
  std::cout << "[ detect  ] " << right << " of 123 parsers right first; misses:" << misses << "\n"
            << "[ detect  ] " << formats_right << " of " << formats << " formats right first; misses:" << format_misses
            << "\n";
  RecordProperty("right_first", right);
  RecordProperty("formats_right_first", formats_right);
  EXPECT_GE(right, kFloor) << "misses:" << misses;
  EXPECT_GE(formats_right, kFormatFloor) << "misses:" << format_misses;
}

// The ranking shows its evidence; the best is not the first parser in table
// order that finds something (Avocet reads these lines too).
TEST_F(CliDetectTest, RankingWithItsEvidence) {
  File("gcc.log", "make: Entering directory '/src'\na.c:1: warning: unused x\nlinking\nb.c:2:3: error: y\n");
  Outcome run = Cli("detect gcc.log");
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), 4u) << run.out;
  EXPECT_EQ(lines[0], "gcc.log: Gcc");
  EXPECT_EQ(lines[1], "sample: the whole log, 4 non-empty lines");
  EXPECT_EQ(lines[2], "rank  tool                    score messages  located plausible  lines   share");
  std::istringstream best(lines[3]);
  std::string rank, tool, score;
  int messages = 0, located = 0, plausible = 0, covered = 0;
  std::string share;
  best >> rank >> tool >> score >> messages >> located >> plausible >> covered >> share;
  EXPECT_EQ(rank + " " + tool, "1 Gcc");
  EXPECT_EQ(messages, 2);
  EXPECT_EQ(located, 2);
  EXPECT_EQ(plausible, 2);
  EXPECT_EQ(covered, 2);
  EXPECT_EQ(share, "50.0%");
  EXPECT_LE(lines.size(), 13u);  // ten at most
  EXPECT_NE(run.out.find(" Avocet "), std::string::npos) << run.out;
  // Parsers tried one at a time rank the same.
  EXPECT_EQ(Cli("detect --jobs 1 gcc.log").out, run.out);
}

// A user's format is detected as a shipped one with the same evidence: a
// copy of rustc.toml under another name scores what the shipped one does,
// and less without its [evidence] table.
TEST_F(CliDetectTest, UserFormatWeighsItsOwnEvidence) {
  std::ifstream in(DOVIRIVA_SOURCE_DIR "/formats/tools/rustc.toml");
  std::stringstream shipped;
  shipped << in.rdbuf();
  std::string copy = shipped.str();
  const size_t name = copy.find("name = \"Rustc\"");
  ASSERT_NE(name, std::string::npos);
  copy.replace(name, 14, "name = \"Rusty\"");
  const size_t evidence = copy.find("[evidence]\n");
  ASSERT_NE(evidence, std::string::npos);
  std::string bare = copy;
  bare.replace(evidence, bare.find("\n\n", evidence) - evidence, "");
  bare.replace(bare.find("name = \"Rusty\""), 14, "name = \"Rustb\"");
  fs::create_directories(dir_ / "mine");
  File("mine/rusty.toml", copy);
  File("mine/rustb.toml", bare);
  // rustc's output without the line that names rustc: a tool's own name
  // in the log is evidence for the tool of that name only.
  std::ifstream fixture(kFormatFixtures / "rustc" / "output.log");
  std::string log, line;
  while (std::getline(fixture, line))
    if (line.find("rustc") == std::string::npos) log += line + "\n";
  File("rust.log", log);
  Outcome run = Cli("detect --format json --formats mine rust.log");
  ASSERT_EQ(run.status, 0) << run.err;
  std::map<std::string, double> score;
  const nlohmann::json doc = nlohmann::json::parse(run.out);
  for (const auto& c : doc["ranking"])
    score[c["tool"].get<std::string>()] = c["score"].get<double>();
  ASSERT_GT(score["Rustc"], 0) << run.out;
  EXPECT_EQ(score["Rusty"], score["Rustc"]) << run.out;
  EXPECT_LT(score["Rustb"], score["Rustc"]) << run.out;
}

// Each candidate walks in a process of its own.
TEST_F(CliDetectTest, EveryCandidateStartsFromFreshState) {
  ASSERT_EQ(BuildStub("poison", kPoisonLibrary), "");
  File("any.log", "first\nsecond\n");
  for (const char* jobs : {"--jobs 1", "--jobs 2"}) {
    Outcome run = Cli(std::string("detect --library ./poison.so ") + jobs + " any.log");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out).at(0), "any.log: Clean") << jobs;
    Outcome walk = Cli(std::string("parse --library ./poison.so --tool auto ") + jobs + " any.log any.log");
    EXPECT_EQ(walk.out, "a.c:1: error: first\na.c:2: error: second\na.c:1: error: first\na.c:2: error: second\n")
        << jobs;
  }
}

// A long log is sampled by its first 2000 and its last 500 lines: errors at
// the end of a long build are found, those only in the middle are not; the
// walk itself covers the whole log.
TEST_F(CliDetectTest, BoundedSampleOfALongLog) {
  std::string noise;
  for (int i = 0; i < 5000; ++i) noise += "compiling unit " + std::to_string(i) + "\n";
  const std::string errors = "src/a.c:10:2: error: x undeclared\nsrc/b.c:20:1: warning: y unused\n";
  File("tail.log", noise + noise + errors);
  File("middle.log", noise + errors + noise);
  File("both.log", errors + noise + "src/c.c:30:3: error: late\n" + noise);

  Outcome tail = Cli("detect tail.log middle.log");
  ASSERT_EQ(tail.status, 0) << tail.err;
  std::vector<std::string> lines = Lines(tail.out);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "tail.log: Gcc");
  EXPECT_EQ(lines[1], "sample: 2500 non-empty lines (the log's first 2000 and last 500 lines at most)");
  EXPECT_NE(tail.out.find("\nmiddle.log: no tool recognised (no parser found a message in the sample)\n"
                          "sample: 2500 non-empty lines"),
            std::string::npos)
      << tail.out;

  Outcome walk = Cli("parse --tool auto both.log middle.log tail.log");
  EXPECT_EQ(walk.status, 0) << walk.err;
  EXPECT_EQ(walk.out,
            "src/a.c:10:2: error: x undeclared\nsrc/b.c:20:1: warning: y unused\n"
            "src/c.c:30:3: error: late\n"
            "src/a.c:10:2: error: x undeclared\nsrc/b.c:20:1: warning: y unused\n");
  // The log whose sample holds no message is not walked, and the user is told.
  EXPECT_EQ(walk.err, "doviriva: no tool recognised in middle.log\n");
}

// Evidence beyond the line's shape: the source files of a tool's language
// (any case, or a whole name), its own words as printed, a closing summary
// that repeats messages, standard input and paths with blanks as file
// names. A source file is no evidence of the tool's own: never certain by
// it alone.
TEST_F(CliDetectTest, EvidenceOfTheLanguageAndOfTheLines) {
  struct Case {
    const char* log;
    const char* text;
    const char* first;
  };
  const Case cases[] = {
      {"go.log", "./main.go:9:2: x declared and not used\n", "Go"},
      {"erlang.log", "warn.erl:5:5: Warning: variable 'Unused' is unused\n", "Erlang"},
      {"fortran.log",
       "SOLVE.F90:3:19:\n\n    3 |   integer :: unused\n      |                   1\n"
       "Warning: Unused variable 'unused' declared at (1) [-Wunused-variable]\n",
       "Gfortran"},
      {"rubocop.log", "Gemfile:3:1: C: [Correctable] Style/StringLiterals: Prefer single-quoted strings.\n",
       "Rubocop"},
      // gcc's «[-W» is not nasm's «[-w+».
      {"nasm.log", "boot.inc:6: warning: byte data exceeds bounds [-w+number-overflow]\n", "Nasm"},
      // The messages again under «Build FAILED.» count once.
      {"msbuild.log",
       "C:\\src\\main.cpp(12): error C2065: 'y': undeclared identifier [C:\\src\\app.vcxproj]\n"
       "C:\\src\\main.cpp(15,9): warning C4101: 'z': unreferenced local variable [C:\\src\\app.vcxproj]\n\n"
       "Build FAILED.\n\n"
       "  C:\\src\\main.cpp(12): error C2065: 'y': undeclared identifier [C:\\src\\app.vcxproj]\n"
       "  C:\\src\\main.cpp(15,9): warning C4101: 'z': unreferenced local variable [C:\\src\\app.vcxproj]\n",
       "MSBuild"},
      {"stdin.log", "{standard input}:1: Error: no such instruction: `bogus_op'\n", "Gcc"},
      {"blanks.log", "My Project/a.c:3:16: error: 'x' undeclared (first use in this function)\n", "Gcc"},
      // A code shape in the words of a message is prose: «Frame #1» and «C11»
      // are no ArmCC codes.
      {"tidy.log",
       "4327 warnings generated.\n"
       "cJSON.c:127:5: warning: Call to function 'sprintf' is insecure as it does not provide security checks "
       "introduced in the C11 standard. Replace with analogous functions that support length arguments or provides "
       "boundary checks such as 'sprintf_s' in case of C11 "
       "[clang-analyzer-security.insecureAPI.DeprecatedOrUnsafeBufferHandling]\n"
       "cJSON.c:253:20: warning: function 'cJSON_Delete' is within a recursive call chain [misc-no-recursion]\n"
       "cJSON.c:261:13: note: Frame #1: function 'cJSON_Delete' calls function 'cJSON_Delete' here:\n"
       "cJSON.c:1530:14: note: Frame #2: function 'parse_array' calls function 'parse_value' here:\n",
       "ClangTidy"},
  };
  std::string command = "detect";
  for (const Case& c : cases) {
    File(c.log, c.text);
    command += std::string(" ") + c.log;
  }
  Outcome run = Cli(command);
  ASSERT_EQ(run.status, 0) << run.err;
  std::map<std::string, std::string> first = FirstRanked(run.out), verdict;
  std::string current;
  for (const std::string& line : Lines(run.out)) {
    if (first.count(line.substr(0, line.find(": ")))) current = line.substr(0, line.find(": "));
    size_t at = line.find("  verdict: ");
    if (at != std::string::npos) verdict[current] = line.substr(at + 11, line.find(';', at) - at - 11);
  }
  for (const Case& c : cases) {
    EXPECT_EQ(first[c.log], c.first) << c.log << "\n" << run.out;
    if (std::string(c.first) != "MSBuild" && std::string(c.first) != "Gcc") {
      EXPECT_NE(verdict[c.log], "certain") << c.log << "\n" << run.out;
    }
  }
}

// Scripts are often named without an extension; the tool's own codes in
// the message's lines tell that such a name was read right.
TEST_F(CliDetectTest, ScriptsNamedWithoutAnExtension) {
  File("tty.log",
       "\nIn usr/bin/apt-key line 5:\nexport IFS=\"$(printf \"\\n\\b\")\"\n"
       "       ^-^ SC2155 (warning): Declare and assign separately to avoid masking return values.\n\n"
       "\nIn usr/bin/python3.11-config line 8:\n    exit $1\n         ^-- SC2086 (info): Double quote to prevent "
       "globbing and word splitting.\n\nFor more information:\n"
       "  https://www.shellcheck.net/wiki/SC2155 -- Declare and assign separately ...\n");
  File("gcc.log",
       "usr/bin/apt-key:5:8: warning: Declare and assign separately to avoid masking return values. [SC2155]\n"
       "usr/sbin/update-ca-certificates:37:9: note: Double quote to prevent globbing and word splitting. [SC2086]\n");
  Outcome run = Cli("detect tty.log gcc.log");
  ASSERT_EQ(run.status, 0) << run.err;
  std::map<std::string, std::string> first = FirstRanked(run.out);
  EXPECT_EQ(first["tty.log"], "ShellCheck") << run.out;
  EXPECT_EQ(first["gcc.log"], "ShellCheck") << run.out;
}

// What detect --format json says of each log: the tool set, first first.
std::map<std::string, std::vector<std::string>> ToolSets(const std::string& out) {
  std::map<std::string, std::vector<std::string>> sets;
  for (const std::string& line : Lines(out)) {
    const nlohmann::json doc = nlohmann::json::parse(line);
    std::vector<std::string>& tools = sets[doc["log"].get<std::string>()];
    for (const auto& t : doc["tools"]) tools.push_back(t.get<std::string>());
  }
  return sets;
}

// File names as compilers print them, refused by no rule of thumb: headers
// without an extension, directories with brackets and blanks, a name with a
// blank, a doubled backslash; and the words before a path on a context line
// are no part of a name.
TEST_F(CliDetectTest, FileNamesAsCompilersPrintThem) {
  struct Case {
    const char* log;
    const char* text;
    std::vector<std::string> first;  // any of these
    bool alone;                      // the set is the first tool alone
  };
  const Case cases[] = {
      {"traits.log",
       "In file included from /usr/include/c++/12/bits/move.h:37,\n"
       "                 from main.cpp:1:\n"
       "/usr/include/c++/12/type_traits: In instantiation of 'struct std::enable_if<false, void>':\n"
       "/usr/include/c++/12/type_traits:2614:11: error: no type named 'type' in 'struct std::enable_if<false, "
       "void>'\n"
       " 2614 |     using enable_if_t = typename enable_if<_Cond, _Tp>::type;\n"
       "      |           ^~~~~~~~~~~\n",
       {"Gcc"}, true},
      {"blanks.log",
       "keyboard handler.c: In function 'poll':\n"
       "keyboard handler.c:12:3: error: 'x' undeclared (first use in this function)\n"
       "   12 |   x = 1;\n      |   ^\n"
       "keyboard handler.c:14:7: warning: unused variable 'y' [-Wunused-variable]\n",
       {"Gcc"}, true},
      {"x86.log",
       "C:\\Program Files (x86)\\Microsoft Visual Studio 14.0\\VC\\include\\xutility(2372): warning C4996: "
       "'std::copy': Function call with parameters that may be unsafe\n"
       "C:\\Program Files (x86)\\Microsoft Visual Studio 14.0\\VC\\include\\xmemory0(737): error C2664: "
       "'Widget::Widget(const Widget &)': cannot convert argument 1\n",
       {"MSBuild", "Grok"}, false},
      {"joined.log",
       "C:\\proj\\\\src\\main.cpp(12): error C2065: 'y': undeclared identifier\n"
       "C:\\proj\\\\src\\main.cpp(15,9): warning C4101: 'z': unreferenced local variable\n",
       {"MSBuild", "Grok"}, false},
      // Each include stack names its file after «from»: no tool that reads
      // «In file included from /src/x.c» as a file joins the set.
      {"stack.log",
       "In file included from /src/cmark/src/blocks.c:15:\n"
       "/src/cmark/src/node.h:4:10: fatal error: 'cmark.h' file not found\n1 error generated.\n"
       "In file included from /src/cmark/src/inlines.c:7:\n"
       "/src/cmark/src/node.h:4:10: fatal error: 'cmark.h' file not found\n1 error generated.\n"
       "In file included from /src/cmark/src/iterator.c:4:\n"
       "/src/cmark/src/node.h:4:10: fatal error: 'cmark.h' file not found\n1 error generated.\n"
       "In file included from /src/cmark/src/render.c:3:\n"
       "/src/cmark/src/node.h:4:10: fatal error: 'cmark.h' file not found\n1 error generated.\n",
       {"Gcc"}, true},
  };
  std::string command = "detect --format json";
  for (const Case& c : cases) {
    File(c.log, c.text);
    command += std::string(" ") + c.log;
  }
  Outcome run = Cli(command);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::map<std::string, std::vector<std::string>> sets = ToolSets(run.out);
  for (const Case& c : cases) {
    const std::vector<std::string>& tools = sets.at(c.log);
    ASSERT_FALSE(tools.empty()) << c.log << "\n" << run.out;
    EXPECT_NE(std::find(c.first.begin(), c.first.end(), tools[0]), c.first.end()) << c.log << "\n" << run.out;
    if (c.alone) {
      EXPECT_EQ(tools.size(), 1u) << c.log << "\n" << run.out;
    }
  }

  // Messages found in no file that looks like one: not "no message".
  File("prose.log", "In file included from config:12: nothing\nsee doc/notes:3: x\n");
  Outcome prose = Cli("detect prose.log");
  ASSERT_EQ(prose.status, 0) << prose.err;
  EXPECT_NE(prose.out.find("prose.log: no tool recognised ("), std::string::npos) << prose.out;
  EXPECT_NE(prose.out.find(" found messages in the sample, in no file that looks like one)\n"), std::string::npos)
      << prose.out;
}

// Logs whose lines have a generic shape (tests/data/detect-shapes): the
// tool that reads them first, or, where none of ours does, no tool or an
// unsure verdict: a parser that matches the shape alone is never "likely".
TEST_F(CliDetectTest, GenericShapesDoNotWin) {
  const fs::path dir = fs::path(DOVIRIVA_SOURCE_DIR) / "tests/data/detect-shapes";
  std::ifstream in(dir / "table.tsv");
  ASSERT_TRUE(in);
  std::vector<std::pair<std::string, std::string>> rows;
  std::string command = "detect --format json";
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    rows.emplace_back((dir / line.substr(0, tab)).string(), line.substr(tab + 1));
    command += " " + Quote(rows.back().first);
  }
  ASSERT_GE(rows.size(), 10u);
  Outcome run = Cli(command);
  ASSERT_EQ(run.status, 0) << run.err;
  std::map<std::string, nlohmann::json> docs;
  for (const std::string& line : Lines(run.out)) {
    nlohmann::json doc = nlohmann::json::parse(line);
    docs[doc["log"].get<std::string>()] = doc;
  }
  for (const auto& [log, want] : rows) {
    ASSERT_TRUE(docs.count(log)) << log << "\n" << run.out;
    const nlohmann::json& doc = docs[log];
    const std::string first = doc["tools"].empty() ? "" : doc["tools"][0].get<std::string>();
    const std::string level = doc["verdict"].is_object() ? doc["verdict"]["level"].get<std::string>() : "";
    if (want == "-") {
      EXPECT_TRUE(first.empty() || level == "unsure") << log << ": " << first << " " << level;
    } else {
      EXPECT_NE(("|" + want + "|").find("|" + first + "|"), std::string::npos) << log << ": " << first;
    }
  }
}

TEST_F(CliDetectTest, StandardInputAndUnreadableLogs) {
  File("watcom.log", "foo.c(7): Warning! W201: unreachable code\n");
  Outcome run = Cli("detect missing.log - watcom.log", "x.c:1: error: y\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "doviriva: cannot read the log missing.log: No such file or directory\n");
  std::map<std::string, std::string> first;
  for (const std::string& line : Lines(run.out))
    if (line.rfind("sample", 0) != 0 && line.find(": ") != std::string::npos && line.find("rank") != 0 &&
        line[0] != ' ')
      first[line.substr(0, line.find(": "))] = line.substr(line.find(": ") + 2);
  EXPECT_EQ(first["standard input"], "Gcc") << run.out;
  EXPECT_EQ(first["watcom.log"], "Watcom") << run.out;

  // A log in which no parser finds anything reports nothing, and a note says so.
  File("clean.log", "Build started\nall up to date\n");
  Outcome clean = Cli("parse --tool auto clean.log");
  EXPECT_EQ(clean.status, 0) << clean.err;
  EXPECT_EQ(clean.out, "");
  EXPECT_EQ(clean.err, "doviriva: no tool recognised in clean.log\n");

  // A FIFO that no one writes to is refused at once, not waited on.
  std::filesystem::remove(dir_ / "quiet.fifo");
  ASSERT_EQ(mkfifo((dir_ / "quiet.fifo").c_str(), 0600), 0);
  for (const std::string args : {"detect quiet.fifo", "parse --tool auto quiet.fifo"}) {
    Outcome fifo =
        cli_run::Shell(dir_, "timeout 20 " + cli_run::Quote(cli_run::kProgram) + " " + args + "; echo \"status $?\" >&2");
    EXPECT_EQ(fifo.err.substr(fifo.err.size() - 9), "status 2\n") << args << ": " << fifo.err;
    EXPECT_NE(fifo.err.find("quiet.fifo: not a regular file"), std::string::npos) << args << ": " << fifo.err;
  }
}

}  // namespace

#endif  // DOVIRIVA_CLI
