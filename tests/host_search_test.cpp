// Host search rules: the expression syntax, lazy and greedy repetitions,
// \c, line anchors and line feeds, case folding, both directions.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "host/host.h"
#include "tests/walk.h"

namespace {

// One row drives one SearchBuffer call: the text goes into a new buffer, the cursor is set, and
// the return value, the cursor afterwards and the match length are compared. Offsets count from 0,
// so in "a\nab" the second line starts at 2.
struct SearchCase {
  const char* name;
  const char* pattern;
  int32_t flags;
  const char* text;
  int32_t cursor;
  bool found;
  int32_t offset;  // cursor after the search
  // Counted from the final cursor, so after \c it covers only what follows the mark: "a\cb+" over
  // "abbbc" gives offset 1 and length 3. It is not compared in rows that expect no match.
  int32_t length;
};

// Rows that differ in one flag bit show its effect: 0x80 turns "ab+" over "abbbc" from length 2
// into 4, 0x01 lets "error" find "ERROR", and without 0x10 the dot in "a.c" is plain text. Rows
// with 0x02 search forward and may match at the cursor; those without it search backward and must
// match before it.
const SearchCase kSearchCases[] = {
    {"forward_matches_at_cursor", "^a", 0x12, "a\nab", 2, true, 2, 1},
    {"forward_skips_to_next_line", "^[^ \t]+:[0-9]+:[ \t]", 0x12, "x\nsrc/a.c:12: y", 0, true, 2, 12},
    {"mark_moves_cursor_into_match", "^(Error|Warning) \\c", 0x12, "Warning x", 0, true, 8, 0},
    {"mark_length_counts_from_mark", "a\\cb+", 0x92, "abbbc", 0, true, 1, 3},
    {"lazy_plus_takes_one", "ab+", 0x12, "abbbc", 0, true, 0, 2},
    {"greedy_plus_takes_all", "ab+", 0x92, "abbbc", 0, true, 0, 4},
    {"lazy_star_takes_none", "ab*", 0x12, "abbbc", 0, true, 0, 1},
    {"lazy_optional_takes_none", "ab?", 0x12, "abc", 0, true, 0, 1},
    {"greedy_optional_takes_it", "ab?", 0x92, "abc", 0, true, 0, 2},
    {"alternation_prefers_leftmost", "(a|ab)", 0x92, "abc", 0, true, 0, 1},
    {"dot_never_matches_line_feed", "a.b", 0x12, "a\nb", 0, false, 0, 0},
    {"negated_bracket_never_matches_line_feed", "a[^x]b", 0x12, "a\nb", 0, false, 0, 0},
    {"escaped_n_matches_line_feed", "a\\nb", 0x12, "a\nb", 0, true, 0, 3},
    {"real_line_feed_in_bracket", "a[\n]b", 0x12, "a\nb", 0, true, 0, 3},
    {"dollar_is_line_end", "b$", 0x12, "ab\nc", 0, true, 1, 1},
    {"caret_is_line_start", "^c", 0x12, "ab\nc", 0, true, 3, 1},
    {"escaped_tab_in_bracket", "x[\\t]y", 0x12, "x\ty", 0, true, 0, 3},
    {"backslash_makes_literal", "a\\.b", 0x12, "axb a.b", 0, true, 4, 3},
    {"braces_are_literal", "a{2}", 0x12, "aa a{2}", 0, true, 3, 4},
    {"literal_search_without_regex_flag", "**** ", 0x02, "x **** y", 0, true, 2, 5},
    {"literal_search_treats_dot_as_dot", "a.c", 0x02, "abc a.c", 0, true, 4, 3},
    {"case_ignored_ascii", "error", 0x13, "x ERROR", 0, true, 2, 5},
    {"case_significant_by_default", "error", 0x12, "x ERROR", 0, false, 0, 0},
    {"case_ignored_in_brackets", "[a-c]+x", 0x93, "BCAX", 0, true, 0, 4},
    {"high_bytes_do_not_fold", "\xe9", 0x13, "\xc9\xe9", 0, true, 1, 1},
    {"high_bytes_match_dot", "a.b", 0x12, "a\xffz a\xff" "b", 0, true, 4, 3},
    {"not_found_leaves_cursor", "zzz", 0x12, "abc\ndef", 5, false, 5, 0},
    {"backward_finds_nearest_before", "^a", 0x10, "a1\na2\na3", 6, true, 3, 1},
    {"backward_is_strictly_before", "^a", 0x10, "a1\na2\na3", 3, true, 0, 1},
    {"backward_same_line_before_cursor", "x", 0x10, "x x x", 4, true, 2, 1},
    {"backward_with_mark", "^SOURCE FILE: \\c", 0x10, "SOURCE FILE: A.A96\nmsg", 22, true, 13, 0},
    {"backward_case_ignored", "^source", 0x11, "SOURCE\nx", 8, true, 0, 6},
    {"backward_not_found", "^q", 0x10, "a\nb", 3, false, 3, 0},
    {"unclosed_group_is_closed", "(ab", 0x12, "xab", 0, true, 1, 2},
    {"stray_close_paren_is_literal", "a)", 0x12, "a)", 0, true, 0, 2},
    {"repetition_with_nothing_to_repeat_is_literal", "(+x)", 0x12, "a+x", 0, true, 1, 2},
};

// googletest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// SearchCase. Without it a failure would print the row's raw bytes.
void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

class SearchTable : public ::testing::TestWithParam<SearchCase> {};

TEST_P(SearchTable, SearchBuffer) {
  const SearchCase& t = GetParam();
  host::Reset();
  BufferHandle b = host::CreateBuffer("out", t.text);
  SetCurrentBuffer(b);
  SetOffset(t.cursor);
  // No row expects a negative length, so a search that reports a match without storing its length
  // fails the comparison below.
  int32_t length = -1;
  int16_t found = SearchBuffer(t.pattern, t.flags, &length);
  EXPECT_EQ(found != 0, t.found);
  // Checked for failed searches too: they must leave the cursor where it was, as with "zzz" from
  // 5.
  EXPECT_EQ(GetOffset(), t.offset);
  if (t.found) {
    EXPECT_EQ(length, t.length);
  }
}

TABLE_TESTS(Host, SearchTable, kSearchCases);

TEST(HostMatchString, PositionAndLength) {
  int32_t length = 0;
  // Positions count from 1: the matched phrase starts at index 2 and is 18 characters long, so the
  // mark stands at index 20, reported as 21.
  EXPECT_EQ(MatchString("in include file : \\c.*$", "x in include file : a.h", 0x93, &length), 21);
  EXPECT_EQ(length, 3);
  // An empty text can still match, at position 1, which keeps results of 0 or less free to mean no
  // match.
  EXPECT_EQ(MatchString("^($|error|warning)", "", 0x10, nullptr), 1);
  EXPECT_LE(MatchString("^($|error|warning)", "note", 0x10, nullptr), 0);
  EXPECT_EQ(MatchString("\"\\c[^ \t]+\"", "at \"a.c\" line", 0x12, &length), 5);
  EXPECT_EQ(length, 4);  // the name and its closing quote
}

TEST(HostMatchString, ProgramNameWildcard) {
  // A leading * stands for any text, even none, as ".exe" shows. The dot after it is literal, the
  // match must reach the end of the name, and only the two spellings listed are accepted, so
  // "a.Exe" fails.
  for (const char* yes : {"a.exe", "A.EXE", "dir/gcc.exe", "C:\\bin\\cc.EXE", ".exe"})
    EXPECT_GT(MatchString("*.(exe|EXE)", yes, 0x12, nullptr), 0) << yes;
  for (const char* no : {"a.exec", "aXexe", "a.Exe", "exe", "a.exe.c", "a.c", ""})
    EXPECT_LE(MatchString("*.(exe|EXE)", no, 0x12, nullptr), 0) << no;
}

TEST(HostReplace, LongestLeftmostAndLiteralReplacement) {
  struct Case {
    const char* pattern;
    const char* replacement;
    const char* text;
    bool all;
    // In the "x*" row the empty matches before a, before b and at the end each take a dash, giving
    // "-a-b-". The last row shows that \1 and $& in a replacement are copied as they stand.
    const char* expected;
  } cases[] = {
      {" +", "", "a   b  c", false, "ab  c"},
      {"\n?\\|", "", "|a\n|b\n", true, "ab\n"},
      {"\n", "", "a\nb\n", true, "ab"},
      {"\t", " ", "a\tb\t", true, "a b "},
      {"\\\\?\\n", "", "a\\\nb\nc", true, "abc"},
      {"x*", "-", "ab", true, "-a-b-"},
      {"b", "\\1$&", "abc", true, "a\\1$&c"},
  };
  host::Reset();
  for (const auto& c : cases) {
    char* out = c.all ? ReplaceAll(c.pattern, c.replacement, c.text, 0)
                      : ReplaceFirst(c.pattern, c.replacement, c.text, 0);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, c.expected) << c.pattern;
    // The caller owns the returned string; each must be freed before the balance is compared after
    // the loop.
    FreeString(out);
  }
  EXPECT_EQ(host::CurrentBalance(), host::Balance{});
}

