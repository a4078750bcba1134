// The public C API, exercised the way a host uses it: the real parser
// library loaded at run time, buffers, settings, step-by-step and whole walks.
// A separate program, because loading the library changes where the host
// finds its parsers for the rest of the process.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/doviriva.h"

namespace {

// Keeps its own copies of the strings, so a test can compare records after the walk without
// relying on how long the record's pointers last.
struct Seen {
  int result;
  std::string file;
  int32_t line, column;
  std::string message;
  int32_t output_line;
  // Compares every member, which lets a whole vector of records be checked with one EXPECT_EQ.
  bool operator==(const Seen&) const = default;
};

// Google Test prints values through this operator, so a failed comparison shows the fields instead
// of raw bytes.
std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << "{" << s.result << ", " << s.file << ", " << s.line << ", " << s.column << ", " << s.message << ", "
            << s.output_line << "}";
}

int Collect(const dv_record* r, void* user) {
  static_cast<std::vector<Seen>*>(user)->push_back(
      {r->result, r->file ? r->file : "<none>", r->line, r->column, r->message ? r->message : "<none>", r->output_line});
  return 0;
}

class Api : public ::testing::Test {
 protected:
  // Opened once for the suite, since the library stays loaded from test to test; what has to be
  // fresh for each test is handled in SetUp.
  static void SetUpTestSuite() { ASSERT_EQ(dv_open(DOVIRIVA_LIBRARY), DV_OK) << dv_last_error(); }
  void SetUp() override {
    dv_reset();
    // Puts the prefix back whatever the test before did: NulBytesAreCountedBeforeThePrefixIsCut
    // ends with its pattern still set, and that pattern would otherwise cut the logs of later
    // tests.
    dv_set_strip_prefix(nullptr);
  }
};

// Stands outside the fixture, so it needs no library opened beforehand.
TEST(ApiOpen, MissingLibraryIsAnError) {
  EXPECT_EQ(dv_open("/nonexistent/libdoviriva.so"), DV_E_LIBRARY);
  EXPECT_NE(std::string(dv_last_error()).find("cannot load the parser library"), std::string::npos);
}

// Before the library is loaded no parser answers, and the error says why
// (this suite runs before any other opens it).
TEST(ApiOpen, ParsersBeforeOpenSaySo) {
  dv_buffer out = dv_buffer_from_text("build.log", "a.c:1: error: x\n", 16, DV_SYSTEM);
  EXPECT_EQ(dv_walk("gcc", out, Collect, nullptr), DV_E_LIBRARY);
  EXPECT_STREQ(dv_last_error(), "no parser named 'gcc': the parser library is not loaded (call dv_open first)");
  EXPECT_EQ(dv_find_parser("gcc"), nullptr);
  EXPECT_STREQ(dv_last_error(), "no parser named 'gcc': the parser library is not loaded (call dv_open first)");
  dv_reset();
}

TEST_F(Api, ParsersAndNames) {
  // Pins the length of the parser list. The indexes 122 (last) and 123 (first one past the end)
  // below follow from it and have to change along with it.
  ASSERT_EQ(dv_parser_count(), 123);
  EXPECT_STREQ(dv_parser_name(0), "2500AD_8051");
  EXPECT_EQ(dv_parser_set(0), 'A');
  // The sets go by position in the list, so inserting a parser ahead of index 37 may call for
  // another index here.
  EXPECT_EQ(dv_parser_set(37), 'B');
  EXPECT_EQ(dv_parser_set(122), 'D');
  EXPECT_EQ(dv_parser_name(123), nullptr);
  // Short name, function name and export name all lead to one parser, letter case ignored, and the
  // answer is the listed spelling "Gcc".
  for (const char* name : {"gcc", "GCC", "_GccErrorInfo", "_GCCERRORINFO"}) EXPECT_STREQ(dv_find_parser(name), "Gcc") << name;
  EXPECT_EQ(dv_find_parser("nope"), nullptr);
  EXPECT_EQ(dv_parser_available("NCR_Cpp"), 1);
  EXPECT_STREQ(dv_parser_function(0), "_2500AD_8051ErrorInfo");
  EXPECT_STREQ(dv_parser_export(0), "_2500AD_8051ERRORINFO");
  EXPECT_EQ(dv_parser_function(123), nullptr);
  // Indexes are checked at both ends: -1 gives null just as 123 does.
  EXPECT_EQ(dv_parser_export(-1), nullptr);
  // Every name a parser is listed under finds that parser, and the library
  // exports what the list says it calls.
  for (int i = 0; i < dv_parser_count(); ++i) {
    EXPECT_STREQ(dv_find_parser(dv_parser_function(i)), dv_parser_name(i)) << i;
    EXPECT_STREQ(dv_find_parser(dv_parser_export(i)), dv_parser_name(i)) << i;
    EXPECT_EQ(dv_parser_available(dv_parser_export(i)), 1) << dv_parser_export(i);
  }
}

TEST_F(Api, Settings) {
  ASSERT_EQ(dv_setting_count(), 3);
  EXPECT_STREQ(dv_setting_name(2), "LodSetExt");
  // The name is listed as "LodSetExt", so this also shows that letter case does not matter for
  // settings.
  EXPECT_EQ(dv_set("lodsetext", "lst"), DV_OK);
  EXPECT_EQ(dv_set("NoSuch", "1"), DV_E_UNKNOWN);
  EXPECT_EQ(dv_set("_GccErrorInfo", nullptr), DV_E_UNKNOWN);  // a parser is not a setting
  // The name is known but the value is refused, which is DV_E_INPUT; DV_E_UNKNOWN is kept for
  // names that are no setting.
  EXPECT_EQ(dv_set("Asm80Debug", "yes"), DV_E_INPUT);
  EXPECT_EQ(dv_set("Asm80Debug", "0"), DV_OK);
}

// The first line names gcc.exe, a program rather than a source, so its message is expected under
// the linked buffer's name. The second line is no message, which is why the output lines are 1 and
// 3.
TEST_F(Api, WholeWalkWithSourceBuffer) {
  const std::string log = "gcc.exe:1: no input files\nx\nsrc/a.c:12:3: warning: unused\n";
  dv_buffer out = dv_buffer_from_text("build.log", log.data(), log.size(), DV_SYSTEM);
  dv_buffer src = dv_buffer_from_text("src/main.c", "", 0, 0);
  ASSERT_EQ(dv_link_source(out, src), DV_OK);
  std::vector<Seen> seen;
  ASSERT_EQ(dv_walk("Gcc", out, Collect, &seen), DV_OK) << dv_last_error();
  std::vector<Seen> expected = {{2, "src/main.c", 1, 0, "no input files", 1},
                                {1, "src/a.c", 12, 3, ": unused", 3}};
  EXPECT_EQ(seen, expected);
  // 999 is a handle this test never obtained, and it is refused as unknown.
  EXPECT_EQ(dv_link_source(out, 999), DV_E_UNKNOWN);
}

TEST_F(Api, StepByStepAndEarlyStop) {
  const std::string log = "a.c:1: one\nb.c:2: two\n";
  dv_buffer out = dv_buffer_from_text("build.log", log.data(), log.size(), DV_SYSTEM);
  ASSERT_EQ(dv_begin(out), DV_OK);
  // Starts at -1, a value no step is expected to give, so a call that failed to write the result
  // would show.
  int result = -1;
  ASSERT_EQ(dv_next("gcc", &result), DV_OK);
  // The line holds no severity word, and such a message counts as an error.
  EXPECT_EQ(result, 2);
  dv_record r;
  dv_current(&r);
  EXPECT_STREQ(r.file, "a.c");
  EXPECT_EQ(r.output_line, 1);
  ASSERT_EQ(dv_next("gcc", &result), DV_OK);
  // The third step finds nothing more and still returns DV_OK: the end of the messages shows in
  // the result 0, not in the return code.
  ASSERT_EQ(dv_next("gcc", &result), DV_OK);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(dv_next("nope", &result), DV_E_UNKNOWN);

  int calls = 0;
  // Has no captures, so it converts to the plain function pointer the C API takes; the counter
  // travels through user. It asks to stop at the first message.
  auto stop = [](const dv_record*, void* user) { return ++*static_cast<int*>(user) == 1 ? 1 : 0; };
  // The steps above had reached the end of this buffer, yet the walk delivers a message, so
  // dv_walk starts from the top by itself. Stopping early is no error either.
  EXPECT_EQ(dv_walk("Gcc", out, stop, &calls), DV_OK);
  EXPECT_EQ(calls, 1);
}

