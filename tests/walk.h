// Test support: tables of named cases, whole walks of one parser over a
// small log the way the command line runs them, and the case types the walk
// tables share.
//
// A table is a range of cases, each with a `name` (or, for a table of
// parsers, a `parser`) that becomes the test's name:
//   TABLE_TESTS(Prefix, Fixture, Cases());  // runs Fixture's TEST_Ps per case
//   WALK_TABLE(Prefix, Cases());            // walks of testing_walk::Case
// The walk tables also lend their logs to the properties every registered
// parser must have (tests/walk_test.cpp).
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/names.h"
#include "host/host.h"
#include "parsers/state.h"

namespace testing_walk {

// --- names -------------------------------------------------------------------

// `text` as a test name: letters and digits kept, every other run of
// characters one '_' ("parse --tool gcx" gives "parse_tool_gcx").
inline std::string NameOf(std::string_view text) {
  std::string name;
  for (char ch : text) {
    if (std::isalnum(static_cast<unsigned char>(ch)))
      name += ch;
    else if (!name.empty() && name.back() != '_')
      name += '_';
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name.empty() ? "_" : name;
}

// The generator of test names for a table: each case's `name`, or its
// `parser` in a table of one case per parser.
struct ByName {
  template <class C>
  std::string operator()(const ::testing::TestParamInfo<C>& info) const {
    if constexpr (requires { info.param.name; })
      return NameOf(info.param.name);
    else
      return NameOf(info.param.parser);
  }
};

// A range of cases as a vector (arrays, vectors, a function's result).
template <class Range>
auto AsVector(const Range& cases) {
  using C = std::decay_t<decltype(*std::begin(cases))>;
  return std::vector<C>(std::begin(cases), std::end(cases));
}

#define TABLE_TESTS(prefix, fixture, cases) \
  INSTANTIATE_TEST_SUITE_P(prefix, fixture, ::testing::ValuesIn(::testing_walk::AsVector(cases)), \
                           ::testing_walk::ByName())

// --- one walk ------------------------------------------------------------------

struct Step {
  int result = 0;
  std::optional<std::string> file;
  int32_t line = 0;
  int32_t column = 0;
  std::optional<std::string> message;
  bool operator==(const Step&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Step& s) {
  os << "{" << s.result << ", " << (s.file ? "\"" + *s.file + "\"" : "null") << ", " << s.line
     << ", " << s.column << ", " << (s.message ? "\"" + *s.message + "\"" : "null") << "}";
  return os;
}

struct Setup {
  std::optional<std::string> source_name;  // source buffer linked to the output
  std::string source_text;
  std::optional<std::string> other_name;   // the host's other buffer
  std::string other_text;
  std::vector<std::pair<std::string, std::string>> buffers;  // further buffers: name, text
  std::optional<std::string> current_dir;  // host current directory
  std::optional<std::string> exec_dir;     // what ExecQCmndDir answers
  std::string output_name = "build.log";
  int max_calls = 500;                     // a walk longer than this is a hang
  // Setting functions called before the walk, as --set calls them: the
  // registered name and its arguments.
  std::vector<std::pair<std::string, std::vector<std::string>>> settings;
};

// Inside a TEST body an unqualified `Setup` names gtest's own member; use
// this name (or testing_walk::Setup) there.
using WalkSetup = Setup;

// A source buffer of that name (and text) linked to the output.
inline Setup WithSource(const std::string& name, const std::string& text = "") {
  Setup s;
  s.source_name = name;
  s.source_text = text;
  return s;
}

// A fresh host with the library registered, and the parsers' state reset.
inline void ResetHost() {
  state::ResetAll();
  host::Reset();
  host::CaptureMessages(true);
  FrameInit();
}

// Loads the log as the current output buffer, cursor at its start, with the
// setup's buffers, directories and settings. Returns the output buffer.
inline BufferHandle LoadLog(const std::string& log, const Setup& setup = {}) {
  BufferHandle out = host::CreateBuffer(setup.output_name, log, true);
  if (setup.source_name) {
    BufferHandle src = host::CreateBuffer(*setup.source_name, setup.source_text);
    host::LinkSource(out, src);
  }
  if (setup.other_name) host::SetOtherBuffer(host::CreateBuffer(*setup.other_name, setup.other_text));
  for (const auto& [name, text] : setup.buffers) host::CreateBuffer(name, text);
  if (setup.current_dir) host::SetHostCurrentDir(*setup.current_dir);
  if (setup.exec_dir) host::SetExecDir(*setup.exec_dir);
  host::SetOutputContext(out);
  SetCurrentBuffer(out);
  SetOffset(0);
  for (const auto& [name, args] : setup.settings) {
    intptr_t result = 0;
    std::string error;
    EXPECT_TRUE(host::Call(name, args, &result, &error)) << error;
  }
  return out;
}

// Prepares the host (fresh state, library registered) with the log as the
// current output buffer, cursor at its start. Returns the output buffer.
inline BufferHandle PrepareHost(const std::string& log, const Setup& setup = {}) {
  ResetHost();
  return LoadLog(log, setup);
}

// Calls the parser once through the host registry; asserts that it left no
// host strings, blocks or saved positions behind.
inline int CallParser(const std::string& base) {
  intptr_t result = -1;
  std::string error;
  bool ok = host::Call("_" + base + "ErrorInfo", {}, &result, &error);
  EXPECT_TRUE(ok) << error;
  host::Balance expected;
  expected.strings = state::HeldStrings();  // module state a parser keeps
  EXPECT_EQ(host::CurrentBalance(), expected) << "parser " << base << " left resources behind";
  return static_cast<int>(result);
}

inline Step CurrentStep(int result) {
  const host::Record& r = host::CurrentRecord();
  Step s;
  s.result = result;
  if (r.has_file) s.file = r.file;
  s.line = r.line;
  s.column = r.column;
  if (r.has_message) s.message = r.message;
  return s;
}

// Walks the host's current buffer from where the cursor stands.
inline std::vector<Step> WalkCurrent(const std::string& base, int max_calls = 500) {
  std::vector<Step> steps;
  for (int i = 0; i < max_calls; ++i) {
    int result = CallParser(base);
    if (result == 0) return steps;
    steps.push_back(CurrentStep(result));
  }
  ADD_FAILURE() << "walk of " << base << " did not end after " << max_calls << " calls";
  return steps;
}

inline std::vector<Step> Walk(const std::string& base, const std::string& log, const Setup& setup = {}) {
  PrepareHost(log, setup);
  return WalkCurrent(base, setup.max_calls);
}

// A host string as text (nullopt for null); the string is released.
inline std::optional<std::string> Take(char* s) {
  std::optional<std::string> out;
  if (s) out = s;
  FreeString(s);
  return out;
}

// A directory tree for the file lookups: the host's current directory
// (work), the directory of the last command (exec) and the program
// directory (prog), removed at the end.
struct TempTree {
  std::string root;
  TempTree() {
    char pattern[] = "/tmp/doviriva_tree_XXXXXX";
    root = mkdtemp(pattern);
    for (const char* d : {"work", "exec", "prog"}) std::filesystem::create_directories(root + "/" + d);
  }
  ~TempTree() { std::filesystem::remove_all(root); }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;
  void File(const std::string& rel) {
    std::filesystem::path p = root + "/" + rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << "x\n";
  }
  std::vector<Step> Walk(const std::string& parser, const std::string& log, Setup setup = {}) {
    setup.current_dir = root + "/work";
    setup.exec_dir = root + "/exec";
    PrepareHost(log, setup);
    host::SetProgramDir(root + "/prog");
    return WalkCurrent(parser, setup.max_calls);
  }
};

// --- the tables the parser tests share ---------------------------------------

// A whole walk of one parser over a log: the steps it reports, call by call.
struct Case {
  std::string name;
  std::string parser;  // base name, as registered: "Gcc"
  std::string log;
  std::vector<Step> expected;
  Setup setup = {};
  // When given: the messages the walk showed the user, none of them waiting
  // for a key.
  std::optional<std::vector<std::string>> shown = std::nullopt;
};

inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The walk and what it showed, against the case.
inline void ExpectWalk(const Case& c) {
  EXPECT_EQ(Walk(c.parser, c.log, c.setup), c.expected);
  if (c.shown) {
    EXPECT_EQ(host::Messages(), *c.shown);
    EXPECT_EQ(host::WaitForKeyCount(), 0);
  }
}

// The cases with `shown` unset expect nothing shown.
inline std::vector<Case> NothingShownUnlessSaid(std::vector<Case> cases) {
  for (Case& c : cases)
    if (!c.shown) c.shown.emplace();
  return cases;
}

class WalkTable : public ::testing::TestWithParam<Case> {};

// One call that reports a message, and where it leaves the cursor: the next
// call searches on from there.
inline constexpr int32_t kLineEnd = -1;

struct CursorCase {
  std::string name;
  std::string parser;
  std::string log;
  int result;              // what the call returns
  int32_t line;
  int32_t column = kLineEnd;  // kLineEnd: at the end of the line
  Setup setup = {};
};

inline void PrintTo(const CursorCase& c, std::ostream* os) { *os << c.name; }

class CursorTable : public ::testing::TestWithParam<CursorCase> {};

// A message line twice in a row: the call leaves the cursor at the end of
// the line, so that the walk reports the message twice and ends.
struct RepeatCase {
  std::string parser;
  std::string line;
};

inline void PrintTo(const RepeatCase& c, std::ostream* os) { *os << c.parser << ": " << c.line; }

class RepeatTable : public ::testing::TestWithParam<RepeatCase> {};

// The logs of the walk tables, table by table, for the properties every
// parser must have. A table adds itself (lazily: its cases are made when
// they are first wanted).
struct TableLogs {
  std::string table;
  std::function<std::vector<std::string>()> logs;
};

inline std::vector<TableLogs>& KeptTables() {
  static std::vector<TableLogs> tables;
  return tables;
}

inline bool KeepLogs(const char* table, std::function<std::vector<Case>()> cases) {
  KeptTables().push_back({table, [cases] {
                            std::vector<std::string> logs;
                            for (const Case& c : cases()) logs.push_back(c.log);
                            return logs;
                          }});
  return true;
}

#define WALK_LOGS(prefix, cases)                                                        \
  [[maybe_unused]] static const bool prefix##_kept_logs = ::testing_walk::KeepLogs( \
      #prefix, [] { return ::testing_walk::AsVector(cases); })

#define WALK_TABLE(prefix, cases)                     \
  using ::testing_walk::WalkTable;                    \
  TABLE_TESTS(prefix, WalkTable, cases);              \
  WALK_LOGS(prefix, cases)

#define CURSOR_TABLE(prefix, cases)    \
  using ::testing_walk::CursorTable;   \
  TABLE_TESTS(prefix, CursorTable, cases)

#define REPEAT_TABLE(prefix, cases)    \
  using ::testing_walk::RepeatTable;   \
  TABLE_TESTS(prefix, RepeatTable, cases)

}  // namespace testing_walk
