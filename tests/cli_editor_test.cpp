// The Vim compiler plugin (editors/vim/compiler/doviriva.vim) in this
// machine's Vim and Neovim, each run in batch mode (Neovim headless): our
// GNU output read into the quickfix list with :cgetfile, and :make running
// the program on a log.
#include <nlohmann/json.hpp>

#include "tests/cli_run.h"

#ifdef DOVIRIVA_CLI

namespace {

using cli_run::Lines;
using cli_run::Outcome;
using cli_run::Quote;
using Json = nlohmann::json;

// The editor each test runs in: vim or nvim.
class CliEditorTest : public cli_run::TempDirSuite, public ::testing::WithParamInterface<std::string> {
 protected:
  static void SetUpTestSuite() {
    TempDirSuite::SetUpTestSuite();
    echo_error_ = BuildEcho();
  }
  void SetUp() override {
    if (!cli_run::HaveProgram(GetParam()))
      GTEST_SKIP() << GetParam() << " is not installed (scripts/setup.sh installs it)";
    ASSERT_EQ(echo_error_, "");
  }

  // Runs `script` (Ex commands, one a line) in Vim with the plugin on
  // 'runtimepath'; the quickfix list it leaves, one JSON object per entry.
  std::vector<Json> Quickfix(const std::string& script) {
    File("qf.vim", "set encoding=utf-8\n" + script +
                       "\ncall writefile(map(getqflist(), {_, e -> json_encode({'file': bufname(e.bufnr), "
                       "'lnum': e.lnum, 'col': e.col, 'type': e.type, 'text': e.text, 'valid': e.valid})}), "
                       "'qf.jsonl')\nqa!\n");
    std::remove((dir_ / "qf.jsonl").c_str());
    Outcome vim = cli_run::Shell(
        dir_, "timeout 60 " + GetParam() + (GetParam() == "nvim" ? " --headless" : "") +
                  " -es -u NONE -i NONE -N --cmd " +
                  Quote("set rtp^=" DOVIRIVA_SOURCE_DIR "/editors/vim") + " -S qf.vim");
    EXPECT_EQ(vim.status, 0) << vim.out << vim.err;
    std::vector<Json> entries;
    for (const std::string& line : Lines(cli_run::ReadAll(dir_ / "qf.jsonl"))) entries.push_back(Json::parse(line));
    return entries;
  }