TEST_F(Api, RecordCarriesResultLevelCodeTextAndTool) {
  const std::string log = "a.c:1:2: warning: unused\nb.c:3: undefined reference\n";
  dv_buffer out = dv_buffer_from_text("build.log", log.data(), log.size(), DV_SYSTEM);
  ASSERT_EQ(dv_begin(out), DV_OK);
  dv_record r;
  dv_current(&r);  // nothing called yet
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.level, nullptr);
  // Before the first step the text is an empty string while level is null, so the two need
  // different tests in a host.
  EXPECT_STREQ(r.text, "");
  int result = 0;
  ASSERT_EQ(dv_next("GCC", &result), DV_OK);
  dv_current(&r);
  EXPECT_EQ(r.result, 1);
  EXPECT_STREQ(r.level, "warning");
  EXPECT_STREQ(r.message, ": unused");  // the raw message stays as the parser gave it
  // The text drops the ": " that the raw message still carries.
  EXPECT_STREQ(r.text, "unused");
  EXPECT_STREQ(r.tool, "Gcc");
  ASSERT_EQ(dv_next("gcc", &result), DV_OK);
  dv_current(&r);
  EXPECT_EQ(r.result, 2);
  EXPECT_STREQ(r.level, "error");
  // The line has no code, and that is told by null rather than by an empty string.
  EXPECT_EQ(r.code, nullptr);
  EXPECT_STREQ(r.text, "undefined reference");

  // A whole walk hands the same fields to the callback.
  struct Fields {
    std::vector<std::string> seen;
  } f;
  auto keep = [](const dv_record* rec, void* user) {
    // level is joined without a null test, which holds because both lines of this log are messages
    // and so have a level.
    static_cast<Fields*>(user)->seen.push_back(std::to_string(rec->result) + " " + rec->level + " " + rec->tool + " " +
                                               rec->text);
    return 0;
  };
  // Started with the function name, while the records still say "Gcc": tool is the listed name,
  // not the one the caller used.
  ASSERT_EQ(dv_walk("_GccErrorInfo", out, keep, &f), DV_OK);
  EXPECT_EQ(f.seen, (std::vector<std::string>{"1 warning Gcc unused", "2 error Gcc undefined reference"}));
}

// The real gcc, g++, clang, as and ld logs of tests/data/real/gcc, made by
// its make.sh from the programs beside them: every message's output line,
// file, line, column, level, code and text against expected/<log>.tsv (one
// message a line, tab-separated, "-" for none), checked by hand against what
// the tools printed.
std::vector<std::string> RecordFields(const dv_record* r) {
  // The order must be the column order of the .tsv files, since whole rows are compared. A null
  // text is written "<null>" instead of "-", so it cannot pass for an expected "none".
  return {std::to_string(r->output_line), r->file ? r->file : "-", std::to_string(r->line), std::to_string(r->column),
          r->level ? r->level : "-", r->code ? r->code : "-", r->text ? r->text : "<null>"};
}

// getline yields no field after a trailing tab: "a\tb\t" splits into two fields, not three. The
// "-" for a missing value keeps the last column from being lost that way.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream ss(line);
  for (std::string field; std::getline(ss, field, '\t');) out.push_back(field);
  return out;
}

TEST_F(Api, RealGccLogsGiveEveryMessageAsPrinted) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(DOVIRIVA_SOURCE_DIR) / "tests/data/real/gcc";
  std::vector<fs::path> logs;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().extension() == ".log") logs.push_back(entry.path());
  // The directory iterator gives no fixed order; sorting makes the printed table the same from run
  // to run.
  std::sort(logs.begin(), logs.end());
  // Keeps the test from passing with nothing compared when the directory holds few logs or none.
  ASSERT_GE(logs.size(), 30u);
  int all = 0, all_right = 0;
  std::cout << "log  messages right wrong\n";
  for (const fs::path& log : logs) {
    std::ifstream in(dir / "expected" / (log.stem().string() + ".tsv"));
    ASSERT_TRUE(in) << "no expected messages for " << log.filename();
    std::vector<std::vector<std::string>> expected;
    for (std::string line; std::getline(in, line);) expected.push_back(SplitTabs(line));
    // Each log starts from a fresh state, so no buffer of the log before remains.
    dv_reset();
    dv_buffer out = dv_buffer_from_file(log.filename().c_str(), log.c_str(), DV_DECODE | DV_SYSTEM);
    ASSERT_NE(out, 0u) << dv_last_error();
    std::vector<std::vector<std::string>> seen;
    auto keep = [](const dv_record* r, void* user) {
      static_cast<std::vector<std::vector<std::string>>*>(user)->push_back(RecordFields(r));
      return 0;
    };
    ASSERT_EQ(dv_walk("Gcc", out, keep, &seen), DV_OK) << dv_last_error();
    int right = 0;
    // Runs to the longer of the two lists, so missing and surplus messages both fail. Rows are
    // paired by position: if the second of five different messages is missing, only the first
    // counts as right and four as wrong.
    for (size_t i = 0; i < std::max(seen.size(), expected.size()); ++i) {
      bool same = i < seen.size() && i < expected.size() && seen[i] == expected[i];
      right += same ? 1 : 0;
      EXPECT_TRUE(same) << log.filename() << " message " << i + 1 << ": got "
                        << (i < seen.size() ? ::testing::PrintToString(seen[i]) : "none") << ", expected "
                        << (i < expected.size() ? ::testing::PrintToString(expected[i]) : "none");
    }
    // Counts what the log should give, not what was seen, so the table has the same totals even
    // when the parser misses messages.
    int messages = static_cast<int>(expected.size());
    std::cout << log.filename().string() << "  " << messages << " " << right << " "
              << std::max(seen.size(), expected.size()) - right << "\n";
    all += messages;
    all_right += right;
  }
  std::cout << "all  " << all << " " << all_right << " " << all - all_right << "\n";
}

TEST_F(Api, VersionAndUnknownParserError) {
  // Has to be raised together with the library's version.
  EXPECT_STREQ(dv_version(), "0.2.0");
  EXPECT_EQ(dv_find_parser("NoSuchTool"), nullptr);
  // The text belongs to the failed lookup just above, so keep other API calls from coming between
  // the two lines.
  EXPECT_STREQ(dv_last_error(), "no parser named 'NoSuchTool'");
}

TEST_F(Api, FileBuffersDecodeLogs) {
  std::vector<Seen> seen;
  // The buffer's name and the path to read are separate arguments; DOVIRIVA_SOURCE_DIR is a string
  // literal that the compiler joins with the rest of the path.
  dv_buffer out = dv_buffer_from_file("gcc-color.log", DOVIRIVA_SOURCE_DIR "/tests/data/gcc-color.log", DV_DECODE | DV_SYSTEM);
  ASSERT_NE(out, 0u) << dv_last_error();
  ASSERT_EQ(dv_walk("Gcc", out, Collect, &seen), DV_OK);
  ASSERT_EQ(seen.size(), 3u);
  // Compared whole, so leftovers of a colour sequence around the name would fail here.
  EXPECT_EQ(seen[0].file, "col.c");
  EXPECT_EQ(seen[0].line, 3);
  EXPECT_EQ(seen[0].column, 10);
  // A file that cannot be read gives handle 0, and the error text names its path.
  EXPECT_EQ(dv_buffer_from_file("x", "/nonexistent.log", 0), 0u);
  EXPECT_NE(std::string(dv_last_error()).find("/nonexistent.log"), std::string::npos);
}

TEST_F(Api, StripPrefixCutsDecodedLogsOnly) {
  ASSERT_EQ(dv_set_strip_prefix(R"(\d\d:\d\d )"), DV_OK);
  // Three cases in one log: a prefixed line ending in \r\n, a prefixed line whose text is wrapped
  // in colour sequences, and a line without the prefix that must come through whole.
  const std::string log = "10:00 a.c:1: one\r\n10:01 \x1b[1mb.c:2: two\x1b[0m\nc.c:3: three\n";
  dv_buffer out = dv_buffer_from_text("ci.log", log.data(), log.size(), DV_DECODE | DV_SYSTEM);
  size_t length = 0;
  // The buffer's text joins its lines with \n and has none after the last, unlike the output of
  // dv_decode below.
  EXPECT_EQ(std::string(dv_buffer_text(out, &length)), "a.c:1: one\nb.c:2: two\nc.c:3: three");
  std::vector<Seen> seen;
  ASSERT_EQ(dv_walk("Gcc", out, Collect, &seen), DV_OK) << dv_last_error();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].file, "b.c");
  EXPECT_EQ(seen[1].line, 2);
  // A source file is not a captured log: its text stays as it is.
  dv_buffer src = dv_buffer_from_text("t.c", "10:00 x\n", 8, 0);
  // Created with flags 0, so the time at the front stays although the pattern would match it.
  EXPECT_EQ(std::string(dv_buffer_text(src, nullptr)), "10:00 x");
  // dv_decode gives the same text with the line ends kept.
  EXPECT_EQ(std::string(dv_decode(log.data(), log.size(), &length)), "a.c:1: one\r\nb.c:2: two\nc.c:3: three\n");
  // 12 bytes for the first line with its \r\n, 11 for the second and 13 for the third.
  EXPECT_EQ(length, 36u);

  // A pattern that does not compile is refused and the one before stays.
  EXPECT_EQ(dv_set_strip_prefix("("), DV_E_INPUT);
  EXPECT_STREQ(dv_last_error(), "the pattern '(' does not compile: missing )");
  const std::string again = "10:02 d.c:4: four\n";
  // The time is still cut, which proves that the refused "(" did not replace the earlier pattern.
  EXPECT_EQ(std::string(dv_decode(again.data(), again.size(), nullptr)), "d.c:4: four\n");
  ASSERT_EQ(dv_set_strip_prefix(nullptr), DV_OK);
  // With null the prefix is off, and the same input comes back unchanged.
  EXPECT_EQ(std::string(dv_decode(again.data(), again.size(), nullptr)), again);
}

