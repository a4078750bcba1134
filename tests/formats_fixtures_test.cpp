// Every shipped format walked over the real output in its fixture
// directory: each message's place, level, code and text against the
// expected file written from that output.
//
// formats/tools/<name>.toml is the format; formats/fixtures/<name>/ holds
// the program that made the output, command.txt, and one or more LOG.log
// files, each with LOG.expected.jsonl (one JSON object per message).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "formats/engine/format.h"
#include "host/decode.h"

namespace {

namespace fs = std::filesystem;

const fs::path kFormats = fs::path(DOVIRIVA_SOURCE_DIR) / "formats";

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Binary mode keeps the line ends as they are in the file. A file that cannot be opened gives an
// empty string, not an error, so callers check that it exists where that matters.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The extension is the last suffix only: LOG.expected.jsonl has .jsonl and is not taken for a log.
// A missing directory makes directory_iterator throw.
std::vector<fs::path> Sorted(const fs::path& dir, const std::string& ext) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file() && e.path().extension() == ext) out.push_back(e.path());
  // directory_iterator promises no order; sorting keeps the order of the tests the same from run
  // to run.
  std::sort(out.begin(), out.end());
  return out;
}

struct FixtureLog {
  std::string format;  // file stem of the format, e.g. "rustc"
  fs::path log;
};

// Gives one entry per log, not per format, so a format with three logs becomes three tests. It
// runs when gtest sets up the parameters, before any test body.
std::vector<FixtureLog> AllLogs() {
  std::vector<FixtureLog> out;
  for (const fs::path& f : Sorted(kFormats / "tools", ".toml")) {
    fs::path dir = kFormats / "fixtures" / f.stem();
    if (!fs::is_directory(dir)) continue;  // reported by EveryFormatHasAFixture
    for (const fs::path& log : Sorted(dir, ".log")) out.push_back({f.stem().string(), log});
  }
  return out;
}

// The fields of a message that the expected files pin down. Both sides of the comparison fill it
// by position, so a change in the order of the fields must be made in both lists too.
struct Got {
  int output_line;
  std::string file;
  int line, column;
  std::string level, code, text;
  bool operator==(const Got&) const = default;
};

// Stands in Got's own namespace so that gtest finds it and prints a mismatch readably, not as
// bytes.
std::ostream& operator<<(std::ostream& os, const Got& g) {
  return os << "{log line " << g.output_line << ", \"" << g.file << "\", " << g.line << ", " << g.column << ", "
            << g.level << ", \"" << g.code << "\", \"" << g.text << "\"}";
}

TEST(ShippedFormats, EveryFormatLoadsAndHasAFixture) {
  for (const fs::path& f : Sorted(kFormats / "tools", ".toml")) {
    formats::LoadResult r = formats::Load(f.string());
    ASSERT_TRUE(r.ok()) << r.error().ToString();
    // The stem must be the name in lower case: Rustc lives in rustc.toml.
    EXPECT_EQ(Lower(r.format().name()), f.stem().string()) << "the file is named after the format";
    EXPECT_FALSE(r.format().description().empty());
    EXPECT_FALSE(r.format().sample().empty());
    fs::path dir = kFormats / "fixtures" / f.stem();
    ASSERT_TRUE(fs::is_directory(dir)) << "no fixture directory for " << f;
    EXPECT_TRUE(fs::exists(dir / "command.txt")) << dir;
    EXPECT_FALSE(Sorted(dir, ".log").empty()) << "no output log in " << dir;
  }
}

// Names and aliases go into one lower-case list, so a clash shows between two formats and also
// within one: an alias that differs from its own format's name only in case counts as a duplicate.
TEST(ShippedFormats, NamesAndAliasesAreUnique) {
  formats::Catalog catalog;
  std::vector<std::string> notes;
  EXPECT_TRUE(catalog.AddDirectory((kFormats / "tools").string(), &notes).empty());
  EXPECT_TRUE(notes.empty());
  std::vector<std::string> names;
  for (const formats::Format& f : catalog.formats()) {
    names.push_back(Lower(f.name()));
    for (const std::string& a : f.aliases()) names.push_back(Lower(a));
  }
  // Sorting puts equal names side by side, the only place where adjacent_find looks.
  std::sort(names.begin(), names.end());
  // The streamed part is evaluated only on failure, when adjacent_find has found a pair, so end()
  // is not dereferenced.
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end())
      << "a name or alias is used twice: " << *std::adjacent_find(names.begin(), names.end());
}