  static std::string echo_error_;
};

std::string CliEditorTest::echo_error_;

Json Entry(const std::string& file, int lnum, int col, const std::string& type, const std::string& text) {
  return {{"file", file}, {"lnum", lnum}, {"col", col}, {"type", type}, {"text", text}, {"valid", 1}};
}

// Every shape of GNU line the program prints, from the Echo parser's
// records: with and without column, line, file or text; names with spaces,
// ':', a drive; text with colons and digits of its own.
TEST_P(CliEditorTest, QuickfixTakesEveryGnuLine) {
  struct Case {
    std::string record;  // an Echo log line
    Json entry;
  } cases[] = {
      {"src/a.c|12|5|2|undeclared 'x'", Entry("src/a.c", 12, 5, "e", "undeclared 'x'")},
      {"src/b.c|3|0|1|unused variable", Entry("src/b.c", 3, 0, "w", "unused variable")},
      {"src/c.c|0|0|2|no line here", Entry("src/c.c", 0, 0, "e", "no line here")},
      {"~|0|0|2|no input files", Entry("", 0, 0, "e", "no input files")},
      // A line without a file: a line of the current buffer.
      {"~|7|0|2|at a line", Entry("", 7, 0, "e", "at a line")},
      {"~|8|3|1|at a column", Entry("", 8, 3, "w", "at a column")},
      {"~|9|0|1|~", Entry("", 9, 0, "w", "")},
      {"~|0|0|1|~", Entry("", 0, 0, "w", "")},
      {"y.c|7|3|2|~", Entry("y.c", 7, 3, "e", "")},
      {"y.c|8|0|1|~", Entry("y.c", 8, 0, "w", "")},
      {"z.c|1|0|2|error: 5: nested", Entry("z.c", 1, 0, "e", "error: 5: nested")},
      {"dir with space/\xc3\xbc.c|4|2|1|odd name", Entry("dir with space/\xc3\xbc.c", 4, 2, "w", "odd name")},
      {"ab:c.c|5|1|2|colon in the name", Entry("ab:c.c", 5, 1, "e", "colon in the name")},
      {"C:\\\\tools\\\\x.h|9|2|2|drive", Entry("C:/tools/x.h", 9, 2, "e", "drive")},
      {"/usr/include/stdio.h|4|0|1|absolute", Entry("/usr/include/stdio.h", 4, 0, "w", "absolute")},
      {"m.c|6|1|2|line one\\nline two", Entry("m.c", 6, 1, "e", "line one line two")},
  };
  std::string log;
  std::vector<Json> want;
  for (const Case& c : cases) {
    log += c.record + "\n";
    want.push_back(c.entry);
  }
  File("records.log", log);
  Outcome run = cli_run::Cli(dir_, "parse --library ./echo.so --tool Echo records.log");
  ASSERT_EQ(run.status, 0) << run.err;
  File("records.out", run.out);
  ASSERT_EQ(Lines(run.out).size(), std::size(cases)) << run.out;

  std::vector<Json> got = Quickfix("compiler doviriva\ncgetfile records.out");
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << Lines(run.out)[i];
}

// :make runs `doviriva parse --tool TOOL OPTIONS <arguments>`, here on the
// shipped gcc log.
TEST_P(CliEditorTest, MakeWalksTheLogIntoTheQuickfixList) {
  std::vector<Json> got = Quickfix("let g:doviriva_program = " + Quote(cli_run::kProgram) +
                                   "\nlet g:doviriva_tool = 'gcc'\n"
                                   "compiler doviriva\n"
                                   "silent make! " DOVIRIVA_SOURCE_DIR "/samples/gcc-build.log");
  // Each message once, its level as the quickfix type (e, w, n for the
  // note), its code after the text.
  const Json want[] = {
      Entry("src/parse.c", 8, 21, "e", "assignment of read-only location \u2018*(text + (sizetype)i)\u2019"),
      Entry("src/parse.c", 6, 9, "w", "unused variable \u2018unused\u2019 [-Wunused-variable]"),
      Entry("src/parse.c", 15, 14, "w",
            "format \u2018%d\u2019 expects argument of type \u2018int\u2019, but argument 2 has type \u2018char "
            "*\u2019 [-Wformat=]"),
      Entry("src/parse.c", 16, 12, "e", "\u2018undefined_total\u2019 undeclared (first use in this function)"),
      Entry("src/parse.c", 16, 12, "n",
            "each undeclared identifier is reported only once for each function it appears in"),
      Entry("src/parse.c", 17, 1, "w", "control reaches end of non-void function [-Wreturn-type]"),
      Entry("src/report.c", 7, 12, "e", "expected \u2018;\u2019 before \u2018r\u2019"),
      Entry("src/report.c", 16, 1, "w", "control reaches end of non-void function [-Wreturn-type]"),
  };
  ASSERT_EQ(got.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(got[i], want[i]) << i;
}

// Real clang and g++ logs (tests/data/real/gcc, made by its make.sh): every
// message in the quickfix list as the compiler printed it, notes as type n.
TEST_P(CliEditorTest, RealCompilerLogsGiveErrorsWarningsAndNotes) {
  const std::string real = DOVIRIVA_SOURCE_DIR "/tests/data/real/gcc/";
  Outcome run = cli_run::Cli(dir_, "parse --tool Gcc " + Quote(real + "clang-c.log") + " " +
                                       Quote(real + "gxx-template.log") + " " + Quote(real + "clang-link.log"));
  ASSERT_EQ(run.status, 0) << run.err;
  File("real.out", run.out);
  std::vector<Json> got = Quickfix("compiler doviriva\ncgetfile real.out");
  const Json want[] = {
      Entry("src/defs.h", 1, 35, "e", "expected ';' after return statement"),
      Entry("src/parse.c", 8, 26, "e", "cannot assign to variable 'limit' with const-qualified type 'const int'"),
      Entry("src/parse.c", 7, 15, "n", "variable 'limit' declared const here"),
      Entry("src/parse.c", 9, 20, "w",
            "format specifies type 'int' but the argument has type 'const char *' [-Wformat]"),
      Entry("src/parse.c", 8, 5, "w",
            "indirection of non-volatile null pointer will be deleted, not trap [-Wnull-dereference]"),
      Entry("src/parse.c", 8, 5, "n", "consider using __builtin_trap() or qualifying pointer with 'volatile'"),
      Entry("src/tmpl.cpp", 7, 9, "w", "unused variable 'unused' [-Wunused-variable]"),
      Entry("src/tmpl.cpp", 3, 55, "n", "required from 'T quad(T) [with T = std::__cxx11::basic_string<char>]'"),
      Entry("src/tmpl.cpp", 8, 16, "n", "required from here"),
      Entry("src/tmpl.cpp", 2, 47, "e",
            "no match for 'operator*' (operand types are 'std::__cxx11::basic_string<char>' and 'int')"),
      // The linker's: a file without a line; the driver's status line after
      // it is none.
      Entry("main.c", 0, 0, "e", "undefined reference to `foo'"),
  };
  ASSERT_EQ(got.size(), std::size(want)) << run.out;
  for (size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(got[i], want[i]) << i;
}

// g:doviriva_options reach the command; b: settings win over g: ones.
TEST_P(CliEditorTest, MakeTakesOptionsAndBufferSettings) {
  File("echo.log", "make: Entering directory '" + dir_.string() + "/sub'\na.c|2|3|1|w\n");
  std::vector<Json> got = Quickfix("let g:doviriva_program = " + Quote(cli_run::kProgram) +
                                   "\nlet g:doviriva_tool = 'Gcc'\nlet b:doviriva_tool = 'Echo'\n"
                                   "let g:doviriva_options = '--library ./echo.so --paths as-is'\n"
                                   "compiler doviriva\n"
                                   "silent make! echo.log");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], Entry("a.c", 2, 3, "w", "w"));  // as-is: not sub/a.c
}

INSTANTIATE_TEST_SUITE_P(Editors, CliEditorTest, ::testing::Values("vim", "nvim"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace

#endif  // DOVIRIVA_CLI