TEST_F(Api, NulBytesAreCountedBeforeThePrefixIsCut) {
  // The prefix sees a NUL as the '?' it is read as, and a NUL it cuts still
  // counts.
  ASSERT_EQ(dv_set_strip_prefix(R"(x+\?)"), DV_OK);
  // The length is given because the literal holds NULs and would otherwise end at the first one:
  // 11 bytes for the first line and 14 for the second.
  const std::string log("a.c:1: one\nxx\0b.c:2: t\0o\n", 25);
  dv_buffer out = dv_buffer_from_text("ci.log", log.data(), log.size(), DV_DECODE | DV_SYSTEM);
  size_t first_line = 0;
  EXPECT_EQ(dv_buffer_nuls(out, &first_line), 2u);
  EXPECT_EQ(first_line, 2u);
  EXPECT_EQ(std::string(dv_buffer_text(out, nullptr)), "a.c:1: one\nb.c:2: t?o");
}

// Build-driver prefixes go from captured logs, behind a CI's own prefix,
// without --strip-prefix; a source file keeps them.
TEST_F(Api, DriverPrefixesCutFromDecodedLogs) {
  ASSERT_EQ(dv_set_strip_prefix(R"(\d\d:\d\d )"), DV_OK);
  // Behind the time, the first line carries "1>" and the second an indented "[javac]"; both have
  // to go, which works only if the time is cut before them.
  const std::string log = "10:00 1>a.cpp(1): x\n10:01     [javac] B.java:2: error: y\n";
  dv_buffer out = dv_buffer_from_text("ci.log", log.data(), log.size(), DV_DECODE | DV_SYSTEM);
  EXPECT_EQ(std::string(dv_buffer_text(out, nullptr)), "a.cpp(1): x\nB.java:2: error: y");
  std::vector<Seen> seen;
  ASSERT_EQ(dv_walk("Gcc", out, Collect, &seen), DV_OK) << dv_last_error();
  // "a.cpp(1): x" is not in the form the Gcc parser reads, so the second line is the single
  // message.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].file, "B.java");
  EXPECT_EQ(std::string(dv_decode(log.data(), log.size(), nullptr)), "a.cpp(1): x\nB.java:2: error: y\n");
  // Switched off first, so the next check is about driver prefixes alone: the "1>" stays because
  // the buffer is created with flags 0.
  ASSERT_EQ(dv_set_strip_prefix(nullptr), DV_OK);
  dv_buffer src = dv_buffer_from_text("t.c", "1>x\n", 4, 0);
  EXPECT_EQ(std::string(dv_buffer_text(src, nullptr)), "1>x");
}

TEST_F(Api, DirectoryOfMakeAtEachMessage) {
  const std::string log =
      "make: Entering directory '/w'\n"               // 1
      "top.c:1: a\n"                                  // 2
      "make[1]: Entering directory '/w/lib'\r\n"      // 3
      "util.c:2: b\n"                                 // 4
      "make[1]: Leaving directory '/w/lib'\n"         // 5
      "main.c:3: c\n"                                 // 6
      "make: Leaving directory '/w'\n"                // 7
      "late.c:4: d\n";                                // 8
  dv_buffer out = dv_buffer_from_text("build.log", log.data(), log.size(), DV_DECODE | DV_SYSTEM);
  std::vector<Seen> seen;
  ASSERT_EQ(dv_walk("Gcc", out, Collect, &seen), DV_OK) << dv_last_error();
  std::vector<std::string> dirs;
  for (const Seen& s : seen) {
    // Asked with the output line of the message, not the line number in the source file; outside
    // any directory the answer is null.
    const char* dir = dv_directory_at(out, s.output_line);
    dirs.push_back(s.file + " in " + (dir ? dir : "<none>"));
  }
  EXPECT_EQ(dirs, (std::vector<std::string>{"top.c in /w", "util.c in /w/lib", "main.c in /w", "late.c in <none>"}));
  EXPECT_EQ(dv_directory_at(out, 1), nullptr);  // the line that enters is not yet inside
  EXPECT_EQ(dv_directory_at(999, 2), nullptr);

  // After a reset the same handle names a new buffer with directories of its own.
  dv_reset();
  const std::string plain = "x\nutil.c:2: b\n";
  dv_buffer next = dv_buffer_from_text("other.log", plain.data(), plain.size(), DV_SYSTEM);
  EXPECT_EQ(dv_directory_at(next, 2), nullptr);
}

// Data formats answer to every function that takes a parser name, after the
// parsers.
// Every tool's descriptor, parser or format, read the same way; every
// look-up by name takes the same names, aliases included.
TEST_F(Api, DescriptorsOfParsersAndFormats) {
  const int parsers = dv_parser_count(), formats = dv_format_count();
  ASSERT_EQ(dv_tool_count(), parsers + formats);
  EXPECT_EQ(dv_tool_kind(0), DV_TOOL_PARSER);
  EXPECT_EQ(dv_tool_kind(parsers), DV_TOOL_FORMAT);
  EXPECT_EQ(dv_tool_kind(parsers + formats), 0);
  EXPECT_EQ(dv_tool_kind(-1), 0);
  EXPECT_EQ(dv_tool_name(parsers + formats), nullptr);
  for (int i = 0; i < dv_tool_count(); ++i) {
    ASSERT_NE(dv_tool_name(i), nullptr) << i;
    EXPECT_NE(std::string(dv_tool_description(i)), "") << dv_tool_name(i);
    EXPECT_NE(std::string(dv_tool_sample(i)), "") << dv_tool_name(i);
    EXPECT_EQ(dv_tool_file(i) != nullptr, dv_tool_kind(i) == DV_TOOL_FORMAT) << dv_tool_name(i);
    EXPECT_EQ(dv_tool_index(dv_tool_name(i)), i) << dv_tool_name(i);
  }
  const int gcc = dv_tool_index("Gcc");
  ASSERT_GE(gcc, 0);
  EXPECT_STREQ(dv_parser_description(gcc), dv_tool_description(gcc));
  EXPECT_STREQ(dv_parser_sample(gcc), "src/a.c:12: undefined reference");
  EXPECT_STREQ(dv_parser_alias(gcc, 2), "clang");
  EXPECT_STREQ(dv_tool_item(gcc, DV_ALIASES, 2), "clang");
  EXPECT_EQ(dv_tool_item(gcc, DV_ALIASES, 99), nullptr);
  EXPECT_EQ(dv_parser_description(parsers), nullptr);
  const int diab = dv_tool_index("DiabCpp");
  EXPECT_STREQ(dv_tool_item(diab, DV_CODES, 0), "dcc:9");
  EXPECT_STREQ(dv_tool_item(diab, DV_NAMES, 1), "dplus");
  EXPECT_EQ(dv_tool_item(diab, DV_FILES, 0), nullptr);
  EXPECT_EQ(dv_tool_item(diab, 99, 0), nullptr);
  const int rustc = dv_tool_index("Rustc");
  ASSERT_GE(rustc, parsers);
  EXPECT_STREQ(dv_tool_item(rustc, DV_ALIASES, 0), "cargo");
  EXPECT_STREQ(dv_tool_item(rustc, DV_CODES, 0), "E9");
  EXPECT_STREQ(dv_tool_item(rustc, DV_WORDS, 0), "aborting due to");
  EXPECT_STREQ(dv_tool_item(rustc, DV_FILES, 0), ".rs");
  // Aliases of parsers and formats alike, in every call that takes a name.
  const struct {
    const char* name;
    const char* tool;
  } names[] = {{"clang", "Gcc"}, {"G++", "Gcc"}, {"cc", "Gcc"}, {"cargo", "Rustc"}, {"msvc", "MSBuild"},
               {"_GCCERRORINFO", "Gcc"}, {"gccformat", "GccFormat"}};
  for (const auto& n : names) {
    EXPECT_STREQ(dv_find_parser(n.name), n.tool) << n.name;
    EXPECT_EQ(dv_parser_available(n.name), 1) << n.name;
  }
  EXPECT_EQ(dv_tool_index("clan"), -1);
  dv_buffer log = dv_buffer_from_text("log", "a.c:3: error: x\n", 16, DV_SYSTEM);
  std::vector<std::string> tools;
  auto tool_of = [](const dv_record* r, void* user) {
    static_cast<std::vector<std::string>*>(user)->push_back(r->tool ? r->tool : "");
    return 0;
  };
  ASSERT_EQ(dv_walk("clang", log, tool_of, &tools), DV_OK) << dv_last_error();
  EXPECT_EQ(tools, std::vector<std::string>{"Gcc"});
}

// Detection on a loaded buffer, in one call: rustc's real output ranks
// Rustc first, with its evidence, verdict and set; a log no tool reads is
// recognised as none.
TEST_F(Api, DetectOnALoadedBuffer) {
  dv_buffer log = dv_buffer_from_file("output.log", DOVIRIVA_SOURCE_DIR "/formats/fixtures/rustc/output.log",
                                      DV_DECODE | DV_SYSTEM);
  ASSERT_NE(log, 0u) << dv_last_error();
  dv_detection* d = dv_detect(log);
  ASSERT_NE(d, nullptr) << dv_last_error();
  // Every text tool is a candidate; report kinds are told by shape, not walked.
  int text_tools = 0;
  for (int i = 0; i < dv_tool_count(); ++i)
    text_tools += dv_tool_kind(i) == DV_TOOL_PARSER || !dv_format_is_report(i - dv_parser_count());
  ASSERT_EQ(dv_detection_count(d), text_tools);
  EXPECT_EQ(dv_detection_report(d), nullptr);
  dv_candidate best, second;
  ASSERT_EQ(dv_detection_candidate(d, 0, &best), DV_OK);
  ASSERT_EQ(dv_detection_candidate(d, 1, &second), DV_OK);
  EXPECT_STREQ(best.tool, "Rustc");
  EXPECT_GT(best.score, second.score);
  EXPECT_TRUE(best.own);
  EXPECT_GT(best.located, 0);
  EXPECT_LE(best.plausible, best.located);
  EXPECT_TRUE(best.in_set);
  EXPECT_EQ(best.set_lines, best.lines);
  EXPECT_NE(dv_detection_verdict(d), DV_NOT_RECOGNISED);
  EXPECT_EQ(dv_detection_set(d, 0), 0);
  EXPECT_EQ(dv_detection_candidate(d, dv_detection_count(d), &best), DV_E_UNKNOWN);
  EXPECT_TRUE(dv_detection_whole(d));
  dv_detection_free(d);

  dv_buffer prose = dv_buffer_from_text("prose", "nothing to see\nhere at all\n", 27, DV_DECODE | DV_SYSTEM);
  d = dv_detect(prose);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(dv_detection_verdict(d), DV_NOT_RECOGNISED);
  EXPECT_EQ(dv_detection_set(d, 0), -1);
  EXPECT_EQ(dv_detection_apart(d, 0), nullptr);
  dv_detection_free(d);
  EXPECT_EQ(dv_detect(9999), nullptr);
}

