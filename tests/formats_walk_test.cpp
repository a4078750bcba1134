// Walks with small formats written for each rule of the format language.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <optional>
#include <random>
#include <ostream>
#include <string>
#include <vector>

#include "formats/engine/format.h"

namespace {

// Runs small hand-written formats, and then the shipped ones, over logs and compares the messages
// a Walker gives with expected ones. The table cases go through WalkAll, which loads a format,
// walks a log to its end and copies each message into a Msg, the form in which results are
// compared and printed. Later tests build their logs by damage or at random and check rules that
// hold for any log, or walk one log in two spellings and expect the same messages. A catalog test
// covers formats that replace each other.
struct Msg {
  // Counts from 1 and names the log line on which the message starts, not a later line that added
  // to it.
  int output_line;
  std::string file;
  int line, column;
  std::string level, code, text;
  std::string raw = "";        // checked when not empty
  std::string directory = "";  // always checked
  // The raw text counts only when both sides have it, so a row can leave it out and still match a
  // walked message. A wrong raw text therefore goes unnoticed in rows that do not state one.
  bool operator==(const Msg& o) const {
    return output_line == o.output_line && file == o.file && line == o.line && column == o.column &&
           level == o.level && code == o.code && text == o.text && (raw.empty() || o.raw.empty() || raw == o.raw) &&
           directory == o.directory;
  }
};

// GoogleTest uses this to print the messages of a failed comparison. The directory is shown last,
// as it is empty in most rows.
std::ostream& operator<<(std::ostream& os, const Msg& m) {
  return os << "{" << m.output_line << ", \"" << m.file << "\", " << m.line << ", " << m.column << ", " << m.level
            << ", \"" << m.code << "\", \"" << m.text << "\", raw \"" << m.raw << "\", dir \"" << m.directory
            << "\"}";
}

// Rows add their rules after these three lines. Top-level keys such as column_base or
// default_level have to come first in a row, because after a [[message]] header they would belong
// to that table.
const std::string kHead = "name = \"T\"\ndescription = \"d\"\nsample = \"s\"\n";
// "file:line[:col]: level: text [code]"
const std::string kPlain =
    "[[message]]\npattern = '^(?P<file>[^\\s:]+):(?P<line>\\d+):(?:(?P<column>\\d+):)? "
    "(?:(?P<level>\\w+): )?(?P<text>.*?)(?: \\[(?P<code>[\\w-]+)\\])?$'\n";

// The log is given whole, and the expected messages are all that the walk may give, in log order;
// a line that must stay silent is tested by its absence from the list.
struct WalkCase {
  const char* name;
  std::string format;  // after kHead
  std::string log;
  std::vector<Msg> expected;
};

// Loads the format, which has to succeed, and collects the messages until Next returns false.
std::vector<Msg> WalkAll(const std::string& format, const std::string& log) {
  formats::LoadResult r = formats::LoadText(kHead + format, "t.toml");
  // An ASSERT cannot be used in a function that returns a value, so the failure is recorded here
  // and the next line leaves before format() is touched.
  EXPECT_TRUE(r.ok()) << r.error().ToString();
  if (!r.ok()) return {};
  formats::Walker w(r.format(), log);
  std::vector<Msg> out;
  formats::Message m;
  // The same Message is filled again on each turn, and its raw text is a view into the log, so
  // both are copied into a Msg that can outlive the walk and the log.
  while (w.Next(&m))
    out.push_back({m.output_line, m.file, m.line, m.column, formats::LevelName(m.level), m.code, m.text,
                   std::string(m.raw), m.directory});
  return out;
}

// Some numbers worked through: with column_base 0 the columns 0 and 7 come out as 1 and 8, while a
// missing column stays 0. A caret after twelve blanks gives column 13. With excerpt_tabs 8 a caret
// after sixteen blanks stands under the third character of "\t\techo $x", since two tabs fill
// those sixteen places, so the column is 3. Line numbers in the expected messages count each line
// of the log, blank and skipped ones included, so adding a line to a log shifts the ones after it.
const WalkCase kWalkCases[] = {
    {"one_line_messages",
     kPlain,
     "cc a.c\na.c:3:5: warning: unused x [-Wunused]\nb.c:7: error: no y\n",
     {{2, "a.c", 3, 5, "warning", "-Wunused", "unused x", "a.c:3:5: warning: unused x [-Wunused]"},
      {3, "b.c", 7, 0, "error", "", "no y"}}},
    {"last_line_without_newline_and_crlf", kPlain, "a.c:1: note: n1\r\nb.c:2: note: n2",
     {{1, "a.c", 1, 0, "note", "", "n1", "a.c:1: note: n1"}, {2, "b.c", 2, 0, "note", "", "n2", "b.c:2: note: n2"}}},
    {"empty_log", kPlain, "", {}},
    {"level_words",
     "default_level = \"note\"\n"
     "[[message]]\npattern = '^(?P<file>\\w+):(?P<line>\\d+): (?:(?P<level>fatal error|\\w+): )?(?P<text>.*)$'\n"
     "[levels]\nHint = \"note\"\n\"fatal error\" = \"error\"\n",
     "a:1: HINT: h\na:2: fatal error: f\na:3: Warning: w\na:4: remark: r\na:5: plain\na:6: ERROR: e\n",
     {{1, "a", 1, 0, "note", "", "h"},
      {2, "a", 2, 0, "error", "", "f"},
      {3, "a", 3, 0, "warning", "", "w"},
      {4, "a", 4, 0, "note", "", "r"},  // a word the table does not know: the default level
      {5, "a", 5, 0, "note", "", "plain"},
      {6, "a", 6, 0, "error", "", "e"}}},
    {"default_and_rule_level",
     "default_level = \"warning\"\n"
     "[[message]]\npattern = '^E (?P<text>.*)$'\nlevel = \"error\"\n"
     "[[message]]\npattern = '^(?P<level>\\w+)? ?! (?P<text>.*)$'\n",
     "E broken\n! plain\nnote ! with word\n",
     {{1, "", 0, 0, "error", "", "broken"},
      {2, "", 0, 0, "warning", "", "plain"},
      {3, "", 0, 0, "note", "", "with word"}}},
    {"first_message_rule_wins",
     "[[message]]\npattern = '^x(?P<text>.*)$'\nlevel = \"note\"\n[[message]]\npattern = '^(?P<text>.*)$'\n",
     "xa\nb\n",
     {{1, "", 0, 0, "note", "", "a"}, {2, "", 0, 0, "error", "", "b"}}},
    {"zero_based_columns", "column_base = 0\n" + kPlain, "a:1:0: x\na:2:7: y\na:3: z\n",
     {{1, "a", 1, 1, "error", "", "x"}, {2, "a", 2, 8, "error", "", "y"}, {3, "a", 3, 0, "error", "", "z"}}},
    {"end_line_and_column_and_big_numbers",
     "[[message]]\npattern = '^(?P<file>\\w+)\\((?P<line>\\d+),(?P<column>\\d+),(?P<end_line>\\d+),(?P<end_column>\\d+)\\)"
     " (?P<text>.*)$'\n",
     "f(2,3,4,5) ok\nf(99999999999,1,1,1) too big\n",
     {{1, "f", 2, 3, "error", "", "ok"}, {2, "f", 0, 1, "error", "", "too big"}}},
    {"bytes_that_are_not_utf8", kPlain, "caf\xe9.c:4: error: bad \xff byte\n",
     {{1, "caf\xe9.c", 4, 0, "error", "", "bad \xff byte"}}},
    {"never_lines",
     "never = ['^a:9:', 'generated']\n" + kPlain,
     "a:9: error: summary\nb:1: error: 2 warnings generated\nc:2: error: real\n",
     {{3, "c", 2, 0, "error", "", "real"}}},
    {"location_line_and_block",
     "[[message]]\npattern = '^(?P<level>error|warning): (?P<text>.*)$'\n"
     "[[message.then]]\npattern = '^ --> (?P<file>[^:]+):(?P<line>\\d+):(?P<column>\\d+)$'\n"
     "[[message.then]]\npattern = '^\\s+\\||^ = '\n",
     "error: first\n --> a.rs:2:3\n  |\n = note: inside\n --> b.rs:9:9\nwarning: second\n --> c.rs:4:1\n\nerror: third\n",
     {{1, "a.rs", 2, 3, "error", "", "first", "error: first\n --> a.rs:2:3\n  |\n = note: inside\n --> b.rs:9:9"},
      {6, "c.rs", 4, 1, "warning", "", "second", "warning: second\n --> c.rs:4:1"},
      {9, "", 0, 0, "error", "", "third", "error: third"}}},
    {"innermost_frame_and_last_line",
     "[[message]]\npattern = '^Traceback:$'\n"
     "[[message.then]]\npattern = '^  at (?P<file>\\S+) (?P<line>\\d+)$'\nreplace = true\n"
     "[[message.then]]\npattern = '^    '\n"
     "[[message.then]]\npattern = '^(?P<code>\\w+): (?P<text>.*)$'\nends = true\n",
     "Traceback:\n  at a.py 1\n    f()\n  at b.py 7\nValueError: bad\nError: not part\n",
     {{1, "b.py", 7, 0, "error", "ValueError", "bad"}}},
    {"appended_text_and_blank_lines_inside",
     "[[message]]\npattern = '^Problem at (?P<file>\\S+):(?P<line>\\d+):$'\n"
     "[[message.then]]\npattern = '^\\s*$'\n"
     "[[message.then]]\npattern = '^\\s+(?P<text>\\S.*)$'\nappend = true\n",
     "Problem at x.txt:3:\n  first part\n\n    second part\n\n\nafter\n",
     {{1, "x.txt", 3, 0, "error", "", "first part second part", "Problem at x.txt:3:\n  first part\n\n    second part"}}},
    // A line's level word wins; a rule's level stands in where no line
    // gives one, before the message's own level.
    {"level_from_a_then_rule",
     "[[message]]\npattern = '^At (?P<file>\\S+) (?P<line>\\d+):$'\nlevel = \"warning\"\n"
     "[[message.then]]\npattern = '^(?P<level>error|warning): (?P<text>.*)$'\n"
     "[[message.then]]\npattern = '^  (?P<text>\\S.*)$'\nlevel = \"note\"\n"
     "[[message.then]]\npattern = '^    (?P<text>\\S.*)$'\nlevel = \"error\"\n",
     "At a.ml 1:\nerror: bad\n  more\nAt a.ml 2:\n  see here\n    and here\nAt a.ml 3:\nAt a.ml 4:\n    deep\n  shallow\n",
     {{1, "a.ml", 1, 0, "error", "", "bad"},
      {4, "a.ml", 2, 0, "note", "", "see here"},
      {7, "a.ml", 3, 0, "warning", "", ""},
      {8, "a.ml", 4, 0, "error", "", "deep"}}},
    {"caret_gives_the_column",
     "[[message]]\npattern = '^(?P<file>\\S+):(?P<line>\\d+): (?P<text>.*)$'\n"
     "[[message.then]]\npattern = '^\\s*(?P<caret>\\^)\\s*$'\n"
     "[[message.then]]\npattern = '.*'\nwithin = 1\n",
     "T.java:5: bad\n    int x = y;\n            ^\nT.java:6: no caret\nT.java:7: next\n",
     // a rule that reaches one line takes whatever line is there: "T.java:7"
     // is read as the source line of "T.java:6"
     {{1, "T.java", 5, 13, "error", "", "bad"}, {4, "T.java", 6, 0, "error", "", "no caret"}}},
    {"source_line_that_is_a_message_is_not_taken",
     "[[message]]\npattern = '^(?P<file>\\S+):(?P<line>\\d+): (?P<text>.*)$'\n"
     "[[message.then]]\npattern = '.*'\nwithin = 1\nnot_message = true\n",
     "a.rb:1: x\n  source\nb.rb:2: y\nc.rb:3: z\n",
     {{1, "a.rb", 1, 0, "error", "", "x", "a.rb:1: x\n  source"}, {3, "b.rb", 2, 0, "error", "", "y", "b.rb:2: y"},
      {4, "c.rb", 3, 0, "error", "", "z"}}},
    // A line that opens a message of its own only when certain lines
    // follow it: taken by the message above otherwise.
    {"not_before_leaves_a_line_that_opens_its_own_message",
     "[[message]]\npattern = '^error: (?P<text>.*)$'\n"
     "[[message.then]]\npattern = '^  \\|'\n"
     "[[message.then]]\npattern = '^help: '\nnot_before = ['^ --> ', '^  \\|', '^\\d+ \\|']\n"
     "[[message]]\npattern = '^help: (?P<text>.*)$'\nlevel = \"note\"\n"
     "[[message.then]]\npattern = '^ --> (?P<file>[^:]+):(?P<line>\\d+):(?P<column>\\d+)$'\n"
     "[[message.then]]\npattern = '^  \\||^\\d+ [|+]'\n",
     "error: one\n  |\nhelp: a hint\nerror: two\nhelp: here\n --> a.rs:4:1\n  |\n4 | fn f()\n"
     "error: three\nhelp: a change\n --> a.rs:1:1\n  |\n1 + use x;\nerror: four\nhelp: at the end\n --> a.rs:2:2",
     {{1, "", 0, 0, "error", "", "one", "error: one\n  |\nhelp: a hint"},
      {4, "", 0, 0, "error", "", "two", "error: two"},
      {5, "a.rs", 4, 1, "note", "", "here"},
      {9, "", 0, 0, "error", "", "three"},
      {14, "", 0, 0, "error", "", "four"}}},
    {"code_at_the_end_of_the_text",
     "[[message]]\npattern = '^(?P<file>\\w+):(?P<line>\\d+): (?:\\[(?P<code>\\w+)\\] )?(?P<text>.*)$'\n"
     "code_at_end = ' \\[(?P<code>-W[^\\]]+)\\]'\n",
     "a:1: unused x [-Wunused]\na:2: [E1] given first [-Wother]\na:3: no [-Wcode] here\na:4: [-Wonly]\n",
     {{1, "a", 1, 0, "error", "-Wunused", "unused x"},
      {2, "a", 2, 0, "error", "E1", "given first"},
      {3, "a", 3, 0, "error", "", "no [-Wcode] here"},
      {4, "a", 4, 0, "error", "", "[-Wonly]"}}},
    {"header_gives_file_and_line",
     "[[header]]\npattern = '^In (?P<file>\\S+) line (?P<line>\\d+):$'\nuntil = '^--$'\n"
     "[[message]]\npattern = '^\\s*(?P<caret>\\^)-* (?P<text>.*)$'\n"
     "[[message]]\npattern = '^(?P<file>\\S+)!(?P<text>.*)$'\n",
     "In a.sh line 3:\necho $x\n     ^-- quote it\nown.sh!keeps its file\n--\n^-- after the scope\n",
     {{3, "a.sh", 3, 6, "error", "", "quote it"},
      {4, "own.sh", 0, 0, "error", "", "keeps its file"},
      {6, "", 0, 1, "error", "", "after the scope"}}},
    {"carets_count_the_excerpt_under_the_header",
     "[[header]]\npattern = '^In (?P<file>\\S+) line (?P<line>\\d+):$'\nexcerpt_tabs = 8\nuntil = '^--$'\n"
     "[[message]]\npattern = '^\\s*(?P<caret>\\^)-* (?P<text>.*)$'\n",
     // tabs to stops of 8, a tab after text, a two-byte character, a caret
     // past the end; after the scope a caret counts its own line again
     "In a.sh line 3:\n\t\techo $x\n                ^-- at echo\n                     ^-- at $x\n"
     "In b.sh line 4:\nab\tc \xc3\xa9 d\n        ^-- at c\n            ^-- at d\n                ^-- past\n"
     "--\n    ^-- after the scope\n",
     {{3, "a.sh", 3, 3, "error", "", "at echo"},
      {4, "a.sh", 3, 8, "error", "", "at $x"},
      {7, "b.sh", 4, 4, "error", "", "at c"},
      {8, "b.sh", 4, 8, "error", "", "at d"},
      {9, "b.sh", 4, 12, "error", "", "past"},
      {11, "", 0, 5, "error", "", "after the scope"}}},
    {"code_with_a_prefix_from_a_later_line",
     "[[message]]\npattern = '^(?P<level>warning)(?:\\[(?P<code>\\w+)\\])?: (?P<text>.*)$'\n"
     "[[message.then]]\npattern = '^  = see .*#(?P<code>[a-z_]+)$'\ncode_prefix = \"lint::\"\n"
     "[[message.then]]\npattern = '^  '\n",
     // the prefix goes before the code its line gives; a code the message
     // line gave already stays
     "warning: a\n  = see https://x/#too_long\nwarning[W1]: b\n  = see https://x/#other\nwarning: c\n  detail\n",
     {{1, "", 0, 0, "warning", "lint::too_long", "a"},
      {3, "", 0, 0, "warning", "W1", "b"},
      {5, "", 0, 0, "warning", "", "c"}}},
    {"child_notes_give_their_message_its_code",
     "[[message]]\npattern = '^(?P<level>warning): (?P<text>.*)$'\n"
     "[[message.then]]\npattern = '^  = see .*#(?P<code>[a-z_]+)$'\ncode_prefix = \"lint::\"\n"
     "[[message.then]]\npattern = '^  '\n"
     "[[message]]\npattern = '^(?P<level>note): (?P<text>.*)$'\nchild = true\n"
     "[[message.then]]\npattern = '^  = see .*#(?P<code>[a-z_]+)$'\ncode_prefix = \"lint::\"\nparent_code = true\n"
     "[[message.then]]\npattern = '^  '\n",
     // a note with no message above keeps no code; a message that has its
     // code already keeps it; the message comes before its notes
     "note: stray\n  = see https://x/#zzz\nwarning: a\n  detail\nnote: here\n  = see https://x/#first\n"
     "warning: b\n  = see https://x/#second\nnote: there\n  = see https://x/#other\n",
     {{1, "", 0, 0, "note", "", "stray"},
      {3, "", 0, 0, "warning", "lint::first", "a"},
      {5, "", 0, 0, "note", "", "here"},
      {7, "", 0, 0, "warning", "lint::second", "b"},
      {9, "", 0, 0, "note", "", "there"}}},
    {"header_replaced_by_the_next",
     "[[header]]\npattern = '^(?P<file>\\S+\\.js)$'\n"
     "[[message]]\npattern = '^  (?P<line>\\d+):(?P<column>\\d+) (?P<text>.*)$'\n",
     "a.js\n  1:2 x\nb.js\n  3:4 y\n",
     {{2, "a.js", 1, 2, "error", "", "x"}, {4, "b.js", 3, 4, "error", "", "y"}}},
    {"directories",
     "[[directory]]\npattern = '^make: Entering directory .(?P<dir>.*).$'\naction = \"enter\"\n"
     "[[directory]]\npattern = '^make: Leaving directory '\naction = \"leave\"\n" +
         kPlain,
     "a.c:1: x\nmake: Entering directory 'lib'\nb.c:2: y\nmake: Entering directory 'lib/sub'\nc.c:3: z\n"
     "make: Leaving directory 'lib/sub'\nd.c:4: w\nmake: Leaving directory 'lib'\nmake: Leaving directory 'x'\ne.c:5: v\n",
     {{1, "a.c", 1, 0, "error", "", "x"},
      {3, "b.c", 2, 0, "error", "", "y", "", "lib"},
      {5, "c.c", 3, 0, "error", "", "z", "", "lib/sub"},
      {7, "d.c", 4, 0, "error", "", "w", "", "lib"},
      {10, "e.c", 5, 0, "error", "", "v"}}},
    {"skipped_summary",
     "[[skip]]\nfrom = '^Build FAILED\\.$'\nuntil = '^Time Elapsed'\n[[skip]]\nfrom = '^Summary:$'\n" + kPlain,
     "a.c:1: x\nBuild FAILED.\na.c:1: x\nTime Elapsed 1s\nb.c:2: y\nSummary:\nb.c:2: y\nc.c:3: z\n",
     {{1, "a.c", 1, 0, "error", "", "x"}, {5, "b.c", 2, 0, "error", "", "y"}}},
    {"line_that_ends_a_message_is_read_again",
     "[[message]]\npattern = '^(?P<file>\\w+\\.c):(?P<line>\\d+): (?P<text>.*)$'\n"
     "[[message.then]]\npattern = '^ '\n",
     "a.c:1: x\n detail\nb.c:2: y\nc.c:3: z\n",
     {{1, "a.c", 1, 0, "error", "", "x", "a.c:1: x\n detail"}, {3, "b.c", 2, 0, "error", "", "y"},
      {4, "c.c", 3, 0, "error", "", "z"}}},
};

// Holds no state; it carries a row of kWalkCases to the test body.
class FormatWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(FormatWalk, Messages) {
  const WalkCase& c = GetParam();
  // Compares the lists as a whole, so a missing, extra or misplaced message fails as surely as a
  // wrong field.
  EXPECT_EQ(WalkAll(c.format, c.log), c.expected);
}

// Names each test after its row, as in Walk/FormatWalk.Messages/empty_log, so row names have to be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Walk, FormatWalk, ::testing::ValuesIn(kWalkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A message that takes every following line keeps a walk of one pass: the
// log's lines are read once each, whatever the rules.
TEST(FormatWalkSize, LongMessageAndManyMessages) {
  std::string log = "start:\n";
  for (int i = 0; i < 200000; ++i) log += "  more text of the message\n";
  log += "a.c:1: after\n";
  auto got = WalkAll(
      "[[message]]\npattern = '^start:$'\n[[message.then]]\npattern = '^ '\n" + kPlain, log);
  ASSERT_EQ(got.size(), 2u);
  // The raw text runs from the first byte of the log to the last line of the message, without the
  // line end that follows it. That line end and the closing message are what the subtraction takes
  // off.
  EXPECT_EQ(got[0].raw.size(), log.size() - std::string("\na.c:1: after\n").size());
  EXPECT_EQ(got[1].output_line, 200002);
}

// Walkers of one format are independent of each other.
TEST(FormatWalkSize, TwoWalkersOfOneFormat) {
  formats::LoadResult r = formats::LoadText(kHead + kPlain, "t.toml");
  ASSERT_TRUE(r.ok());
  // Named strings and not temporaries: messages hold views into the log, so it has to stay alive
  // while its walker is in use.
  std::string one = "a:1: x\na:2: y\n", two = "b:5: z\n";
  formats::Walker w1(r.format(), one), w2(r.format(), two);
  formats::Message m;
  // The calls alternate between the walkers. If the position were kept in the shared format, the
  // second walker would start in the wrong place or move the first one on.
  ASSERT_TRUE(w1.Next(&m));
  EXPECT_EQ(m.file, "a");
  ASSERT_TRUE(w2.Next(&m));
  EXPECT_EQ(m.file, "b");
  EXPECT_FALSE(w2.Next(&m));
  // The other walker has reached its end by now, which must not end this one. It goes on at its
  // second line.
  ASSERT_TRUE(w1.Next(&m));
  EXPECT_EQ(m.line, 2);
  EXPECT_FALSE(w1.Next(&m));
  // After the end, a further call stays false and does not start over.
  EXPECT_FALSE(w1.Next(&m));
}

TEST(FormatCatalog, UserFormatReplacesShippedOneWithANote) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("dv-formats-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The lower-case name is deliberate: the shipped format is called "Rustc", and the two have to
  // count as the same format all the same.
  std::ofstream(dir / "rustc.toml") << "name = \"rustc\"\ndescription = \"mine\"\nsample = \"s\"\n" << kPlain;
  std::ofstream(dir / "broken.toml") << "name = \n";
  // Read as a format, this would add a second error below; the single one expected shows that
  // files without the .toml ending are passed over.
  std::ofstream(dir / "notes.txt") << "not a format\n";

  formats::Catalog catalog;
  std::vector<std::string> notes;
  // The shipped formats go in first, because a directory added later replaces formats of the same
  // name from an earlier one.
  EXPECT_TRUE(catalog.AddDirectory(std::string(DOVIRIVA_SOURCE_DIR) + "/formats/tools", &notes).empty());
  size_t shipped = catalog.formats().size();
  ASSERT_NE(catalog.Find("cargo"), nullptr);
  // "cargo" is an alias here, which matters further down: it disappears together with the format
  // that brought it.
  EXPECT_EQ(catalog.Find("cargo")->name(), "Rustc");

  // One broken file is reported, yet the good one beside it still has to be taken.
  auto errors = catalog.AddDirectory(dir.string(), &notes);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].file, (dir / "broken.toml").string());
  EXPECT_EQ(errors[0].line, 1);
  // The number stays the same, so the user's format took the place of the shipped one instead of
  // standing beside it.
  EXPECT_EQ(catalog.formats().size(), shipped);
  // Both calls were given the same list, so a single note also means that the shipped formats
  // replaced none of each other.
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("replaces"), std::string::npos) << notes[0];
  ASSERT_NE(catalog.Find("RUSTC"), nullptr);
  EXPECT_EQ(catalog.Find("RUSTC")->description(), "mine");
  EXPECT_EQ(catalog.Find("cargo"), nullptr);  // the user's format has no such alias
  EXPECT_EQ(catalog.Find("nosuch"), nullptr);
  fs::remove_all(dir);

  // The whole directory was just removed, so this path cannot exist; a missing directory has to be
  // reported and not taken for an empty one.
  EXPECT_FALSE(catalog.AddDirectory((dir / "gone").string(), &notes).empty());
}

}  // namespace

