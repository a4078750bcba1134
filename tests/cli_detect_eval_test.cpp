// Detection measured on realistic logs it was not tuned on: the table in
// tests/data/detect-eval (real tool output and lines written in each tool's
// own format), with a part kept aside. Top-1 on the whole and on that part,
// and no wrong tool called certain.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli_run.h"

#ifdef DOVIRIVA_CLI

namespace {

using cli_run::Lines;
using cli_run::Outcome;
using cli_run::Quote;

class CliDetectEvalTest : public cli_run::TempDirSuite {};

struct Row {
  std::string log, tools, part;
};

TEST_F(CliDetectEvalTest, TopOneOnRealisticLogs) {
  constexpr int kWholeFloor = 141;  // measured: 141 of 144
  constexpr int kHeldFloor = 34;    // measured: 34 of 35
  std::ifstream in(DOVIRIVA_SOURCE_DIR "/tests/data/detect-eval/table.tsv");
  ASSERT_TRUE(in);
  std::vector<Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Row r;
    std::getline(fields, r.log, '\t');
    std::getline(fields, r.tools, '\t');
    std::getline(fields, r.part, '\t');
    r.log = std::string(DOVIRIVA_SOURCE_DIR) + "/" + r.log;
    rows.push_back(r);
  }
  ASSERT_GT(rows.size(), 100u);
  // The tools detect can rank: a log of another is no fault of its verdict.
  Outcome list = Cli("list");
  ASSERT_EQ(list.status, 0) << list.err;
  std::string listed = "|";
  for (const std::string& out : Lines(list.out)) listed += out.substr(0, out.find(' ')) + "|";
  std::string command = "detect";
  for (const Row& r : rows) command += " " + Quote(r.log);
  Outcome run = Cli(command);
  ASSERT_EQ(run.status, 0) << run.err;
  // Per log its first tool and the verdict.
  std::map<std::string, std::string> first, verdict;
  std::string current;
  for (const std::string& out : Lines(run.out)) {
    for (const Row& r : rows)
      if (out.compare(0, r.log.size() + 2, r.log + ": ") == 0) {
        current = r.log;
        first[current] = out.substr(r.log.size() + 2);
      }
    size_t at = out.find("  verdict: ");
    if (at != std::string::npos) verdict[current] = out.substr(at + 11, out.find(';', at) - at - 11);
  }
  int right = 0, held = 0, held_right = 0, wrong_certain = 0;
  std::string confusions;
  for (const Row& r : rows) {
    const bool ok = ("|" + r.tools + "|").find("|" + first[r.log] + "|") != std::string::npos;
    right += ok;
    held += r.part == "held";
    held_right += ok && r.part == "held";
    if (!ok) {
      confusions += "\n  " + r.log.substr(sizeof(DOVIRIVA_SOURCE_DIR)) + ": " + r.tools + " -> " + first[r.log];
      bool rankable = false;
      for (size_t at = 0, bar; at <= r.tools.size(); at = bar + 1) {
        bar = r.tools.find('|', at);
        if (bar == std::string::npos) bar = r.tools.size();
        rankable = rankable || listed.find("|" + r.tools.substr(at, bar - at) + "|") != std::string::npos;
      }
      if (rankable && verdict[r.log] == "certain") {
        ++wrong_certain;
        confusions += " (certain)";
      }
    }
  }
  std::cout << "[ detect  ] whole " << right << " of " << rows.size() << ", kept aside " << held_right << " of "
            << held << "; confusions:" << confusions << "\n";
  EXPECT_GE(right, kWholeFloor) << confusions;
  EXPECT_GE(held_right, kHeldFloor) << confusions;
  EXPECT_EQ(wrong_certain, 0) << confusions;
}

// The verdict: a code of the tool's own shape makes it certain; two parsers
// that report the very same messages are named, with what would tell them
// apart, and --tool auto says so once on stderr.
TEST_F(CliDetectEvalTest, VerdictNamesWhatItCannotTellApart) {
  File("diab.log", "\"src/can.c\", line 57: error (dcc:1525): identifier count not declared\n");
  Outcome sure = Cli("detect diab.log");
  ASSERT_EQ(sure.status, 0) << sure.err;
  EXPECT_EQ(Lines(sure.out).at(0), "diab.log: DiabCpp") << sure.out;
  EXPECT_NE(sure.out.find("  verdict: certain\n"), std::string::npos) << sure.out;

  File("keil.log", "*** ERROR C202 IN LINE 57 OF MAIN.C: 'count': undefined identifier\n");
  Outcome unsure = Cli("detect keil.log");
  ASSERT_EQ(unsure.status, 0) << unsure.err;
  EXPECT_NE(unsure.out.find("verdict: unsure; could not tell "), std::string::npos) << unsure.out;
  EXPECT_NE(unsure.out.find("FrankC51"), std::string::npos) << unsure.out;
  EXPECT_NE(unsure.out.find("; a line with "), std::string::npos) << unsure.out;

  Outcome walk = Cli("parse --tool auto keil.log");
  EXPECT_EQ(walk.status, 0) << walk.err;
  EXPECT_EQ(Lines(walk.err).size(), 1u) << walk.err;
  EXPECT_NE(walk.err.find("could not be told apart from"), std::string::npos) << walk.err;
}

}  // namespace

#endif