// A structured report is told by its shape: its kind ranks alone, sure, and
// no tool walks it.
TEST_F(Api, DetectsAReportByItsShape) {
  dv_buffer log = dv_buffer_from_file(
      "checkstyle.xml", DOVIRIVA_SOURCE_DIR "/formats/fixtures/reports/checkstyle-xml/checkstyle.xml", DV_DECODE);
  ASSERT_NE(log, 0u) << dv_last_error();
  dv_detection* d = dv_detect(log);
  ASSERT_NE(d, nullptr) << dv_last_error();
  ASSERT_NE(dv_detection_report(d), nullptr);
  EXPECT_STREQ(dv_detection_report(d), "CheckstyleXml");
  ASSERT_EQ(dv_detection_count(d), 1);
  dv_candidate best;
  ASSERT_EQ(dv_detection_candidate(d, 0, &best), DV_OK);
  EXPECT_STREQ(best.tool, "CheckstyleXml");
  EXPECT_EQ(best.in_set, 1);
  EXPECT_EQ(dv_detection_verdict(d), DV_CERTAIN);
  dv_detection_free(d);
}

// Step by step, as a host that walks the candidates itself: the sample it
// hands out, the prefix the candidates' loads cut, the records it is given.
TEST_F(Api, DetectionStepByStep) {
  EXPECT_EQ(dv_detection_of_file("/nonexistent/b.log"), nullptr);
  EXPECT_EQ(std::string(dv_last_error()), "/nonexistent/b.log: No such file or directory");
  const std::string stamped =
      "2024-01-02T03:04:05.1234567Z a.c:1:2: error: bad [-Werror=x]\n"
      "2024-01-02T03:04:06.1234567Z a.c:3:4: warning: meh\n";
  dv_detection* d = dv_detection_of_text(stamped.data(), stamped.size());
  ASSERT_NE(d, nullptr);
  size_t length = 0;
  const char* bytes = dv_detection_sample(d, &length);
  EXPECT_EQ(std::string(bytes, length), stamped);
  int cut = 0, lines = 0;
  EXPECT_STREQ(dv_detection_ci_cut(d, &cut, &lines), "GitHub Actions");
  EXPECT_EQ(cut, 2);
  EXPECT_EQ(lines, 2);
  const std::string prefix = dv_detection_prefix(d);
  EXPECT_NE(prefix, "");
  const char* seen = dv_detection_seen(d, &length);
  EXPECT_EQ(std::string(seen, length), "a.c:1:2: error: bad [-Werror=x]\na.c:3:4: warning: meh\n");
  // A candidate walked elsewhere, loaded as the detection says.
  dv_buffer sample = dv_buffer_from_text_cut("s", stamped.data(), stamped.size(), DV_DECODE | DV_SYSTEM,
                                             prefix.c_str());
  std::vector<Seen> seen_by_gcc;
  ASSERT_EQ(dv_walk("Gcc", sample, Collect, &seen_by_gcc), DV_OK);
  ASSERT_EQ(seen_by_gcc.size(), 2u);
  std::vector<dv_record> records;
  for (const Seen& m : seen_by_gcc) {
    dv_record r{};
    r.result = m.result;
    r.file = m.file.c_str();
    r.line = m.line;
    r.column = m.column;
    r.message = m.message.c_str();
    r.output_line = m.output_line;
    records.push_back(r);
  }
  EXPECT_EQ(dv_detection_add(d, "Gcc", records.data(), records.size(), 0), DV_OK);
  EXPECT_EQ(dv_detection_add(d, "Avocet", records.data(), records.size(), DV_WALK_FAILED), DV_OK);
  EXPECT_EQ(dv_detection_add(d, "Nope", nullptr, 3, 0), DV_E_INPUT);
  EXPECT_EQ(dv_detection_count(d), 0);  // not ranked yet
  ASSERT_EQ(dv_detection_rank(d), DV_OK);
  ASSERT_EQ(dv_detection_count(d), 2);
  dv_candidate c;
  ASSERT_EQ(dv_detection_candidate(d, 0, &c), DV_OK);
  EXPECT_STREQ(c.tool, "Gcc");
  EXPECT_GT(c.score, 0);
  EXPECT_EQ(c.messages, 2);
  ASSERT_EQ(dv_detection_candidate(d, 1, &c), DV_OK);
  EXPECT_STREQ(c.tool, "Avocet");
  EXPECT_EQ(c.score, 0);
  EXPECT_TRUE(c.failed);
  // No cut chosen: the stamps stay.
  EXPECT_EQ(dv_detection_cut(d, ""), DV_OK);
  EXPECT_STREQ(dv_detection_prefix(d), "");
  EXPECT_EQ(dv_detection_ci_cut(d, &cut, &lines), nullptr);
  EXPECT_EQ(dv_detection_cut(d, "("), DV_E_INPUT);
  dv_detection_free(d);
}

// A message said again at the same place adds nothing, however much of the
// log a parser keeps in its message (the source and caret lines, the
// location); a note that repeats its warning's words is a message of its
// own. Two readings of the same lines weigh the same.
TEST_F(Api, RepeatedMessagesWeighByWhatTheySay) {
  const std::string log =
      "m.c:16:17: note: include '<stdlib.h>' or provide a declaration of 'free'\n"
      "   16 |   free(p);\n"
      "      |   ^~~~\n"
      "m.c:16:17: warning: incompatible implicit declaration of built-in function 'free'\n"
      "m.c:16:17: note: include '<stdlib.h>' or provide a declaration of 'free'\n"
      "m.c:20:5: warning: Call to function 'sprintf' is insecure\n"
      "m.c:20:5: note: Call to function 'sprintf' is insecure\n";
  struct Line {
    int output_line;
    int32_t line, column;
    const char *level, *kept, *bare, *text;
  };
  const char* declare = "include '<stdlib.h>' or provide a declaration of 'free'";
  const char* insecure = "Call to function 'sprintf' is insecure";
  const Line lines[] = {
      {1, 16, 17, "note", "m.c:16:17: note: include '<stdlib.h>' or provide a declaration of 'free'\n   16 |   free(p);\n"
       "      |   ^~~~", "note: include '<stdlib.h>' or provide a declaration of 'free'", declare},
      {4, 16, 17, "warning", "m.c:16:17: warning: incompatible implicit declaration of built-in function 'free'",
       "warning: incompatible implicit declaration of built-in function 'free'",
       "incompatible implicit declaration of built-in function 'free'"},
      {5, 16, 17, "note", "m.c:16:17: note: include '<stdlib.h>' or provide a declaration of 'free'",
       "note: include '<stdlib.h>' or provide a declaration of 'free'", declare},
      {6, 20, 5, "warning", "m.c:20:5: warning: Call to function 'sprintf' is insecure",
       "warning: Call to function 'sprintf' is insecure", insecure},
      {7, 20, 5, "note", "m.c:20:5: note: Call to function 'sprintf' is insecure",
       "note: Call to function 'sprintf' is insecure", insecure},
  };
  auto records = [&](bool kept, size_t without) {
    std::vector<dv_record> out;
    for (size_t i = 0; i < std::size(lines); ++i) {
      if (i == without) continue;
      const Line& l = lines[i];
      dv_record r{};
      r.result = 1;
      r.file = "m.c";
      r.line = l.line;
      r.column = l.column;
      r.message = kept ? l.kept : l.bare;
      r.output_line = l.output_line;
      r.level = l.level;
      r.text = l.text;
      out.push_back(r);
    }
    return out;
  };
  dv_detection* d = dv_detection_of_text(log.data(), log.size());
  ASSERT_NE(d, nullptr);
  const std::vector<dv_record> kept = records(true, 99), bare = records(false, 99),
                               without_repeat = records(false, 2), without_note = records(false, 4);
  ASSERT_EQ(dv_detection_add(d, "Kept", kept.data(), kept.size(), 0), DV_OK);
  ASSERT_EQ(dv_detection_add(d, "Bare", bare.data(), bare.size(), 0), DV_OK);
  ASSERT_EQ(dv_detection_add(d, "NoRepeat", without_repeat.data(), without_repeat.size(), 0), DV_OK);
  ASSERT_EQ(dv_detection_add(d, "NoNote", without_note.data(), without_note.size(), 0), DV_OK);
  ASSERT_EQ(dv_detection_rank(d), DV_OK);
  std::map<std::string, double> score;
  for (int i = 0; i < dv_detection_count(d); ++i) {
    dv_candidate c;
    ASSERT_EQ(dv_detection_candidate(d, i, &c), DV_OK);
    score[c.tool] = c.score;
  }
  EXPECT_GT(score["Bare"], 0);
  EXPECT_EQ(score["Kept"], score["Bare"]);
  // The repeated note weighs nothing; the note with its warning's words does.
  EXPECT_EQ(score["NoRepeat"], score["Bare"]);
  EXPECT_LT(score["NoNote"], score["Bare"]);
  dv_detection_free(d);
}