namespace {

// Every shipped format over damaged copies of every fixture log (lines cut,
// joined, repeated, bytes changed): the walk ends, messages come in log
// order, each one's raw text lies in the log and starts at its line.
TEST(FormatWalkSize, DamagedLogsWithEveryShippedFormat) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(DOVIRIVA_SOURCE_DIR) / "formats";
  std::vector<std::string> logs;
  for (const auto& dir : fs::directory_iterator(root / "fixtures"))
    for (const auto& f : fs::directory_iterator(dir.path()))
      if (f.path().extension() == ".log") {
        // Binary, so that carriage returns and bytes outside ASCII arrive as they are in the file.
        std::ifstream in(f.path(), std::ios::binary);
        logs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
  // The index below is a remainder by logs.size(), which must not be zero.
  ASSERT_FALSE(logs.empty());
  std::mt19937 rng(99);
  std::vector<std::string> damaged;
  for (int i = 0; i < 40; ++i) {
    std::string a = logs[rng() % logs.size()], b = logs[rng() % logs.size()];
    // Joins the beginning of one log to the end of another, cut at any byte and so often in the
    // middle of a line. The + 1 lets a cut fall at the very end, and keeps the remainder defined
    // for an empty log.
    std::string s = a.substr(0, rng() % (a.size() + 1)) + b.substr(rng() % (b.size() + 1));
    // The literal has twelve characters, and index 12 is its closing NUL, so a remainder by 13
    // puts NUL bytes into the logs too.
    for (int k = 0; k < 6 && !s.empty(); ++k) s[rng() % s.size()] = "\n\r \t:^|[]x9\xff"[rng() % 13];
    // Doubled, so each message appears twice, and where the text does not end in a line feed its
    // last line runs into its first.
    damaged.push_back(s + s);
  }
  // Nothing but empty lines, and after it nothing but CRLF line ends: logs in which rules that
  // match blank lines could go on for long.
  damaged.push_back(std::string(3000, '\n'));
  damaged.push_back("\r\n\r\n");

  for (const auto& f : fs::directory_iterator(root / "tools")) {
    formats::LoadResult r = formats::Load(f.path().string());
    ASSERT_TRUE(r.ok()) << r.error().ToString();
    for (const std::string& log : damaged) {
      formats::Walker w(r.format(), log);
      formats::Message m;
      int32_t last = 0;
      size_t count = 0;
      while (w.Next(&m)) {
        // A log of n bytes has at most n + 1 lines, so more messages than that mean the walk is
        // not moving on. Being an ASSERT, it ends an endless walk instead of letting it hang.
        ASSERT_LT(++count, log.size() + 2) << f.path();
        EXPECT_GT(m.output_line, last) << f.path();
        last = m.output_line;
        // These two are ASSERTs because the distance and the count below make sense only for a
        // pointer into this log.
        ASSERT_GE(m.raw.data(), log.data());
        ASSERT_LE(m.raw.data() + m.raw.size(), log.data() + log.size());
        size_t at = static_cast<size_t>(m.raw.data() - log.data());
        EXPECT_EQ(std::count(log.data(), log.data() + at, '\n') + 1, m.output_line) << f.path();
        EXPECT_GE(m.line, 0);
        EXPECT_GE(m.column, 0);
      }
    }
  }
}

}  // namespace

