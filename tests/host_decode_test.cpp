// Messy logs: colour escapes, byte-order marks, UTF-16, per-line prefixes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "host/decode.h"
#include "tests/walk.h"

namespace {

// Checks how a raw build log is cleaned before a parser reads it. DecodeLog returns a new text
// without escapes and byte-order marks; StripLinePrefix and CutDriverPrefixes then edit a text in
// place. The last two tests pass the cut text to testing_walk::Walk, to show that a parser finds
// the right files and lines in it. ReadData opens fixtures in binary because the comparisons are
// byte for byte, and it gives an empty string for a file it cannot open, so its callers first look
// for a known piece of the log.
std::string ReadData(const char* name) {
  std::ifstream in(std::string(DOVIRIVA_SOURCE_DIR) + "/tests/data/" + name, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A log captured from this machine's gcc with -fdiagnostics-color=always
// decodes to exactly what gcc prints without colour.
TEST(HostDecode, ColouredGccOutputEqualsPlainOutput) {
  std::string coloured = ReadData("gcc-color.log");
  // Without this, two unreadable fixtures would compare equal as empty strings, and a log without
  // colour would prove nothing.
  ASSERT_NE(coloured.find("\x1b["), std::string::npos);
  EXPECT_EQ(host::DecodeLog(coloured), ReadData("gcc-plain.log"));
}

TEST(HostDecode, Table) {
  struct Case {
    const char* name;
    std::string raw;
    std::string decoded;
  } cases[] = {
      {"utf8_bom_dropped", "\xef\xbb\xbf" "a.c:1: x\n", "a.c:1: x\n"},
      {"utf16le_with_bom", std::string("\xff\xfe" "a\0.\0c\0:\0" "1\0\r\0\n\0", 16), "a.c:1\r\n"},
      {"utf16be_with_bom", std::string("\xfe\xff\0a\0\xe9", 6), "a\xc3\xa9"},
      {"utf16_surrogate_pair", std::string("\xff\xfe\x3d\xd8\x00\xde", 6), "\xf0\x9f\x98\x80"},
      {"cursor_moves_and_erase", "\x1b[2K\x1b[1Gdone\n", "done\n"},
      {"window_title", "\x1b]0;make\x07x", "x"},
      {"title_ended_by_st", "\x1b]2;t\x1b\\y", "y"},
      {"lone_escape_at_end", "ab\x1b", "ab"},
      {"latin1_bytes_kept", "caf\xe9\n", "caf\xe9\n"},
      // A line reads as a terminal shows it: the text after its last lone
      // CR; the CR of a CRLF is the line's end, and a log of CRs alone is
      // split on them.
      {"progress_shows_its_last_text", "10%\r20%\n", "20%\n"},
      {"progress_before_a_message",
       "[1/3] Building\r[2/3] Building\ra.c:1:2: error: x\nnext\n", "a.c:1:2: error: x\nnext\n"},
      {"crlf_kept", "a.c:1: x\r\nb.c:2: y\r\n", "a.c:1: x\r\nb.c:2: y\r\n"},
      {"progress_on_a_crlf_line", "50%\rdone\r\nb\r\n", "done\r\nb\r\n"},
      {"crs_before_the_lf_are_one_line_end", "a\r\r\nb", "a\r\nb"},
      {"last_line_without_lf", "x\ny\rz", "x\nz"},
      {"crs_at_the_end", "x\n\r\r", "x\n"},
      {"cr_only_log", "a.c:1: x\rb.c:2: y\r", "a.c:1: x\nb.c:2: y\n"},
      {"coloured_progress", "\x1b[32m[1/2]\x1b[0m cc\r\x1b[2Ka.c:3: w\n", "a.c:3: w\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(host::DecodeLog(c.raw), c.decoded) << c.name;
}

TEST(HostDecode, NulBytesAreReadAsQuestionMarksAndCounted) {
  host::DecodeNotes notes;
  EXPECT_EQ(host::DecodeLog(std::string("a\nb\0c\0\nd", 8), &notes), "a\nb?c?\nd");
  EXPECT_EQ(notes.nuls, 2u);
  // Lines count from 1, and both NULs are on the second.
  EXPECT_EQ(notes.first_nul_line, 2u);
  host::DecodeNotes none;
  EXPECT_EQ(host::DecodeLog("plain\n", &none), "plain\n");
  EXPECT_EQ(none.nuls, 0u);
}

TEST(HostDecode, StripLinePrefix) {
  std::string text = "2026-12-22T10:00:01.123Z a.c:1: x\n2026-12-22T10:00:02.000Z b.c:2: y\nplain";
  std::string error;
  // The prefix is taken off at the start of each line that has it; the last line has none and
  // stays whole.
  ASSERT_TRUE(host::StripLinePrefix(text, R"(\d{4}-\d\d-\d\dT[0-9:.]+Z )", &error));
  EXPECT_EQ(text, "a.c:1: x\nb.c:2: y\nplain");
  // An unclosed group is not a valid expression: the call reports failure and fills in the
  // message.
  EXPECT_FALSE(host::StripLinePrefix(text, "(", &error));
  EXPECT_FALSE(error.empty());
}

// Build-driver prefixes go from every line that carries one in the driver's
// exact layout; everything else stays as it is.
TEST(HostDecode, DriverPrefixes) {
  struct Case {
    const char* name;
    std::string raw;
    std::string cut;
    size_t lines;
  } cases[] = {
      {"ant_tasks_right_aligned_in_12_columns",
       "cc:\n     [exec] a.c:1: x\n    [javac] B.java:2: error: y\n   [ccbl] P.CBL, line 3: Warning: z\n", 
       "cc:\na.c:1: x\nB.java:2: error: y\nP.CBL, line 3: Warning: z\n", 3},
      {"ant_long_task_name_without_padding", "[propertyfile] Updating a\n[junitreport] b\n",
       "Updating a\nb\n", 2},
      {"ant_prefix_alone_on_its_line", "     [exec] \n     [exec]     ^\n", "\n    ^\n", 2},
      // Not ant's: a short name without padding, a blank or another sign
      // inside the brackets, no blank behind them.
      {"bracket_words_of_other_tools",
       "[Warning] U.pas(4): b\n[INFO] c\n[ERROR] d\n[dcc32 Error] U.pas(1): e\n[ 45%] f\n  [3/10] g\n"
       "     [exec]h\n",
       "[Warning] U.pas(4): b\n[INFO] c\n[ERROR] d\n[dcc32 Error] U.pas(1): e\n[ 45%] f\n  [3/10] g\n"
       "     [exec]h\n",
       0},
      {"msbuild_nodes", "1>------ Build started ------\n1>a.cpp(10): warning C4101: 'x'\n12>  b.cpp\n"
       "========== Build: 0 succeeded ==========\n",
       "------ Build started ------\na.cpp(10): warning C4101: 'x'\n  b.cpp\n"
       "========== Build: 0 succeeded ==========\n",
       3},
      {"msbuild_parallel_console", "     2>ClCompile:\n         a.cpp\n     2>C:\\x\\a.cpp(3): error C2065: 'y'\r\n",
       "ClCompile:\n         a.cpp\nC:\\x\\a.cpp(3): error C2065: 'y'\r\n", 2},
      {"not_a_node_number", ">a\n1 >b\nx1>c\n1:>d\n:4>e\n", ">a\n1 >b\nx1>c\n1:>d\n:4>e\n", 0},
      {"msbuild_node_and_project", "17:4>x.c(5): warning C4706: y\n  3:12>Done.\n", "x.c(5): warning C4706: y\nDone.\n",
       2},
      // ant's tool tasks at column 1 in logs that trimmed the padding; other
      // short bracketed words stay (above).
      {"ant_tool_tasks_without_padding", "[exec] src/a.c:5: warning: w\n[javac] B.java:2: error: y\n[execs] z\n",
       "src/a.c:5: warning: w\nB.java:2: error: y\n[execs] z\n", 2},
      // Progress goes from a compiler line only: the driver's own lines keep it.
      {"progress_before_compiler_lines",
       "[ 45%] src/a.c:5:3: warning: w\n[100%] x.c(5): error C2065: y\n11% b.c:1: e\n"
       "[ 45%] Building C object a.o\n50% done: 3 of 6\n[1234%] c.c:1: e\n[ 45%]a.c:1: e\n",
       "src/a.c:5:3: warning: w\nx.c(5): error C2065: y\nb.c:1: e\n"
       "[ 45%] Building C object a.o\n50% done: 3 of 6\n[1234%] c.c:1: e\n[ 45%]a.c:1: e\n",
       3},
      {"driver_inside_driver", "     [exec] 1>a.cpp(1): error C1: x\n", "a.cpp(1): error C1: x\n", 1},
      {"last_line_without_line_feed", "a\n    [javac] b", "a\nb", 1},
      {"empty", "", "", 0},
  };
  for (const auto& c : cases) {
    std::string text = c.raw;
    EXPECT_EQ(host::CutDriverPrefixes(text), c.lines) << c.name;
    EXPECT_EQ(text, c.cut) << c.name;
  }
}

// A real ant build (tests/data/real/ant/make.sh): gcc's and javac's lines
// behind ant's prefixes are read as the tools printed them.
TEST(HostDecode, GccBehindAntTaskPrefixes) {
  std::string log = host::DecodeLog(ReadData("real/ant/ant.log"));
  ASSERT_NE(log.find("     [exec] c/main.c:3:10: error:"), std::string::npos);
  // Cutting comes after decoding, so prefixes are matched on the decoded text, and before the
  // walk, which sees none.
  EXPECT_EQ(host::CutDriverPrefixes(log), 18u);
  std::vector<testing_walk::Step> steps = testing_walk::Walk("Gcc", log);
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[0].file, "c/main.c");
  EXPECT_EQ(steps[0].line, 3);
  EXPECT_EQ(steps[0].column, 10);
  EXPECT_EQ(steps[2].file, "c/main.c");
  EXPECT_EQ(steps[2].line, 2);
  EXPECT_EQ(steps[2].result, 1);
  EXPECT_EQ(steps[3].file, "java/Broken.java");
  EXPECT_EQ(steps[3].line, 3);
}

// Tool lines behind a driver's prefix, as the issue's users bring them: a
// COBOL compile under ant, a Delphi build under MSBuild's nodes.
TEST(HostDecode, ToolLinesBehindDriverPrefixes) {
  std::string ant = "compile:\n   [ccbl] COPY\\ZZZ.CPY, line 39: Warning: Data item truncated\n"
                    "   [ccbl] PROG.CBL, line 12: Undefined data item: WS-X\n";
  host::CutDriverPrefixes(ant);
  // A step lists result, file, line, column and message. The column is 0 because these lines carry
  // none. The warning gives result 1 and the other message 2, while the "compile:" line gives no
  // step.
  EXPECT_EQ(testing_walk::Walk("AcuCobol", ant),
            (std::vector<testing_walk::Step>{{1, "COPY\\ZZZ.CPY", 39, 0, "Warning: Data item truncated"},
                                             {2, "PROG.CBL", 12, 0, "Undefined data item: WS-X"}}));
  std::string msbuild = "1>------ Build started: Project: App ------\n"
                        "1>C:\\src\\Unit1.pas(28) Error: E2003 Undeclared identifier: 'x'\n"
                        "12>Unit2.pas(3) Warning: W1036 Variable 'j' might not have been initialized\n";
  host::CutDriverPrefixes(msbuild);
  // Three lines give two steps, since the "Build started" line is no message. Both one-digit and
  // two-digit node numbers are gone from the file names.
  EXPECT_EQ(testing_walk::Walk("Delphi", msbuild),
            (std::vector<testing_walk::Step>{
                {2, "C:\\src\\Unit1.pas", 28, 0, "E2003 Undeclared identifier: 'x'"},
                {1, "Unit2.pas", 3, 0, "W1036 Variable 'j' might not have been initialized"}}));
}

}  // namespace