// The strip prefix is the load's own: a CI timestamp cut by DV_CUT_CI (and
// said), a prefix given to the load, none, whatever dv_set_strip_prefix set.
TEST_F(Api, StripPrefixOfTheLoad) {
  const std::string stamped = "2024-01-02T03:04:05.1234567Z a.c:1: e\n2024-01-02T03:04:06.1234567Z b.c:2: f\n";
  const std::string bare = "a.c:1: e\nb.c:2: f";
  auto text = [](dv_buffer b) {
    size_t length = 0;
    const char* t = dv_buffer_text(b, &length);
    return std::string(t ? t : "", length);
  };
  ASSERT_EQ(dv_set_strip_prefix("a"), DV_OK);
  dv_buffer ci = dv_buffer_from_text_cut("ci", stamped.data(), stamped.size(), DV_DECODE | DV_CUT_CI, "");
  EXPECT_EQ(text(ci), bare);
  int cut = 0, lines = 0;
  EXPECT_STREQ(dv_buffer_ci_cut(ci, &cut, &lines), "GitHub Actions");
  EXPECT_EQ(cut, 2);
  dv_buffer kept = dv_buffer_from_text_cut("kept", stamped.data(), stamped.size(), DV_DECODE, "");
  EXPECT_EQ(text(kept), stamped.substr(0, stamped.size() - 1));
  EXPECT_EQ(dv_buffer_ci_cut(kept, &cut, &lines), nullptr);
  EXPECT_EQ(cut, 0);
  dv_buffer given = dv_buffer_from_text_cut("given", stamped.data(), stamped.size(), DV_DECODE | DV_CUT_CI,
                                            "\\S+ ");
  EXPECT_EQ(text(given), bare);
  EXPECT_EQ(dv_buffer_ci_cut(given, nullptr, nullptr), nullptr);
  // NULL takes the library-wide prefix, kept for the callers that set it.
  dv_buffer global = dv_buffer_from_text_cut("global", "ab\nac\n", 6, DV_DECODE, nullptr);
  EXPECT_EQ(text(global), "b\nc");
  EXPECT_EQ(dv_buffer_from_text_cut("bad", "x", 1, DV_DECODE, "("), 0u);
  EXPECT_EQ(dv_check_prefix("("), DV_E_INPUT);
  EXPECT_NE(std::string(dv_last_error()).find("does not compile"), std::string::npos);
  EXPECT_EQ(dv_check_prefix(nullptr), DV_OK);
  int timestamped = 0;
  EXPECT_NE(dv_timestamp_pattern(stamped.data(), stamped.size(), &timestamped, &lines), nullptr);
  EXPECT_EQ(timestamped, 2);
  EXPECT_EQ(dv_timestamp_pattern(bare.data(), bare.size(), nullptr, nullptr), nullptr);
  EXPECT_EQ(dv_looks_like_file("src/a.c"), 1);
  EXPECT_EQ(dv_looks_like_file("In function"), 0);
  dv_set_strip_prefix(nullptr);
}

// Data formats answer to every function that takes a parser name, after the
// parsers.
TEST_F(Api, DataFormatsAreFoundByNameAndAlias) {
  // A lower bound rather than an exact count, so that adding a format does not break the test;
  // Rustc is looked up by name below for the same reason.
  ASSERT_GE(dv_format_count(), 40);
  int rustc = -1;
  for (int i = 0; i < dv_format_count(); ++i)
    if (std::string(dv_format_name(i)) == "Rustc") rustc = i;
  ASSERT_GE(rustc, 0);
  EXPECT_STREQ(dv_format_alias(rustc, 0), "cargo");
  EXPECT_EQ(dv_format_alias(rustc, 99), nullptr);
  EXPECT_NE(std::string(dv_format_description(rustc)), "");
  EXPECT_NE(std::string(dv_format_sample(rustc)).find("error[E0308]"), std::string::npos);
  // Compares the file name alone, since the directory depends on where the formats are installed.
  EXPECT_EQ(std::filesystem::path(dv_format_file(rustc)).filename(), "rustc.toml");
  EXPECT_EQ(dv_format_name(dv_format_count()), nullptr);
  EXPECT_EQ(dv_format_name(-1), nullptr);
  // The listed name, another letter case and an alias are all accepted, and the answer is the
  // listed name.
  for (const char* name : {"Rustc", "rustc", "CARGO"}) {
    EXPECT_STREQ(dv_find_parser(name), "Rustc") << name;
    EXPECT_EQ(dv_parser_available(name), 1) << name;
  }
  EXPECT_STREQ(dv_find_parser("gcc"), "Gcc");  // the parser, not a format reading gcc's lines
  EXPECT_EQ(dv_parser_available("no-such-format"), 0);
  // The shipped formats load without a note.
  EXPECT_EQ(dv_format_note(0), nullptr) << dv_format_note(0);
}

// A whole walk with a format: result from the level, the file as printed
// with make's directory beside it, the raw lines as the message, the line
// the message starts on.
TEST_F(Api, WholeWalkWithADataFormat) {
  const std::string log =
      "make: Entering directory '/src/lib'\n"                    // 1
      "util.c: In function 'f':\n"                               // 2
      "util.c:4:9: warning: unused variable 'x' [-Wunused-variable]\n"  // 3
      "    4 |   int x;\n"                                       // 4
      "util.c:2:5: note: declared here\n"                        // 5
      "make: Leaving directory '/src/lib'\n"                     // 6
      "/abs/main.c:7: error: expected ';'\n";                    // 7
  dv_buffer out = dv_buffer_from_text("build.log", log.data(), log.size(), DV_DECODE | DV_SYSTEM);
  struct Full {
    std::vector<Seen> seen;
    std::vector<std::string> parts;
  } full;
  auto keep = [](const dv_record* r, void* user) {
    auto* f = static_cast<Full*>(user);
    Collect(r, &f->seen);
    f->parts.push_back(std::string(r->level) + "|" + (r->code ? r->code : "<none>") + "|" + r->text + "|" + r->tool +
                       "|" + (r->directory ? r->directory : "<none>"));
    return 0;
  };
  ASSERT_EQ(dv_walk("gccformat", out, keep, &full), DV_OK) << dv_last_error();
  std::vector<Seen> expected = {
      {1, "util.c", 4, 9, "util.c:4:9: warning: unused variable 'x' [-Wunused-variable]\n    4 |   int x;", 3},
      {1, "util.c", 2, 5, "util.c:2:5: note: declared here", 5},
      {2, "/abs/main.c", 7, 0, "/abs/main.c:7: error: expected ';'", 7}};
  EXPECT_EQ(full.seen, expected);
  EXPECT_EQ(full.parts, (std::vector<std::string>{"warning|-Wunused-variable|unused variable 'x'|GccFormat|/src/lib",
                                                  "note|<none>|declared here|GccFormat|/src/lib",
                                                  "error|<none>|expected ';'|GccFormat|<none>"}));
  // An early stop, and a walk of no messages.
  int calls = 0;
  auto stop = [](const dv_record*, void* user) { return ++*static_cast<int*>(user) == 1 ? 1 : 0; };
  EXPECT_EQ(dv_walk("GccFormat", out, stop, &calls), DV_OK);
  EXPECT_EQ(calls, 1);
  std::vector<Seen> none;
  EXPECT_EQ(dv_walk("Rustc", out, Collect, &none), DV_OK);
  EXPECT_TRUE(none.empty());
}

// Step by step: dv_next and dv_current read the format's messages one at a
// time; a walk begun again, or a step of another tool in between, starts
// the format at the top.
TEST_F(Api, StepByStepWithADataFormat) {
  const std::string log =
      "error[E0425]: cannot find value `z` in this scope\n"
      " --> src/main.rs:9:28\n"
      "warning: unused variable: `y`\n"
      " --> src/main.rs:3:9\n"
      "a.c:1: gcc's own\n";
  // Without DV_DECODE, as the log holds nothing that needs decoding.
  dv_buffer out = dv_buffer_from_text("cargo.log", log.data(), log.size(), DV_SYSTEM);
  ASSERT_EQ(dv_begin(out), DV_OK);
  int result = -1;
  dv_record r;
  // This step uses the alias and the next one the listed name, and yet the second message follows:
  // the position belongs to the format, not to the spelling used.
  ASSERT_EQ(dv_next("cargo", &result), DV_OK);
  EXPECT_EQ(result, 2);
  dv_current(&r);
  EXPECT_STREQ(r.file, "src/main.rs");
  EXPECT_EQ(r.line, 9);
  EXPECT_EQ(r.column, 28);
  EXPECT_STREQ(r.code, "E0425");
  EXPECT_STREQ(r.text, "cannot find value `z` in this scope");
  EXPECT_STREQ(r.tool, "Rustc");
  EXPECT_EQ(r.output_line, 1);
  ASSERT_EQ(dv_next("Rustc", &result), DV_OK);
  EXPECT_EQ(result, 1);
  dv_current(&r);
  EXPECT_STREQ(r.level, "warning");
  EXPECT_EQ(r.line, 3);
  // What is left is a line in gcc's form, which Rustc does not read, so the step ends with 0.
  ASSERT_EQ(dv_next("Rustc", &result), DV_OK);
  EXPECT_EQ(result, 0);
  // The record is emptied at the end, so a host does not read the last message a second time.
  dv_current(&r);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.level, nullptr);
  EXPECT_EQ(r.file, nullptr);
  EXPECT_STREQ(r.text, "");
  ASSERT_EQ(dv_next("Rustc", &result), DV_OK);  // and stays at its end
  EXPECT_EQ(result, 0);

  // Begun again, or after another tool's step, the format starts at the top.
  ASSERT_EQ(dv_begin(out), DV_OK);
  ASSERT_EQ(dv_next("rust", &result), DV_OK);
  dv_current(&r);
  EXPECT_EQ(r.line, 9);
  ASSERT_EQ(dv_next("gcc", &result), DV_OK);
  dv_current(&r);
  EXPECT_STREQ(r.tool, "Gcc");  // the parser's record
  EXPECT_STREQ(r.file, "a.c");
  ASSERT_EQ(dv_next("Rustc", &result), DV_OK);
  dv_current(&r);
  EXPECT_EQ(r.line, 9);
  dv_reset();
  // A step without a begun walk is an error of the caller, unlike a walk at its end, which returns
  // DV_OK with result 0.
  EXPECT_EQ(dv_next("Rustc", &result), DV_E_INPUT);  // no walk begun
}

