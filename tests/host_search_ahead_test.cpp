// Search ahead changes no result: over a log large enough to be searched
// ahead, forward searches from the places a walk searches from (after each
// match, mid-line, far back, far ahead) find what the search alone finds,
// and deleting a buffer or resetting the host while helpers run is safe.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "host/doviriva.h"
#include "host/host.h"
#include "host/search_ahead.h"

namespace {

using host::internal::AllowSearchAhead;
using host::internal::SearchAheadAnswers;

struct Outcome {
  bool found;
  int32_t offset;
  int32_t length;
  bool operator==(const Outcome&) const = default;
};

Outcome Search(BufferHandle buffer, int32_t cursor, const char* pattern, int32_t flags) {
  SetCurrentBuffer(buffer);
  SetOffset(cursor);
  int32_t length = -1;
  bool found = SearchBuffer(pattern, flags | 0x02, &length) != 0;
  return {found, GetOffset(), found ? length : -1};
}

// About `size` bytes of lines of a build log: messages of three tools,
// lines that hold a message's bytes but not at their start, blank and long
// lines, now and then a stretch without any message.
std::string Log(size_t size, std::mt19937& rng) {
  static const std::vector<std::string> lines = {
      "src/a.c:12: error: 'x' undeclared",
      "src/dir/b.c:3:7: warning: unused variable 'y' [-Wunused-variable]",
      " 3472 |   int tmp = f(a, b);",
      "      |       ^~~~",
      "gcc -c -O2 -o obj/a.o src/a.c",
      "x src/a.c:1: not at the start",
      "\"c.c\", line 4: bad token",
      "\"d e.c\", line 5: a blank in the name",
      "  *** ERROR #3 in line 20",
      "**warning: w",
      "a.c:12x: no line number",
      ":1: nothing before",
      "",
  };
  std::string t;
  t.reserve(size + 4096);
  while (t.size() < size) {
    if (rng() % 5000 == 0) {
      for (int i = 0; i < 40000; ++i) t += "plain output without messages\n";
      continue;
    }
    if (rng() % 997 == 0) t += std::string(3000 + rng() % 30000, 'q');
    t += lines[rng() % lines.size()];
    t += '\n';
  }
  return t;
}

class HostSearchAhead : public ::testing::Test {
 protected:
  void SetUp() override {
    host::Reset();
    dv_set_threads(4);  // helpers even on a machine of one processor
    std::mt19937 rng(7);
    text_ = Log(20u << 20, rng);
  }
  void TearDown() override {
    AllowSearchAhead(false);
    dv_set_threads(0);
    host::Reset();
  }
  std::string text_;
};

TEST_F(HostSearchAhead, FindsWhatTheSearchFinds) {
  struct Pattern {
    const char* text;
    int32_t flags;
  } patterns[] = {
      {"^[^ \t]+:[0-9]+:[ \t]", 0x10},
      {"^\"[^ \t]+\", line [0-9]+: \\c", 0x10},  // the mark
      {"^[ \t]*\\*+[ \t]*\\c(ERROR|WARNING)", 0x11},  // letter case folded
  };
  BufferHandle ahead = host::CreateBuffer("ahead", text_);
  BufferHandle alone = host::CreateBuffer("alone", text_);
  const int32_t size = static_cast<int32_t>(host::BufferText(ahead)->size());
  for (const Pattern& p : patterns) {
    // The walk of the search alone first (a pattern is searched ahead over
    // one buffer at a time), then the same searches again, ahead.
    std::mt19937 rng(11);
    std::vector<int32_t> cursors;
    std::vector<Outcome> wanted;
    AllowSearchAhead(false);
    int32_t cursor = 0;
    for (int step = 0; step < 30000; ++step) {
      Outcome want = Search(alone, cursor, p.text, p.flags);
      cursors.push_back(cursor);
      wanted.push_back(want);
      switch (rng() % 50) {
        case 0: cursor = std::max(0, cursor - static_cast<int32_t>(rng() % (6u << 20))); break;  // far back
        case 1: cursor += static_cast<int32_t>(rng() % (3u << 20)); break;                       // far ahead
        case 2: cursor += 1 + static_cast<int32_t>(rng() % 40); break;                          // mid-line
        default: cursor = want.found ? want.offset + std::max(want.length, 1) : 0;
      }
      if (cursor > size) cursor = static_cast<int32_t>(rng() % size);
    }
    const long answers = SearchAheadAnswers();
    AllowSearchAhead(true);
    for (size_t i = 0; i < cursors.size(); ++i)
      ASSERT_EQ(Search(ahead, cursors[i], p.text, p.flags), wanted[i])
          << p.text << " from " << cursors[i] << " (step " << i << ")";
    AllowSearchAhead(false);
    EXPECT_GT(SearchAheadAnswers() - answers, 20000) << p.text << ": the tables answered too few searches";
  }
}

TEST_F(HostSearchAhead, DeletingABufferOrResettingWhileHelpersRun) {
  const char* pattern = "^[^ \t]+:[0-9]+:[ \t]";
  BufferHandle log = host::CreateBuffer("log", text_);
  BufferHandle copy = host::CreateBuffer("copy", text_);
  AllowSearchAhead(true);
  int32_t cursor = 0;
  for (int i = 0; i < 200; ++i) {
    Outcome o = Search(copy, cursor, pattern, 0x10);
    ASSERT_TRUE(o.found);
    cursor = o.offset + o.length;
  }
  const long answers = SearchAheadAnswers();
  // The walk goes on over the other buffer once the searched one is gone.
  EXPECT_EQ(DeleteBuffer(copy), 0);
  AllowSearchAhead(false);
  Outcome want = Search(log, 5u << 20, pattern, 0x10);
  AllowSearchAhead(true);
  cursor = 0;
  for (int i = 0; i < 100; ++i) cursor = Search(log, cursor, pattern, 0x10).offset + 1;
  EXPECT_EQ(Search(log, 5u << 20, pattern, 0x10), want);
  EXPECT_GT(SearchAheadAnswers(), answers);
  host::Reset();  // helpers running over `log`
  AllowSearchAhead(false);
}

}  // namespace