// Nested repetitions against a long line: a backtracking engine takes
// exponential time here; ours must finish at once, in both directions.
TEST(HostSearch, PathologicalPatternRunsInLinearTime) {
  host::Reset();
  // The line holds no b, c or x, so none of the patterns below can match and each search has to
  // exhaust its candidates.
  std::string line(200000, 'a');
  BufferHandle b = host::CreateBuffer("out", line + "\n" + line);
  SetCurrentBuffer(b);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SearchBuffer("^(a+)+(b|c)+$", 0x92, nullptr), 0);
  EXPECT_EQ(SearchBuffer("(a*)*(a*)*x", 0x12, nullptr), 0);
  // A backward search looks only before the cursor, so it must start at the end to cover both
  // lines.
  GotoBufferEnd();
  EXPECT_EQ(SearchBuffer("^(a|aa)+b", 0x10, nullptr), 0);
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count(), 5);
}

TEST(HostSearch, ForwardFromLineEndReachesNextLineStart) {
  host::Reset();
  BufferHandle b = host::CreateBuffer("out", "a.c:1: x\na.c:2: y");
  SetCurrentBuffer(b);
  ASSERT_TRUE(SearchBuffer("^[^ \t]+:[0-9]+:[ \t]", 0x12, nullptr));
  // A forward search may match at the cursor, so without this step the next one would find the
  // first header again.
  GotoLineEnd();
  // At a line's end GetChar gives -1, even though a line feed follows in the text.
  EXPECT_EQ(GetChar(), -1);
  ASSERT_TRUE(SearchBuffer("^[^ \t]+:[0-9]+:[ \t]", 0x12, nullptr));
  EXPECT_EQ(GetLine(), 2);
  EXPECT_EQ(GetColumn(), 1);
}

}  // namespace