// A driver's format that delegates its compilers' lines walks the same step
// by step as whole, its status line after an error left out either way.
TEST_F(Api, DelegatingFormatStepByStepAsWhole) {
  const std::string log =
      "[1/2] cc -c a.c\nFAILED: a.o \na.c:1:2: error: x\n[2/2] cc -c b.c\nFAILED: b.o \n"
      "b.c:3:1: warning: y\nninja: build stopped: subcommand failed.\n";
  dv_buffer out = dv_buffer_from_text("ninja.log", log.data(), log.size(), DV_SYSTEM);
  std::vector<Seen> whole;
  ASSERT_EQ(dv_walk("Ninja", out, Collect, &whole), DV_OK) << dv_last_error();
  const std::vector<Seen> want = {{2, "a.c", 1, 2, "error: x", 3},
                                  {2, "<none>", 0, 0, "FAILED: b.o ", 5},
                                  {1, "b.c", 3, 1, ": y", 6}};
  EXPECT_EQ(whole, want);
  ASSERT_EQ(dv_begin(out), DV_OK);
  std::vector<Seen> steps;
  std::vector<std::string> tools;
  for (int result = -1, n = 0; n < 10; ++n) {
    ASSERT_EQ(dv_next("ninja", &result), DV_OK) << dv_last_error();
    if (result == 0) break;
    dv_record r;
    dv_current(&r);
    Collect(&r, &steps);
    tools.push_back(r.tool ? r.tool : "");
  }
  EXPECT_EQ(steps, want);
  // Each message is its reader's: the compiler's lines Gcc's, the edge Ninja's.
  EXPECT_EQ(tools, (std::vector<std::string>{"Gcc", "Ninja", "Gcc"}));
}

// A host's own formats: added, replacing one of the same name with a note,
// refused with the file, line and column of the error.
TEST_F(Api, AddedFormatsReplaceAndRefuse) {
  namespace fs = std::filesystem;
  // The process id keeps test runs at the same time apart, and remove_all clears what a broken run
  // with the same id may have left.
  const fs::path root = fs::temp_directory_path() / ("doviriva-api-formats-" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "one");
  fs::create_directories(root / "two");
  fs::create_directories(root / "bad");
  // The files made from this differ in the level alone, so the result of a walk tells which of
  // them is in force.
  auto format = [](const std::string& level) {
    return "name = \"ApiMine\"\naliases = [\"apimine-alias\"]\ndescription = \"d\"\nsample = \"x.q:1: m\"\n"
           "default_level = \"" + level + "\"\n[[message]]\npattern = '^(?P<file>[^:]+):(?P<line>\\d+): (?P<text>.*)$'\n";
  };
  // The temporary stream is closed at the end of the statement, so the file is complete before
  // dv_add_formats reads it.
  std::ofstream(root / "one" / "mine.toml") << format("error");
  std::ofstream(root / "two" / "mine.toml") << format("warning");
  // Has a name of its own but takes "Gcc" as an alias, which sets up the clash with the parser
  // checked below.
  std::ofstream(root / "two" / "gcc.toml")
      << "name = \"ApiGccLike\"\naliases = [\"Gcc\"]\ndescription = \"d\"\nsample = \"a.c:1: m\"\n"
         "[[message]]\npattern = '^(?P<file>[^:]+):(?P<line>\\d+): (?P<text>.*)$'\n";
  std::ofstream(root / "bad" / "a.toml") << "name = \"Bad\"\ndescription = \"d\"\nsample = \"s\"\n"
                                             "[[message]]\npattern = '^(?P<path>.*)$'\n";
  std::ofstream(root / "bad" / "b.toml") << "name = \"AlsoBad\"\nnope = 1\n";

  // Counts are compared relative to this value, so the test does not depend on how many formats
  // are shipped.
  const int before = dv_format_count();
  ASSERT_EQ(dv_add_formats((root / "one").c_str()), DV_OK) << dv_last_error();
  EXPECT_EQ(dv_format_count(), before + 1);
  EXPECT_STREQ(dv_find_parser("APIMINE-ALIAS"), "ApiMine");
  const std::string log = "x.q:3: hello\n";
  dv_buffer out = dv_buffer_from_text("x.log", log.data(), log.size(), DV_SYSTEM);
  std::vector<Seen> seen;
  ASSERT_EQ(dv_walk("apimine", out, Collect, &seen), DV_OK);
  // Result 2 comes from default_level "error", since the line itself states no level; the message
  // is the raw line.
  EXPECT_EQ(seen, (std::vector<Seen>{{2, "x.q", 3, 0, "x.q:3: hello", 1}}));

  ASSERT_EQ(dv_add_formats((root / "two").c_str()), DV_OK) << dv_last_error();
  EXPECT_EQ(dv_format_count(), before + 2);  // replaced, and the one named like a parser's alias added
  std::vector<std::string> notes;
  // The list of notes ends with null. The exact comparison below also relies on there being no
  // note before these formats were added.
  for (int i = 0; dv_format_note(i); ++i) notes.push_back(dv_format_note(i));
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "format ApiMine from " + (root / "two" / "mine.toml").string() + " replaces the one from " +
                           (root / "one" / "mine.toml").string(),
                       "format ApiGccLike from " + (root / "two" / "gcc.toml").string() +
                           " answers to Gcc, the name of a parser: that name walks with the parser"}));
  seen.clear();
  ASSERT_EQ(dv_walk("ApiMine", out, Collect, &seen), DV_OK);
  // Uses at, so an empty result throws and fails the test instead of reading past the vector.
  EXPECT_EQ(seen.at(0).result, 1);  // the replacement's level
  EXPECT_STREQ(dv_find_parser("gcc"), "Gcc");

  EXPECT_EQ(dv_add_formats((root / "bad").c_str()), DV_E_INPUT);
  EXPECT_EQ(std::string(dv_last_error()),
            (root / "bad" / "a.toml").string() +
                ":5:11: unknown group 'path' in message pattern (known: file, line, column, end_line, end_column, "
                "level, code, text, caret) (and 1 more files refused)");
  EXPECT_EQ(dv_add_formats((root / "missing").c_str()), DV_E_INPUT);
  EXPECT_NE(std::string(dv_last_error()).find("missing: cannot be read"), std::string::npos) << dv_last_error();
  EXPECT_EQ(dv_add_formats(nullptr), DV_E_INPUT);
  // Neither the refused files nor the failed calls added a format.
  EXPECT_EQ(dv_format_count(), before + 2);
  fs::remove_all(root);
}

TEST_F(Api, DirectoryStackOfInterleavedSubMakes) {
  const std::string log =
      "make[1]: Entering directory '/w/a'\n"
      "make[1]: Entering directory '/w/b'\n"
      "x.c:1: a\n"
      "make[1]: Leaving directory '/w/a'\n"
      "y.c:2: b\n";
  dv_buffer out = dv_buffer_from_text("build.log", log.data(), log.size(), DV_DECODE | DV_SYSTEM);
  auto stack = [out](int32_t line) {
    std::vector<std::string> dirs;
    for (int32_t i = 0; const char* d = dv_directory_stack_at(out, line, i); ++i) dirs.push_back(d);
    return dirs;
  };
  EXPECT_EQ(stack(3), (std::vector<std::string>{"/w/b", "/w/a"}));
  EXPECT_EQ(stack(5), (std::vector<std::string>{"/w/b"}));
  EXPECT_EQ(stack(1), std::vector<std::string>{});
  EXPECT_EQ(dv_directory_stack_at(out, 3, -1), nullptr);
  EXPECT_EQ(dv_directory_stack_at(999, 3, 0), nullptr);
}

}  // namespace

