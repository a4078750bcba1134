// Input without end (a pipe that never closes, a command printing for
// ever, a device) stops at the bound of a log: its whole lines within the
// bound are walked and reported, then one line names the bound, exit 2;
// never out of memory, never a filled temporary directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli_run.h"

#ifdef DOVIRIVA_CLI

namespace {

using cli_run::Outcome;
using cli_run::Quote;

class CliStreamBoundTest : public cli_run::TempDirSuite {};

// "a.c:1: warning: w\n" is 18 bytes: 1000 bytes hold 55 whole lines.
constexpr char kLine[] = "a.c:1: warning: w";
constexpr int kWholeLines = 55;

struct BoundCase {
  std::string name;
  std::string script;  // $DV is the program
  std::string messages_in;  // "gnu": one line each; "sarif": count the results
  int messages;
  std::string last_error;  // the last line on standard error
};

void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }

class CliStreamBounds : public CliStreamBoundTest, public ::testing::WithParamInterface<BoundCase> {};

TEST_P(CliStreamBounds, WholeLinesWithinTheBoundThenExit2) {
  const BoundCase& c = GetParam();
  std::string many;
  for (int i = 0; i < 5000; ++i) many += std::string(kLine) + "\n";
  File("many.log", many);
  Outcome run = cli_run::Shell(dir_, "export DV=" + Quote(cli_run::kProgram) + "\n" +
                                         "timeout -s KILL 60 bash -c " + Quote(c.script) +
                                         " > walked.out 2> walked.err; echo \"status $?\"\n"
                                         "tail -n 1 walked.err\n");
  const std::vector<std::string> out = cli_run::Lines(run.out);
  ASSERT_EQ(out.size(), 2u) << run.out << run.err;
  EXPECT_EQ(out[0], "status 2");
  EXPECT_EQ(out[1], "doviriva: " + c.last_error);
  const std::string walked = cli_run::ReadAll(dir_ / "walked.out");
  if (c.messages_in == "gnu") {
    std::string expected;
    for (int i = 0; i < c.messages; ++i) expected += std::string(kLine) + "\n";
    EXPECT_EQ(walked, expected);
  } else {
    size_t results = 0;
    for (size_t at = walked.find("\"ruleId\""); at != std::string::npos; at = walked.find("\"ruleId\"", at + 1))
      ++results;
    EXPECT_EQ(results, static_cast<size_t>(c.messages)) << walked.substr(0, 2000);
    // The run did not succeed, and its notification says why.
    EXPECT_NE(walked.find("\"executionSuccessful\": false"), std::string::npos);
    EXPECT_NE(walked.find(c.last_error), std::string::npos) << "no notification";
  }
}

const std::string kStdinPast =
    "standard input: longer than the 1000 bytes a log may take (--max-log-bytes): the walk read only its first 990 "
    "bytes (its whole lines within the bound)";
const std::string kCommandPast =
    "the output of yes a.c:1: warning: w: longer than the 1000 bytes a log may take (--max-log-bytes): the walk read "
    "only its first 990 bytes (its whole lines within the bound); the command was stopped there";

const BoundCase kBoundCases[] = {
    // A pipe that never ends, walked as it comes and as a document.
    {"endless_pipe", "yes 'a.c:1: warning: w' | $DV parse --tool Gcc --max-log-bytes 1000 -", "gnu", kWholeLines,
     kStdinPast},
    {"endless_pipe_sarif", "yes 'a.c:1: warning: w' | $DV parse --tool Gcc --format sarif --max-log-bytes 1000 -",
     "sarif", kWholeLines, kStdinPast},
    // A file on standard input, longer than the bound.
    {"file_on_stdin", "$DV parse --tool Gcc --max-log-bytes 1000 - < many.log", "gnu", kWholeLines, kStdinPast},
    // A command that prints for ever: stopped at the bound.
    {"endless_command", "$DV run --tool Gcc --max-log-bytes 1000 -- yes 'a.c:1: warning: w'", "gnu", kWholeLines,
     kCommandPast},
    {"endless_command_sarif", "$DV run --tool Gcc --format sarif --max-log-bytes 1K -- yes 'a.c:1: warning: w'",
     "sarif", 56,
     "the output of yes a.c:1: warning: w: longer than the 1024 bytes a log may take (--max-log-bytes): the walk read "
     "only its first 1008 bytes (its whole lines within the bound); the command was stopped there"},
    // A device without end, read as a file.
    {"device", "$DV parse --tool Gcc --max-log-bytes 1000 /dev/zero", "gnu", 0,
     "/dev/zero: longer than the 1000 bytes a log may take (the bound set for a log): the walk read only its first 0 "
     "bytes (its whole lines within the bound)"},
};

INSTANTIATE_TEST_SUITE_P(Streams, CliStreamBounds, ::testing::ValuesIn(kBoundCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace

#endif  // DOVIRIVA_CLI