namespace {

// Searches reuse what the previous search of the same pattern over the same
// buffer found. Every answer must equal that of a search over a fresh copy
// of the buffer, whatever order the cursors come in.
TEST(HostSearch, RepeatedSearchesAnswerAsFreshOnes) {
  host::Reset();
  std::string text;
  // The fixed seed makes every run use the same text and cursors, so a failure can be repeated.
  uint32_t seed = 12345;
  // Unsigned arithmetic wraps, which the generator relies on; the comma operator makes the lambda
  // return the shifted value, 0 to 32767, not the seed.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
  const char alphabet[] = "ab:1 \n\nx";
  // sizeof counts the closing null, hence the minus 1. The line feed appears twice among the 8
  // characters, so about a quarter of the text is line feeds and lines stay short.
  for (int i = 0; i < 3000; ++i) text += alphabet[next() % (sizeof alphabet - 1)];
  BufferHandle memo = host::CreateBuffer("memo", text);
  const int32_t size = static_cast<int32_t>(host::BufferText(memo)->size());
  struct Query {
    const char* pattern;
    int32_t flags;
  } queries[] = {{"^a", 0x10}, {"^a", 0x12}, {"b\\c:1", 0x12}, {"b\\c:1", 0x10}, {"a[^\n]*x", 0x90},
                 {"x\nb", 0x10}, {"zz", 0x10}, {"zz", 0x12}, {"1 ", 0x02}, {"1 ", 0x00}};
  for (const auto& q : queries) {
    for (int order = 0; order < 3; ++order) {
      for (int i = 0; i < 300; ++i) {
        // Cursors climb from 0, then fall from the end, then jump about. With a size of 3000 the
        // first two orders move in steps of 10; the random one can also land on the end itself.
        int32_t cursor = order == 0 ? i * size / 300 : order == 1 ? size - i * size / 300 : next() % (size + 1);
        // The previous round left its fresh buffer current and then deleted it, so this one must
        // be selected again.
        SetCurrentBuffer(memo);
        SetOffset(cursor);
        int32_t len_a = -1;
        int16_t found_a = SearchBuffer(q.pattern, q.flags, &len_a);
        int32_t at_a = GetOffset();
        // Made anew for each query, so no earlier search of this buffer can influence the expected
        // answer.
        BufferHandle fresh = host::CreateBuffer("fresh", text);
        SetCurrentBuffer(fresh);
        SetOffset(cursor);
        int32_t len_b = -1;
        int16_t found_b = SearchBuffer(q.pattern, q.flags, &len_b);
        ASSERT_EQ(found_a, found_b) << q.pattern << " from " << cursor;
        ASSERT_EQ(at_a, GetOffset()) << q.pattern << " from " << cursor;
        if (found_a) {
          ASSERT_EQ(len_a, len_b) << q.pattern << " from " << cursor;
        }
        DeleteBuffer(fresh);
      }
    }
  }
}

// A header searched for from the top, or back from the end, once per
// message: over many messages the walk stays linear.
TEST(HostSearch, RepeatedHeaderSearchesStayCheap) {
  host::Reset();
  std::string log;
  for (int i = 0; i < 200000; ++i) log += "a.c:" + std::to_string(i) + ": message\n";
  BufferHandle b = host::CreateBuffer("out", log);
  SetCurrentBuffer(b);
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 20000; ++i) {
    GotoLineColumn(i * 10 + 1, 1);
    int32_t here = GetOffset();
    SetOffset(0);
    EXPECT_EQ(SearchBuffer("^NO HEADER", 0x12, nullptr), 0);
    GotoBufferEnd();
    EXPECT_EQ(SearchBuffer("^NO TRAILER", 0x10, nullptr), 0);
    // The two searches above moved the cursor, so it is put back. The start of this backward
    // search thus advances ten lines a round, and rescanning everything before it each time would
    // make the total work quadratic.
    SetOffset(here);
    EXPECT_EQ(SearchBuffer("^SOURCE FILE:", 0x10, nullptr), 0);
  }
  auto elapsed = std::chrono::steady_clock::now() - start;
  // The cast drops fractions of a second, so the check passes for anything under 10 full seconds.
  EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count(), 10);
}

}  // namespace