namespace {

// Level, code and text as a record carries them, or as dv_structure gives
// them for a deferred record.
struct Structured {
  std::string level, code, text;
  bool operator==(const Structured&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Structured& s) {
  return os << "{" << s.level << ", " << s.code << ", " << s.text << "}";
}

std::string Or(const char* s, const char* none = "<none>") { return s ? s : none; }

// Every parser over every log of the tests and samples: a walk with the
// structure deferred, each record then structured from its output line,
// gives what the walk gives otherwise; a data format's records keep theirs.
TEST_F(Api, DeferredStructureGivesWhatTheRecordGives) {
  namespace fs = std::filesystem;
  std::vector<fs::path> logs;
  for (const char* dir : {"tests/data", "samples"})
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(DOVIRIVA_SOURCE_DIR) / dir))
      if (entry.path().extension() == ".log") logs.push_back(entry.path());
  std::sort(logs.begin(), logs.end());
  ASSERT_GE(logs.size(), 100u);
  struct Walk {
    dv_buffer out;
    dv_structured* room;
    std::vector<Structured> got;
  };
  auto direct = [](const dv_record* r, void* user) {
    EXPECT_NE(r->text, nullptr);
    static_cast<Walk*>(user)->got.push_back({Or(r->level), Or(r->code), Or(r->text)});
    return 0;
  };
  auto deferred = [](const dv_record* r, void* user) {
    auto* w = static_cast<Walk*>(user);
    EXPECT_EQ(r->level, nullptr);
    EXPECT_EQ(r->text, nullptr);
    size_t length = 0;
    const char* line = dv_line_text(w->out, r->output_line, &length);
    EXPECT_NE(line, nullptr);
    const char *level = nullptr, *code = nullptr, *text = nullptr;
    dv_structure(w->room, r->tool, r->result, r->message, line, length, &level, &code, &text);
    w->got.push_back({Or(level), Or(code), Or(text)});
    return 0;
  };
  size_t messages = 0;
  for (int i = 0; i < dv_parser_count(); ++i) {
    const char* parser = dv_parser_name(i);
    for (const fs::path& log : logs) {
      // Each walk from a fresh state: some parsers keep theirs from one
      // walk to the next.
      dv_reset();
      Walk plain{dv_buffer_from_file("log", log.c_str(), DV_DECODE | DV_SYSTEM), nullptr, {}};
      ASSERT_EQ(dv_walk(parser, plain.out, direct, &plain), DV_OK) << parser << " " << log;
      dv_reset();
      Walk later{dv_buffer_from_file("log", log.c_str(), DV_DECODE | DV_SYSTEM), dv_structured_new(), {}};
      dv_defer_structure(1);
      ASSERT_EQ(dv_walk(parser, later.out, deferred, &later), DV_OK) << parser << " " << log;
      dv_defer_structure(0);
      dv_structured_free(later.room);
      ASSERT_EQ(later.got, plain.got) << parser << " over " << log;
      messages += plain.got.size();
    }
  }
  EXPECT_GT(messages, 2000u);

  // A data format's records carry their own, deferred or not.
  dv_reset();
  const std::string rust = "error[E0425]: cannot find value `x` in this scope\n --> src/main.rs:2:5\n";
  dv_buffer out = dv_buffer_from_text("rust", rust.data(), rust.size(), 0);
  dv_defer_structure(1);
  Walk format{out, nullptr, {}};
  ASSERT_EQ(dv_walk("Rustc", out, direct, &format), DV_OK) << dv_last_error();
  dv_defer_structure(0);
  ASSERT_EQ(format.got.size(), 1u);
  EXPECT_EQ(format.got[0], (Structured{"error", "E0425", "cannot find value `x` in this scope"}));
  // dv_reset turns the deferral off.
  dv_defer_structure(1);
  dv_reset();
  const std::string gcc = "a.c:1: warning: w\n";
  out = dv_buffer_from_text("gcc", gcc.data(), gcc.size(), 0);
  Walk after_reset{out, nullptr, {}};
  ASSERT_EQ(dv_walk("Gcc", out, direct, &after_reset), DV_OK);
  EXPECT_EQ(after_reset.got.size(), 1u);
}

TEST_F(Api, LineTextOfABuffer) {
  const std::string text = "first\n\nthird\nlast without a line feed";
  dv_buffer b = dv_buffer_from_text("lines", text.data(), text.size(), 0);
  struct Case {
    int32_t line;
    const char* want;  // null: none
  } cases[] = {{0, nullptr}, {-1, nullptr}, {1, "first"}, {2, ""}, {3, "third"}, {4, "last without a line feed"},
               {5, nullptr}};
  for (const Case& c : cases) {
    size_t length = 99;
    const char* got = dv_line_text(b, c.line, &length);
    if (!c.want) {
      EXPECT_EQ(got, nullptr) << c.line;
      EXPECT_EQ(length, 0u) << c.line;
    } else {
      ASSERT_NE(got, nullptr) << c.line;
      EXPECT_EQ(std::string(got, length), c.want) << c.line;
    }
  }
  EXPECT_EQ(dv_line_text(b + 1000, 1, nullptr), nullptr);
}

}  // namespace

namespace {

// A walk begins with an empty record: a field the parser leaves unset at a
// message (2500AD's «Undefined symbol» has no text) is not the last
// message's of the walk before, over this buffer or another.
TEST_F(Api, AWalkStartsWithNoFieldOfTheWalkBefore) {
  const std::string log = std::string(DOVIRIVA_SOURCE_DIR) + "/tests/data/detect/2500AD_Z8000.log";
  dv_buffer first = dv_buffer_from_file("first", log.c_str(), DV_DECODE | DV_SYSTEM);
  std::vector<Seen> once;
  ASSERT_EQ(dv_walk("2500AD_6502", first, Collect, &once), DV_OK) << dv_last_error();
  ASSERT_EQ(once.size(), 2u);
  EXPECT_EQ(once[0].message, "<none>");
  std::vector<Seen> again, other;
  ASSERT_EQ(dv_walk("2500AD_6502", first, Collect, &again), DV_OK);
  dv_buffer second = dv_buffer_from_file("second", log.c_str(), DV_DECODE | DV_SYSTEM);
  ASSERT_EQ(dv_walk("2500AD_6502", second, Collect, &other), DV_OK);
  EXPECT_EQ(again, once);
  EXPECT_EQ(other, once);
}

}  // namespace

namespace {

std::vector<Seen> WalkText(const char* parser, const std::string& name, const std::string& log, int stop_after = 0) {
  dv_buffer out = dv_buffer_from_text(name.c_str(), log.data(), log.size(), DV_SYSTEM);
  struct Walked {
    std::vector<Seen> seen;
    int stop_after;
  } w{{}, stop_after};
  auto keep = [](const dv_record* r, void* user) {
    auto* walked = static_cast<Walked*>(user);
    Collect(r, &walked->seen);
    return walked->stop_after > 0 && static_cast<int>(walked->seen.size()) >= walked->stop_after ? 1 : 0;
  };
  EXPECT_EQ(dv_walk(parser, out, keep, &w), DV_OK) << dv_last_error();
  return w.seen;
}

// What a parser keeps between calls belongs to one walk: log A walked with
// MapInfo and stopped after its first sentence leaves two sentences behind,
// and the walk of log B, after a reset or without one, reports B's only.
TEST_F(Api, AWalkStartsFromCleanParserState) {
  const std::string a = "(a.mb:3) First. Second. Third.\n";
  const std::string b = "(b.mb:5) Only.\n";
  const std::vector<Seen> b_alone = {{2, "b.mb", 5, 0, "Only.", 1}};
  for (bool reset_between : {true, false}) {
    SCOPED_TRACE(reset_between ? "dv_reset between" : "no reset between");
    dv_reset();
    EXPECT_EQ(WalkText("MapInfo", "a.log", a, 1), (std::vector<Seen>{{2, "a.mb", 3, 0, "First.", 1}}));
    if (reset_between) dv_reset();
    EXPECT_EQ(WalkText("MapInfo", "b.log", b), b_alone);
  }
  // Step by step: dv_begin starts afresh as dv_walk does.
  dv_buffer first = dv_buffer_from_text("a.log", a.data(), a.size(), DV_SYSTEM);
  dv_buffer second = dv_buffer_from_text("b.log", b.data(), b.size(), DV_SYSTEM);
  int result = 0;
  ASSERT_EQ(dv_begin(first), DV_OK);
  ASSERT_EQ(dv_next("MapInfo", &result), DV_OK);
  ASSERT_EQ(dv_begin(second), DV_OK);
  ASSERT_EQ(dv_next("MapInfo", &result), DV_OK);
  ASSERT_EQ(result, 2);
  dv_record r;
  dv_current(&r);
  EXPECT_STREQ(r.file, "b.mb");
  EXPECT_STREQ(r.message, "Only.");
}

// Lod180 lists an error's modules over several calls: a walk stopped inside
// the list does not hand the rest of it, nor its message, to the next walk.
// Its extension is a setting: it holds for every walk until set again.
TEST_F(Api, SettingsOutliveTheWalkStateDoesNot) {
  const std::string a = "ERROR (1) A\nh\n-\nm1 f1\nm2 f2\n";
  const std::string b = "ERROR (2) B\nh\n-\nm9 f9\n";
  ASSERT_EQ(dv_set("LodSetExt", "lst"), DV_OK);
  EXPECT_EQ(WalkText("Lod180", "a.log", a, 1), (std::vector<Seen>{{2, "f1.lst", 0, 0, "A m1", 4}}));
  EXPECT_EQ(WalkText("Lod180", "b.log", b), (std::vector<Seen>{{2, "f9.lst", 0, 0, "B m9", 4}}));
  dv_reset();
  EXPECT_EQ(WalkText("Lod180", "b.log", b), (std::vector<Seen>{{2, "f9.lst", 0, 0, "B m9", 4}}));
  ASSERT_EQ(dv_set("LodSetExt", "src"), DV_OK);
  EXPECT_EQ(WalkText("Lod180", "b.log", b), (std::vector<Seen>{{2, "f9.src", 0, 0, "B m9", 4}}));
}

}  // namespace

