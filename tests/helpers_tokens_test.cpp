// Token and field helpers: NEXTTOK walks, TRIM, NEXTTAB stops and
// extrapolation, BUFNEXTTAB on the current buffer's stops.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "helpers/helpers.h"
#include "host/host.h"
#include "tests/walk.h"

namespace {

struct TokCase {
  const char* name;
  const char* source;
  const char* delimiters;  // null = no delimiters
  std::vector<std::string> tokens;
  std::vector<size_t> positions;  // offset returned after each token
};

const TokCase kTokCases[] = {
    {"blanks_and_comma", "  ab,cd ", " ,", {"ab", "cd"}, {5, 8}},
    {"null_set_takes_all", "  a b", nullptr, {"  a b"}, {5}},
    {"empty_set_takes_all", "x;y", "", {"x;y"}, {3}},
    {"no_empty_tokens", "a,,;b;", ",;", {"a", "b"}, {4, 6}},
    {"only_delimiters", " ,, ", " ,", {}, {}},
    {"empty_source", "", " ", {}, {}},
    {"high_bytes", "\xe9t\xe9 \xffx\xff", " \xff", {"\xe9t\xe9", "x"}, {5, 7}},
    {"single_token", "word", " ", {"word"}, {4}},
};

void PrintTo(const TokCase& c, std::ostream* os) { *os << c.name; }

class NextTokWalk : public ::testing::TestWithParam<TokCase> {};

TEST_P(NextTokWalk, TokensThenNull) {
  const TokCase& c = GetParam();
  host::Reset();
  const std::string before = c.source;
  std::vector<std::string> tokens;
  std::vector<size_t> positions;
  char block[0x400];
  const char* p = c.source;
  while (char* next = NEXTTOK(p, block, c.delimiters)) {
    tokens.push_back(block);
    positions.push_back(static_cast<size_t>(next - c.source));
    // Without a destination the same position comes back.
    EXPECT_EQ(NEXTTOK(p, nullptr, c.delimiters), next);
    p = next;
    ASSERT_LE(tokens.size(), 10u) << "walk does not end";
  }
  EXPECT_EQ(NEXTTOK(p, nullptr, c.delimiters), nullptr);
  EXPECT_EQ(tokens, c.tokens);
  EXPECT_EQ(positions, c.positions);
  EXPECT_EQ(std::string(c.source), before) << "source changed";
  EXPECT_EQ(host::CurrentBalance(), host::Balance{});
}

TABLE_TESTS(HelpersTokens, NextTokWalk, kTokCases);

TEST(HelpersTokens, NextTokOfNullIsNull) {
  host::Reset();
  EXPECT_EQ(NEXTTOK(nullptr, nullptr, " "), nullptr);
  EXPECT_EQ(host::CurrentBalance(), host::Balance{});
}

TEST(HelpersTokens, NextTokLeavesDestinationAloneWithoutToken) {
  char block[8] = "keep";
  EXPECT_EQ(NEXTTOK("   ", block, " "), nullptr);
  EXPECT_STREQ(block, "keep");
}

struct TrimCase {
  const char* text;
  const char* set;
  const char* expected;
};

TEST(HelpersTokens, TrimCutsSetCharactersAtTheEndOnly) {
  host::Reset();
  const TrimCase cases[] = {
      {"name \t\n", "\n\t ", "name"},
      {" \t\n", "\n\t ", ""},
      {"  x  ", " ", "  x"},
      {"a b ", " ", "a b"},      // stops at the first character outside the set
      {"abc", "", "abc"},
      {"abc", nullptr, "abc"},
      {"", " ", ""},
      {"x\xff\xff", "\xff", "x"},
      {"file.c:;", ";:", "file.c"},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    TRIM(text.data(), c.set);
    EXPECT_STREQ(text.c_str(), c.expected) << "text \"" << c.text << "\"";
    // Everything after the new end is NUL: trimmed in place, never moved.
    for (size_t i = std::strlen(c.expected); i < text.size(); ++i) EXPECT_EQ(text[i], '\0');
  }
  EXPECT_EQ(host::CurrentBalance(), host::Balance{});
}

struct TabCase {
  std::string stops;
  int32_t column;
  int32_t expected;
};

TEST(HelpersTokens, NextTabFindsAndExtrapolatesStops) {
  host::Reset();
  const TabCase cases[] = {
      // Stops 9 and 17: the first stop beyond the column, then steps of 8.
      {"\x09\x11", 3, 9},
      {"\x09\x11", 9, 17},
      {"\x09\x11", 17, 25},
      {"\x09\x11", 20, 25},
      {"\x09\x11", 0, 9},
      {"\x09\x11", -5, 9},
      {"\x09\x11", 100, 105},
      // A single stop steps by its own value from 0.
      {"\x08", 3, 8},
      {"\x08", 8, 16},
      {"\x08", 17, 24},
      // 0x7f ends the list; what follows it is not a stop.
      {"\x09\x11\x7f\x20", 20, 25},
      {"\x09\x11\x7f\x20", 30, 33},
      // A single stop ended by 0x7f steps from 0x7f.
      {"\x09\x7f", 20, 37},
      // A list that begins with 0x7f steps by 0x7f from 0x7f.
      {"\x7f", 3, 254},
      {"\x7f", 300, 381},
      // Bytes 0x80..0xff are negative columns: 0xc8 (-56) is not beyond 3.
      {"\xc8\x09", 3, 9},
      {"\xc8\x09", -100, -56},
      {"\xc8\x09", 9, 74},  // step is the signed 8-bit difference, 65
      // Equal final stops: no interval, the tab moves one column on.
      {"\x09\x09", 3, 9},
      {"\x09\x09", 9, 10},
      {"\x05\x09\x09", 40, 41},
      // Far columns wrap in 32-bit arithmetic instead of overflowing.
      {"\x09\x11", INT32_MAX, INT32_MIN + 1},
      // Descending stops 0xff, 0xfe give the step -1; column - last is then
      // INT32_MIN, whose division by -1 must not trap.
      {"\xff\xfe", INT32_MAX - 1, INT32_MAX - 2},
  };
  for (const auto& c : cases) {
    std::string hex;
    for (unsigned char b : c.stops) hex += std::to_string(b) + " ";
    EXPECT_EQ(NEXTTAB(c.column, c.stops.c_str()), c.expected) << "stops " << hex << "column " << c.column;
  }
  EXPECT_EQ(NEXTTAB(3, ""), -1);
  EXPECT_EQ(NEXTTAB(3, nullptr), -1);
  EXPECT_EQ(host::CurrentBalance(), host::Balance{});
}

TEST(HelpersTokens, BufNextTabUsesTheCurrentBuffersStops) {
  host::Reset();
  EXPECT_EQ(BUFNEXTTAB(3), -1);  // no buffer, no list
  BufferHandle out = host::CreateBuffer("build.log", "a\tb\n", true);
  BufferHandle src = host::CreateBuffer("a.c", "x\n");
  host::SetBufferTabs(src, "\x05\x0a");
  SetCurrentBuffer(out);
  EXPECT_EQ(BUFNEXTTAB(1), 9);  // the host's default stops, every 8 columns
  EXPECT_EQ(BUFNEXTTAB(9), 17);
  SetCurrentBuffer(src);
  EXPECT_EQ(BUFNEXTTAB(1), 5);
  EXPECT_EQ(BUFNEXTTAB(12), 15);
  host::SetBufferTabs(src, "");
  EXPECT_EQ(BUFNEXTTAB(12), -1);
  EXPECT_EQ(host::CurrentBalance(), host::Balance{});
}

}  // namespace
