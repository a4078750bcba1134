// The tests of the shared walk tables (tests/walk.h), and the properties
// every registered parser must have on every log the tests know: each
// tool's sample log and the logs of each walk table.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/walk.h"

namespace testing_walk {

TEST_P(WalkTable, Steps) { ExpectWalk(GetParam()); }

TEST_P(CursorTable, AfterOneCall) {
  const CursorCase& c = GetParam();
  PrepareHost(c.log, c.setup);
  EXPECT_EQ(CallParser(c.parser), c.result);
  EXPECT_EQ(GetLine(), c.line);
  if (c.column == kLineEnd) {
    EXPECT_EQ(GetChar(), -1) << "not at the line end";
  } else {
    EXPECT_EQ(GetColumn(), c.column);
  }
}

TEST_P(RepeatTable, CursorPastTheMessage) {
  const RepeatCase& c = GetParam();
  std::string log = c.line + "\n" + c.line + "\n";
  PrepareHost(log);
  ASSERT_NE(CallParser(c.parser), 0);
  EXPECT_EQ(GetLine(), 1);
  EXPECT_EQ(GetChar(), -1);  // at the line end
  EXPECT_EQ(GetOffset(), static_cast<int32_t>(c.line.size()));
  std::vector<Step> steps = Walk(c.parser, log);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0], steps[1]);
}

namespace {

// A registered parser, by its base name.
struct Tool {
  std::string parser;
};

void PrintTo(const Tool& t, std::ostream* os) { *os << t.parser; }

// The parsers the library registers, in registration order: the host's
// parser list holds "_GccErrorInfo" for Gcc.
std::vector<Tool> RegisteredTools() {
  host::Reset();
  FrameInit();
  const std::string prefix = "_", suffix = "ErrorInfo";
  std::vector<Tool> tools;
  for (const std::string& function : host::ParserList())
    tools.push_back({function.substr(prefix.size(), function.size() - prefix.size() - suffix.size())});
  host::Reset();
  return tools;
}

struct Log {
  std::string name, text;
};

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Each registered tool's sample log, and each walk table's logs in one.
const std::vector<Log>& EveryLog() {
  static const std::vector<Log> logs = [] {
    std::vector<Log> all;
    const std::filesystem::path samples = DOVIRIVA_SOURCE_DIR "/tests/data/detect";
    for (const Tool& tool : RegisteredTools()) {
      const std::filesystem::path path = samples / (tool.parser + ".log");
      EXPECT_TRUE(std::filesystem::is_regular_file(path)) << "no sample log for " << tool.parser;
      all.push_back({"the sample log of " + tool.parser, ReadAll(path)});
    }
    for (const TableLogs& table : KeptTables()) {
      std::string text;
      for (const std::string& log : table.logs()) text += log;
      all.push_back({"the logs of " + table.table, text});
    }
    return all;
  }();
  return logs;
}

// Where the messages of a log may end, in order: one message a line, and
// for MapInfo, which cuts a line into its sentences, one more for each ". ".
std::vector<size_t> MessageEnds(const std::string& parser, const std::string& log) {
  std::vector<size_t> ends;
  for (size_t at = 0; at < log.size(); ++at)
    if (log[at] == '\n' || (parser == "MapInfo" && log.compare(at, 2, ". ") == 0)) ends.push_back(at);
  return ends;
}

// The host as ResetHost leaves it, without registering the library again
// for each of the thousands of walks below: the parsers' state reset, every
// buffer dropped, the record and the directories as a fresh host has them.
// (The messages shown so far stay.)
void ClearHost(const std::string& cwd) {
  state::ResetAll();
  for (BufferHandle b : host::Buffers()) DeleteBuffer(b);
  ERRORSRCFILE(nullptr);
  ERRORLINE(0);
  ERRORCOLUMN(0);
  ERRORMSGLINE(nullptr);
  if (host::HostCurrentDir() != cwd) host::SetHostCurrentDir(cwd);
  host::SetExecDir(cwd);
  host::SetProgramDir("");
}

class EveryParser : public ::testing::TestWithParam<Tool> {};

// From every line of every log on (a result 0 ends a walk early), with and
// without a source buffer: the walk ends, reports no line more often than
// it holds messages, and leaves nothing behind (CallParser checks the
// balance after each call).
TEST_P(EveryParser, EndsOnEveryLog) {
  const std::string& parser = GetParam().parser;
  const WalkSetup bare, with_source = WithSource("prog.a51", "source\n");
  const std::vector<Log>& logs = EveryLog();
  ResetHost();
  const std::string cwd = host::HostCurrentDir();
  for (const Log& log : logs) {
    const std::vector<size_t> ends = MessageEnds(parser, log.text);
    for (const WalkSetup* setup : {&bare, &with_source}) {
      SCOPED_TRACE(log.name + (setup->source_name ? ", with a source buffer" : ""));
      for (size_t start = 0; start < log.text.size();) {
        const size_t most = static_cast<size_t>(ends.end() - std::lower_bound(ends.begin(), ends.end(), start));
        ClearHost(cwd);
        LoadLog(log.text.substr(start), *setup);
        EXPECT_LE(WalkCurrent(parser, setup->max_calls).size(), most) << "from offset " << start;
        start = log.text.find('\n', start);
        if (start == std::string::npos) break;
        ++start;
      }
    }
  }
}

TABLE_TESTS(AllTools, EveryParser, RegisteredTools());

TEST(AllTools, ReportNothingWithoutMessages) {
  for (const Tool& tool : RegisteredTools()) {
    SCOPED_TRACE(tool.parser);
    for (const char* log : {"", "\n", "  \n", "\t\n\n"})
      EXPECT_EQ(Walk(tool.parser, log), std::vector<Step>{}) << "log \"" << log << "\"";
  }
}

}  // namespace
}  // namespace testing_walk