namespace {

// A log with CRLF line ends is read line by line, one with LF ends through
// the finder that skips to the next candidate line: both give the same
// messages, for every shipped format over every fixture log.
TEST(FormatWalkSize, FinderAndLineByLineAgree) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(DOVIRIVA_SOURCE_DIR) / "formats";
  std::vector<std::string> logs;
  for (const auto& dir : fs::directory_iterator(root / "fixtures"))
    for (const auto& f : fs::directory_iterator(dir.path()))
      if (f.path().extension() == ".log") {
        std::ifstream in(f.path(), std::ios::binary);
        std::string text(std::istreambuf_iterator<char>(in), {});
        // Carriage returns are taken out first, so the LF text is purely LF and the CRLF text made
        // from it below differs in its line ends alone.
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        logs.push_back(text);
      }
  // Leaves the raw text empty, since a message of several lines holds "\r\n" in one walk and "\n"
  // in the other; Msg's comparison then passes over it.
  auto walk = [](const formats::Format& f, const std::string& log) {
    std::vector<Msg> out;
    formats::Walker w(f, log);
    formats::Message m;
    while (w.Next(&m))
      out.push_back({m.output_line, m.file, m.line, m.column, formats::LevelName(m.level), m.code, m.text, "",
                     m.directory});
    return out;
  };
  size_t messages = 0;
  for (const auto& f : fs::directory_iterator(root / "tools")) {
    formats::LoadResult r = formats::Load(f.path().string());
    ASSERT_TRUE(r.ok()) << r.error().ToString();
    for (const std::string& log : logs) {
      std::string crlf;
      // Turns each line feed into "\r\n" and leaves the rest alone, so line numbers and columns
      // stay equal in both texts.
      for (char c : log) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
      auto fast = walk(r.format(), log);
      EXPECT_EQ(fast, walk(r.format(), crlf)) << f.path();
      messages += fast.size();
    }
  }
  // Two empty lists are equal too, so the total has to show that messages were compared at all. It
  // is a total, as a single format may well find nothing in the logs of other tools.
  EXPECT_GT(messages, 0u);
}

}  // namespace