namespace {

// An output past the parsers' 32-bit bound (lowered here so that a few
// lines pass it): its whole lines within the bound are walked, their
// messages handed out, and the walk ends with DV_E_LIMIT naming where it
// stopped, never with DV_OK and nothing.
class ApiBound : public Api {
 protected:
  void TearDown() override { dv_set_bounds(0, 0); }
};

TEST_F(ApiBound, AnOutputPastTheParsersBoundEndsWithAnError) {
  const std::string log = "a.c:1: error: x\nb.c:2: error: y\nc.c:3: error: z\n";  // line feeds at 15, 31, 47
  struct Case {
    size_t max;
    int rc;
    size_t messages;
    const char* says;
  };
  const Case cases[] = {
      {1000, DV_OK, 3, ""},
      {47, DV_OK, 3, ""},  // the final line feed is not part of the text
      {46, DV_E_LIMIT, 2, "walked its first 2 lines (31 bytes), the 16 bytes after them not"},
      {31, DV_E_LIMIT, 2, "walked its first 2 lines (31 bytes)"},
      {20, DV_E_LIMIT, 1, "walked its first 1 lines (15 bytes)"},
      {5, DV_E_LIMIT, 0, "the output is 47 bytes; the parsers read at most 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.max);
    dv_reset();
    dv_set_bounds(0, c.max);
    dv_buffer out = dv_buffer_from_text("build.log", log.data(), log.size(), DV_SYSTEM);
    std::vector<Seen> seen;
    EXPECT_EQ(dv_walk("Gcc", out, Collect, &seen), c.rc);
    EXPECT_EQ(seen.size(), c.messages);
    if (c.rc != DV_OK) {
      EXPECT_NE(std::string(dv_last_error()).find(c.says), std::string::npos) << dv_last_error();
    }
    // Step by step: the step that finds no further message says so.
    ASSERT_EQ(dv_begin(out), DV_OK);
    int result = 1, rc = DV_OK;
    size_t steps = 0;
    while ((rc = dv_next("Gcc", &result)) == DV_OK && result != 0) ++steps;
    EXPECT_EQ(rc, c.rc);
    EXPECT_EQ(steps, c.messages);
    // The whole text stays the buffer's, and a data format walks all of it.
    size_t length = 0;
    dv_buffer_text(out, &length);
    EXPECT_EQ(length, log.size() - 1);
    std::vector<Seen> formatted;
    EXPECT_EQ(dv_walk("GccFormat", out, Collect, &formatted), DV_OK) << dv_last_error();
    EXPECT_EQ(formatted.size(), 3u);
  }
}

}  // namespace

namespace {

// Calls that would change the host state while a walk reads it are refused
// with DV_E_BUSY, from the walk's callback and from another thread alike;
// the walk goes on to its end, and the library is free again after it.
struct Misuse {
  std::string tool;
  std::vector<Seen> seen;
  std::vector<int> refused;  // what each refused call returned
  std::string said;
};

int MisuseInCallback(const dv_record* r, void* user) {
  auto* m = static_cast<Misuse*>(user);
  Collect(r, &m->seen);
  dv_reset();  // would free the buffer the walk reads
  m->said = dv_last_error();
  dv_buffer inner = dv_buffer_from_text("x", "a.c:1: error: y\n", 16, DV_SYSTEM);
  m->refused.push_back(static_cast<int>(inner));
  m->refused.push_back(dv_walk(m->tool.c_str(), inner, Collect, &m->seen));
  m->refused.push_back(dv_begin(1));
  m->refused.push_back(dv_set_strip_prefix("x"));
  m->refused.push_back(dv_add_formats("/tmp"));
  // The loads that cut a prefix make buffers as well.
  m->refused.push_back(static_cast<int>(dv_buffer_from_text_cut("x", "a.c:1: error: y\n", 16, DV_SYSTEM, "")));
  m->refused.push_back(static_cast<int>(dv_buffer_from_file_cut("x", "/dev/null", DV_SYSTEM, "")));
  return 0;
}

TEST_F(Api, CallsDuringAWalkAreRefusedAsBusy) {
  const std::string log = "a.c:1: error: x\nb.c:2: error: y\nc.c:3: error: z\n";
  for (const char* tool : {"Gcc", "GccFormat"}) {
    SCOPED_TRACE(tool);
    dv_reset();
    dv_buffer out = dv_buffer_from_text("build.log", log.data(), log.size(), DV_SYSTEM);
    Misuse m{tool, {}, {}, ""};
    ASSERT_EQ(dv_walk(tool, out, MisuseInCallback, &m), DV_OK) << dv_last_error();
    ASSERT_EQ(m.seen.size(), 3u);
    EXPECT_EQ(m.seen[2].file, "c.c");
    EXPECT_EQ(m.seen[2].output_line, 3);
    EXPECT_NE(m.said.find("dv_reset: a walk is in progress"), std::string::npos) << m.said;
    const std::vector<int> busy = {0, DV_E_BUSY, DV_E_BUSY, DV_E_BUSY, DV_E_BUSY, 0, 0};
    for (size_t i = 0; i < m.refused.size(); i += busy.size())
      EXPECT_EQ(std::vector<int>(m.refused.begin() + i, m.refused.begin() + i + busy.size()), busy);
    // Free again: the same walk runs as usual.
    std::vector<Seen> again;
    EXPECT_EQ(dv_walk(tool, out, Collect, &again), DV_OK);
    EXPECT_EQ(again, m.seen);
  }
}

TEST_F(Api, AWalkFromAnotherThreadIsRefusedAsBusy) {
  const std::string log = "a.c:1: error: x\nb.c:2: error: y\n";
  dv_buffer out = dv_buffer_from_text("build.log", log.data(), log.size(), DV_SYSTEM);
  struct Shared {
    std::mutex m;
    std::condition_variable cv;
    bool in_callback = false, may_go_on = false;
  } shared;
  auto hold = [](const dv_record*, void* user) {
    auto* s = static_cast<Shared*>(user);
    std::unique_lock<std::mutex> lock(s->m);
    s->in_callback = true;
    s->cv.notify_all();
    s->cv.wait(lock, [s] { return s->may_go_on; });
    return 0;
  };
  int walked = -1;
  std::thread first([&] { walked = dv_walk("Gcc", out, hold, &shared); });
  {
    std::unique_lock<std::mutex> lock(shared.m);
    shared.cv.wait(lock, [&] { return shared.in_callback; });
  }
  std::vector<Seen> seen;
  EXPECT_EQ(dv_walk("Gcc", out, Collect, &seen), DV_E_BUSY);
  EXPECT_NE(std::string(dv_last_error()).find("dv_walk: a walk is in progress"), std::string::npos);
  int result = 0;
  EXPECT_EQ(dv_next("Gcc", &result), DV_E_BUSY);
  EXPECT_EQ(dv_buffer_from_text("y", "z", 1, 0), 0u);
  EXPECT_TRUE(seen.empty());
  {
    std::lock_guard<std::mutex> lock(shared.m);
    shared.may_go_on = true;
  }
  shared.cv.notify_all();
  first.join();
  EXPECT_EQ(walked, DV_OK);
  EXPECT_EQ(dv_walk("Gcc", out, Collect, &seen), DV_OK);
  EXPECT_EQ(seen.size(), 2u);
}

}  // namespace

namespace {

// A file longer than a log may be (the bound lowered here) is read up to
// the bound: what was read is walked, parsers and data formats alike, and
// the walk then ends with DV_E_LIMIT saying the rest was not read.
TEST_F(ApiBound, ALogPastTheReadBoundIsWalkedThenRefused) {
  const std::string path = ::testing::TempDir() + "dv_read_bound.log";
  std::ofstream(path) << "a.c:1: error: x\nb.c:2: error: y\nc.c:3: error: z\n";
  struct Case {
    size_t max;
    int rc;
    size_t messages;
  };
  for (const Case& c : {Case{1000, DV_OK, 3}, Case{40, DV_E_LIMIT, 2}, Case{10, DV_E_LIMIT, 0}}) {
    SCOPED_TRACE(c.max);
    dv_reset();
    // Both loads of a file, with and without a prefix to cut.
    for (int cut = 0; cut < 2; ++cut) {
      SCOPED_TRACE(cut);
      dv_set_bounds(c.max, 0);
      dv_buffer out = cut ? dv_buffer_from_file_cut("build.log", path.c_str(), DV_DECODE | DV_SYSTEM, "")
                          : dv_buffer_from_file("build.log", path.c_str(), DV_DECODE | DV_SYSTEM);
      dv_set_bounds(0, 0);
      ASSERT_NE(out, 0u) << dv_last_error();
      for (const char* tool : {"Gcc", "GccFormat"}) {
        std::vector<Seen> seen;
        EXPECT_EQ(dv_walk(tool, out, Collect, &seen), c.rc) << tool;
        EXPECT_EQ(seen.size(), c.messages) << tool;
        if (c.rc != DV_OK) {
          EXPECT_NE(std::string(dv_last_error())
                        .find("dv_read_bound.log: longer than the " + std::to_string(c.max) + " bytes a log may take"),
                    std::string::npos)
              << dv_last_error();
        }
      }
    }
  }
  std::remove(path.c_str());
}

}  // namespace
