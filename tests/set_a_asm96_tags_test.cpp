// Asm96's tag index answers as the backward search from the end of the
// output it stands in for, and follows the buffer it is asked about.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "frame/names.h"
#include "host/host.h"
#include "parsers/set_a/asm96_tags.h"
#include "parsers/state.h"

namespace {

struct Answer {
  bool found;
  int32_t offset;
  bool operator==(const Answer&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Answer& a) {
  return os << (a.found ? "at " + std::to_string(a.offset) : std::string("none"));
}

Answer Indexed(const std::string& tag) {
  GotoBufferEnd();
  bool found = asm96::FindLastTag(tag.c_str());
  return {found, GetOffset()};
}

Answer Searched(const std::string& tag) {
  GotoBufferEnd();
  bool found = SearchBuffer(tag.c_str(), 0, nullptr) != 0;
  return {found, GetOffset()};
}

void ExpectSameAnswers(const std::string& text, const std::vector<std::string>& tags) {
  for (const std::string& tag : tags) {
    Answer searched = Searched(tag);
    EXPECT_EQ(Indexed(tag), searched) << "tag «" << tag << "» in «" << text << "»";
  }
}

TEST(Asm96Tags, LastOccurrenceAnywhereAsPlainText) {
  const std::string text =
      "#3 LINE 20\n#31 X\n  ERROR #3 UNDEFINED\n#4 a#4b #40\n##5 #\n#12345678901234567890 long\n"
      "end #1234567890123456789";
  state::ResetAll();
  host::Reset();
  SetCurrentBuffer(host::CreateBuffer("out", text, true));
  ExpectSameAnswers(text, {"#3", "#31", "#4", "#40", "#400", "#5", "#1", "#12", "#123456789012345678",
                           "#12345678901234567890", "#123456789012345678901", "#9", "#0",
                           // Not '#' and digits: searched as before.
                           "#", "##5", "#4b", "ERROR", "#3 "});
}

TEST(Asm96Tags, RandomOutputs) {
  std::mt19937 rng(96);
  const std::string bytes = "#0123#12\n a#";
  for (int round = 0; round < 300; ++round) {
    std::string text;
    int n = static_cast<int>(rng() % 120);
    for (int i = 0; i < n; ++i) text += bytes[rng() % bytes.size()];
    state::ResetAll();
    host::Reset();
    SetCurrentBuffer(host::CreateBuffer("out", text, true));
    std::vector<std::string> tags;
    for (int k = 0; k < 12; ++k) {
      std::string tag = "#";
      int digits = 1 + static_cast<int>(rng() % 4);
      for (int d = 0; d < digits; ++d) tag += static_cast<char>('0' + rng() % 4);
      tags.push_back(tag);
    }
    ExpectSameAnswers(text, tags);
    if (HasFailure()) return;
  }
}

// Without a reset of the parser state in between, a second buffer (or the
// same handle given to another text after a host reset) gets its own index.
TEST(Asm96Tags, EachBufferItsOwnIndex) {
  state::ResetAll();
  host::Reset();
  BufferHandle first = host::CreateBuffer("a.log", "#7 one\n#7 two\n", true);
  BufferHandle second = host::CreateBuffer("b.log", "x\n#7 three\n", true);
  SetCurrentBuffer(first);
  EXPECT_EQ(Indexed("#7"), (Answer{true, 7}));
  SetCurrentBuffer(second);
  EXPECT_EQ(Indexed("#7"), (Answer{true, 2}));
  SetCurrentBuffer(first);
  EXPECT_EQ(Indexed("#7"), (Answer{true, 7}));

  host::Reset();  // handles start again at 1
  SetCurrentBuffer(host::CreateBuffer("a.log", "#8 one\n#7 two\n#7\n", true));
  EXPECT_EQ(Indexed("#7"), (Answer{true, 14}));
  EXPECT_EQ(Indexed("#8"), (Answer{true, 0}));
}

// Messages of an Asm96 walk over text in a fresh host, the parser state
// left as it is (as the library's API does between walks).
std::vector<std::string> WalkKeepingParserState(const std::string& text, int max_calls = 20) {
  host::Reset();
  host::CaptureMessages(true);
  FrameInit();
  BufferHandle out = host::CreateBuffer("build.log", text, true);
  host::SetOutputContext(out);
  SetCurrentBuffer(out);
  SetOffset(0);
  std::vector<std::string> messages;
  for (int i = 0; i < max_calls; ++i) {
    intptr_t result = 0;
    std::string error;
    EXPECT_TRUE(host::Call("_Asm96ErrorInfo", {}, &result, &error)) << error;
    if (result == 0) break;
    messages.push_back(host::CurrentRecord().message);
  }
  return messages;
}

// A second walk over another text of the same name and size, under the same
// handle: its own tags, not the first walk's.
TEST(Asm96Tags, NewWalkOverTextOfTheSameNameAndSize) {
  state::ResetAll();
  const std::string first = "#1 L 1\n#2 L 2\nE #1 AAA\nE #2 BBB\n";
  const std::string second = "#2 L 1\n#1 L 2\nE #2 CCC\nE #1 DDD\n";
  ASSERT_EQ(first.size(), second.size());
  EXPECT_EQ(WalkKeepingParserState(first), (std::vector<std::string>{"AAA", "BBB"}));
  EXPECT_EQ(WalkKeepingParserState(second), (std::vector<std::string>{"CCC", "DDD"}));
  // A walk that stopped after its first call: the next one, from the same
  // place, still starts afresh, though the old last «#1» is a «#1» here too.
  const std::string third = "#1 L\nE #1 AAA\nE #2 BBB\n";
  const std::string fourth = "#1 L\nE #1 AAA\nE #1 CCC\n";
  ASSERT_EQ(third.size(), fourth.size());
  EXPECT_EQ(WalkKeepingParserState(third, 1), (std::vector<std::string>{"AAA"}));
  EXPECT_EQ(WalkKeepingParserState(fourth, 1), (std::vector<std::string>{"CCC"}));
}

}  // namespace