namespace {

// The same over random patterns (anchors, classes, repeats, flags) and
// random logs: the finder never skips a line that the match of that one
// line takes.
TEST(FormatWalkSize, FinderAndLineByLineAgreeOnRandomPatterns) {
  // Fragments that are strung together into patterns. Among them are anchors in odd places, pieces
  // that can match nothing, and (?s:.), which can match a line end and so might run on into the
  // next line when a whole log is searched.
  const char* const pieces[] = {"^", "$", "a", "b", ":", " ", "\\d+", "\\w*", "[^:]+", ".*", ".", "(?i)B", "\\b",
                                "(?:a|b:)", "x?", "\\s", "\\S+", "(?s:.)", "(?m:^)", "[ab]{2}",
                                // refused at load: should they ever load, the walks must still agree
                                "\\A", "\\z", "(?-m)"};
  // Few characters, nearly all of them ones that the pieces name, so that random lines match often
  // enough to be of use.
  const char alphabet[] = "ab: 1B\tx";
  std::mt19937 rng(29);
  // Gives a number from 0 to n - 1, so n must not be 0.
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  size_t formats_walked = 0, messages = 0;
  for (int round = 0; round < 400; ++round) {
    std::string pattern;
    // One to five pieces, with repeats allowed.
    for (size_t i = 0, n = 1 + pick(5); i < n; ++i) pattern += pieces[pick(std::size(pieces))];
    // The text group at the end belongs to every pattern, so each match gives a text to compare.
    // Triple single quotes pass the backslashes on unchanged, and no piece contains a quote.
    const std::string text = kHead + "[[message]]\npattern = '''" + pattern + "(?P<text>.*)'''\n";
    formats::LoadResult r = formats::LoadText(text, "random.toml");
    // Some strings of pieces are refused, such as those with \A; they are skipped, and the count
    // at the end makes sure enough are left.
    if (!r.ok()) continue;
    ++formats_walked;
    for (int l = 0; l < 3; ++l) {
      std::string log, crlf;
      // One to eight lines of zero to eleven characters each, so empty lines occur. Both texts get
      // the same lines and differ only in how the lines end.
      for (size_t line = 0, lines = 1 + pick(8); line < lines; ++line) {
        std::string one;
        // sizeof counts the closing NUL of the literal, and the - 1 keeps it out of the lines.
        for (size_t i = 0, n = pick(12); i < n; ++i) one += alphabet[pick(sizeof alphabet - 1)];
        log += one + "\n";
        crlf += one + "\r\n";
      }
      // Level, raw text and directory are left empty on both sides, so the comparison rests on the
      // place, the code and the text of each message.
      auto walk = [&](const std::string& s) {
        std::vector<Msg> out;
        formats::Walker w(r.format(), s);
        formats::Message m;
        while (w.Next(&m)) out.push_back({m.output_line, m.file, m.line, m.column, "", m.code, m.text, "", ""});
        return out;
      };
      std::vector<Msg> fast = walk(log);
      // PrintToString writes tabs and line feeds as escapes, so a failing log can be copied from
      // the output into a test case.
      EXPECT_EQ(fast, walk(crlf)) << pattern << " over " << testing::PrintToString(log);
      messages += fast.size();
    }
  }
  // More than half of the 400 patterns have to load, and the walks have to find messages.
  // Otherwise a loader that refuses too much, or patterns that match nothing, would leave the test
  // passing without comparing anything.
  EXPECT_GT(formats_walked, 200u);
  EXPECT_GT(messages, 100u);
}

}  // namespace