// The sample of each format is a message of it.
TEST(ShippedFormats, SampleIsAMessage) {
  for (const fs::path& f : Sorted(kFormats / "tools", ".toml")) {
    formats::LoadResult r = formats::Load(f.string());
    ASSERT_TRUE(r.ok()) << r.error().ToString();
    formats::Walker w(r.format(), r.format().sample());
    formats::Message m;
    EXPECT_TRUE(w.Next(&m)) << f;
  }
}

// Lines of other tools that a format must leave alone: a level word where
// a rule's name would stand is not one.
TEST(ShippedFormats, OtherToolsLinesAreNotMessages) {
  struct Case {
    const char* format;
    const char* log;
  };
  const Case cases[] = {
      {"ansible-lint",
       "error: use of undeclared identifier 'x'\nsite.yml:3\n"
       "warning: unused variable\n"
       "src/main.zig:8:5: error: use of undeclared identifier 'x'\n"
       "a.c:3: warning: implicit declaration of function 'f'\n"},
  };
  for (const Case& c : cases) {
    formats::LoadResult r = formats::Load((kFormats / "tools" / (std::string(c.format) + ".toml")).string());
    ASSERT_TRUE(r.ok()) << r.error().ToString();
    // The whole log is walked at once, so a single Next that finds nothing covers all five lines,
    // together with any message that could span two of them.
    formats::Walker w(r.format(), c.log);
    formats::Message m;
    // m is printed only when the check fails, that is, after Next has filled it.
    EXPECT_FALSE(w.Next(&m)) << c.format << " read line " << m.output_line;
  }
}

class FixtureWalk : public ::testing::TestWithParam<FixtureLog> {};

TEST_P(FixtureWalk, MessagesAsPrinted) {
  const FixtureLog& fx = GetParam();
  formats::LoadResult r = formats::Load((kFormats / "tools" / (fx.format + ".toml")).string());
  ASSERT_TRUE(r.ok()) << r.error().ToString();

  fs::path expected_file = fx.log;
  // Swaps the last suffix only: output.log becomes output.expected.jsonl.
  expected_file.replace_extension(".expected.jsonl");
  ASSERT_TRUE(fs::exists(expected_file)) << expected_file;
  std::vector<Got> expected;
  std::istringstream lines(ReadFile(expected_file));
  for (std::string l; std::getline(lines, l);) {
    // json::parse throws on empty input, so a blank line is passed over.
    if (l.empty()) continue;
    auto j = nlohmann::json::parse(l);
    // at() throws on a missing key, so each object must give all seven fields, even those that are
    // empty for its message.
    expected.push_back({j.at("output_line").get<int>(), j.at("file").get<std::string>(), j.at("line").get<int>(),
                        j.at("column").get<int>(), j.at("level").get<std::string>(),
                        j.at("code").get<std::string>(), j.at("text").get<std::string>()});
  }

  // The log goes through DecodeLog before the walk, while the expected file is parsed as it was
  // read.
  std::string log = host::DecodeLog(ReadFile(fx.log));
  formats::Walker w(r.format(), log);
  formats::Message m;
  std::vector<Got> got;
  while (w.Next(&m))
    got.push_back({m.output_line, m.file, m.line, m.column, formats::LevelName(m.level), m.code, m.text});
  // Compares count, order and every field: a message too many fails like a wrong one, and an empty
  // expected file demands a log without messages.
  EXPECT_EQ(got, expected);
}

INSTANTIATE_TEST_SUITE_P(Formats, FixtureWalk, ::testing::ValuesIn(AllLogs()), [](const auto& info) {
  // gtest allows only letters, digits and underscores in a test's name, so ansible-lint with
  // output.log would become ansible_lint_output. Names must also be unique: two logs of a format
  // that differ only in punctuation would clash.
  std::string n = info.param.format + "_" + info.param.log.stem().string();
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

}  // namespace
