// The common parser steps: the token cutter, the keyword tests and the
// call that owns a parser's host strings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "parsers/steps.h"
#include "tests/walk.h"

namespace {

using testing_walk::PrepareHost;

// --- the call ------------------------------------------------------------------

// A call keeps every string it is given valid until it ends or releases it,
// however many it holds: none is freed behind the back of a caller that
// still uses it.
TEST(StepsCall, KeepsEveryStringItHolds) {
  PrepareHost("");
  {
    steps::Call c;
    std::vector<char*> held;
    for (int i = 0; i < 100; ++i) held.push_back(c.Keep(DupString(std::to_string(i).c_str())));
    EXPECT_EQ(c.Keep(nullptr), nullptr);
    EXPECT_EQ(host::CurrentBalance().strings, 100);
    for (int i = 0; i < 100; ++i) EXPECT_STREQ(held[i], std::to_string(i).c_str());

    char* released = held[3];
    c.Release(released);
    EXPECT_EQ(released, nullptr);
    EXPECT_EQ(host::CurrentBalance().strings, 99);
    EXPECT_STREQ(held[0], "0");
    EXPECT_STREQ(held[99], "99");
  }
  EXPECT_EQ(host::CurrentBalance(), host::Balance{});
}

// --- the token cutter ----------------------------------------------------------

// Both blocks cut the same tokens; they differ only for tokens longer than
// the work block (below).
constexpr steps::TokenBlock kBothBlocks[] = {steps::kWorkBlock, steps::kWholeTokens};

TEST(StepsTokens, TokensOneByOneThenNothing) {
  PrepareHost("");
  for (steps::TokenBlock kind : kBothBlocks) {
    SCOPED_TRACE(kind);
    {
      steps::Call c;
      steps::Tokens cut(c, "  ab,cd ", kind);
      ASSERT_TRUE(cut.ready());
      EXPECT_STREQ(cut.Next(" ,"), "ab");
      EXPECT_STREQ(cut.rest, "cd ");
      EXPECT_STREQ(cut.Next(" ,"), "cd");
      EXPECT_STREQ(cut.rest, "");
      EXPECT_EQ(cut.Next(" ,"), nullptr);
      EXPECT_EQ(cut.rest, nullptr);
      // The failed cut left the block as the last cut wrote it.
      EXPECT_STREQ(cut.block, "cd");
      EXPECT_EQ(cut.Next(" ,"), nullptr);
      EXPECT_FALSE(cut.Skip(" ,"));
    }
    EXPECT_EQ(host::CurrentBalance(), host::Balance{});
  }
}

TEST(StepsTokens, SkipStepsOverWithoutCopying) {
  PrepareHost("");
  for (steps::TokenBlock kind : kBothBlocks) {
    SCOPED_TRACE(kind);
    steps::Call c;
    steps::Tokens cut(c, "one two-three", kind);
    EXPECT_STREQ(cut.Next(" "), "one");
    EXPECT_TRUE(cut.Skip(" -"));
    EXPECT_STREQ(cut.block, "one");
    EXPECT_STREQ(cut.rest, "three");
    EXPECT_TRUE(cut.Skip(" -"));
    EXPECT_STREQ(cut.rest, "");
    EXPECT_FALSE(cut.Skip(" -"));
    EXPECT_EQ(cut.rest, nullptr);
  }
}

TEST(StepsTokens, NullDelimitersTakeTheWholeRest) {
  PrepareHost("");
  for (steps::TokenBlock kind : kBothBlocks) {
    SCOPED_TRACE(kind);
    steps::Call c;
    steps::Tokens cut(c, "  a b", kind);
    EXPECT_STREQ(cut.Next(nullptr), "  a b");
    EXPECT_STREQ(cut.rest, "");
  }
}

TEST(StepsTokens, NullTextHasNoTokens) {
  PrepareHost("");
  for (steps::TokenBlock kind : kBothBlocks) {
    SCOPED_TRACE(kind);
    steps::Call c;
    steps::Tokens cut(c, nullptr, kind);
    EXPECT_EQ(cut.Next(" "), nullptr);
    EXPECT_FALSE(cut.Skip(" "));
    EXPECT_FALSE(cut.RestStartsWith(""));
    EXPECT_FALSE(cut.RestStartsWithDigit());
  }
}

// The work block holds 1023 characters and the NUL: a longer token is cut
// to its first 1023 characters, and the rest still moves past all of it.
// A block as long as the text takes every token whole.
TEST(StepsTokens, LongTokensAreCutToTheWorkBlockOnly) {
  PrepareHost("");
  for (steps::TokenBlock kind : kBothBlocks) {
    for (size_t length : {1022u, 1023u, 1024u, 5000u}) {
      SCOPED_TRACE(testing::Message() << kind << " " << length);
      std::string token(length, 'a');
      token.back() = 'z';
      std::string text = token + " next";
      steps::Call c;
      steps::Tokens cut(c, text.c_str(), kind);
      char* got = cut.Next(" ");
      ASSERT_NE(got, nullptr);
      size_t kept = kind == steps::kWorkBlock ? std::min<size_t>(length, 1023) : length;
      EXPECT_EQ(std::string(got), token.substr(0, kept));
      EXPECT_STREQ(cut.rest, "next");
      EXPECT_STREQ(cut.Next(" "), "next");
    }
  }
}

// A work-block cutter after a whole-token cutter of a short text in the same
// call: the short block is not taken for the work block (a long token would
// be written past its end).
TEST(StepsTokens, WorkBlockAfterAShortWholeTokenBlock) {
  PrepareHost("");
  {
    steps::Call c;
    steps::Tokens whole(c, "ab", steps::kWholeTokens);
    EXPECT_STREQ(whole.Next(" "), "ab");
    std::string text(3000, 'x');
    steps::Tokens work(c, text.c_str());
    char* got = work.Next(" ");
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::string(got), text.substr(0, 1023));
  }
  EXPECT_EQ(host::CurrentBalance(), host::Balance{});
}

// The field cuts report what they cut, and nothing (false) once the text is
// out of tokens; a field reported earlier stays.
TEST(StepsTokens, FieldsAreReportedFromTheirTokens) {
  PrepareHost("");
  ERRORCOLUMN(9);
  steps::Call c;
  steps::Tokens cut(c, "a.c(12): x");
  EXPECT_TRUE(cut.NextFile("()"));
  EXPECT_TRUE(cut.NextLine("(): "));
  EXPECT_STREQ(cut.rest, "x");
  EXPECT_TRUE(cut.NextColumn(" "));  // "x" reads as 0
  EXPECT_FALSE(cut.NextLine(" "));
  EXPECT_FALSE(cut.NextFile(" "));
  const host::Record& r = host::CurrentRecord();
  EXPECT_TRUE(r.has_file);
  EXPECT_EQ(r.file, "a.c");
  EXPECT_EQ(r.line, 12);
  EXPECT_EQ(r.column, 0);
}

TEST(StepsTokens, RestTests) {
  PrepareHost("");
  steps::Call c;
  steps::Tokens cut(c, "a LINE 12");
  cut.Skip(" ");
  EXPECT_TRUE(cut.RestStartsWith("LINE "));
  EXPECT_FALSE(cut.RestStartsWith("line "));
  EXPECT_FALSE(cut.RestStartsWithDigit());
  cut.Skip(" ");
  EXPECT_TRUE(cut.RestStartsWithDigit());
  steps::Tokens run(c, ":: \t x");
  run.SkipRestOf(": \t");
  EXPECT_STREQ(run.rest, "x");
}

// --- the common opening --------------------------------------------------------

// What OpenMessage clears, where it leaves the cursor and what the parser
// returns, for a message found and for none. The cursor starts on the first
// line, behind "ab"; the message mark is at offset 7.
TEST(StepsOpenMessage, ClearsFindsReadsOrEnds) {
  struct Case {
    const char* pattern;
    steps::Clear clear;
    steps::NotFound not_found;
    const char* text;  // null: the parser ends here
    int32_t offset;    // of the cursor afterwards: the mark, the line end or the start
    int32_t line, column;
    bool has_message;
  };
  const Case cases[] = {
      {"^E\\c", steps::Clear::kFields, steps::NotFound::kToLineEnd, "RR x", 7, 0, 0, true},
      {"^E\\c", steps::Clear::kAllFields, steps::NotFound::kToLineEnd, "RR x", 7, 0, 0, false},
      {"^E\\c", steps::Clear::kNothing, steps::NotFound::kStay, "RR x", 7, 7, 3, true},
      {"^Z", steps::Clear::kFields, steps::NotFound::kToLineEnd, nullptr, 5, 0, 0, true},
      {"^Z", steps::Clear::kAllFields, steps::NotFound::kStay, nullptr, 2, 0, 0, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.pattern << " clear " << static_cast<int>(k.clear));
    PrepareHost("abcde\nERR x\nnext\n");
    SetOffset(2);
    ERRORLINE(7);
    ERRORCOLUMN(3);
    ERRORMSGLINE("earlier");
    {
      steps::Call c;
      c.result = 2;  // a result set before the opening stands only for a message found
      char* text = steps::OpenMessage(c, k.clear, k.pattern, steps::kForwardRegex, k.not_found);
      if (k.text) {
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, k.text);
        EXPECT_EQ(c.result, 2);
      } else {
        EXPECT_EQ(text, nullptr);
        EXPECT_EQ(c.result, 0);
      }
      EXPECT_EQ(GetOffset(), k.offset);
    }
    const host::Record& r = host::CurrentRecord();
    EXPECT_EQ(r.line, k.line);
    EXPECT_EQ(r.column, k.column);
    EXPECT_EQ(r.has_message, k.has_message);
    EXPECT_EQ(host::CurrentBalance(), host::Balance{});
  }
}

// --- lines that cannot be cut ----------------------------------------------------

// A body in the way parsers are written: a line "M <text>" is a message
// when its text holds a ':' (result 2), else the cut fails (0). Counts its
// runs.
int g_runs = 0;
ParserResult ColonBody() {
  ++g_runs;
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kFields, "^M \\c");
  if (!text) return c.result;
  if (!std::strchr(text, ':')) return steps::StandardExit(c);
  ERRORMSGLINE(text);
  c.result = 2;
  return steps::StandardExit(c);
}

// Uncut lines are skipped within one call, however many follow each other,
// and lines the search does not match are searched over as before. A call
// that finds nothing more leaves the cursor where its first run left it.
TEST(StepsSkipUncutLines, SkipsToTheNextMessageOrEnds) {
  struct Case {
    const char* log;
    int result;
    const char* message;  // of the result, or null
    int runs;
    int32_t offset;       // of the cursor afterwards
  };
  const Case cases[] = {
      {"M a\nM b\nx\nM c: ok\nM d: next\n", 2, "c: ok", 3, 17},
      {"M c: ok\n", 2, "c: ok", 1, 7},
      {"M a\nM b\n", 0, nullptr, 2, 3},
      {"x\nM a", 0, nullptr, 1, 5},  // the last line, without a line feed
      {"", 0, nullptr, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.log);
    PrepareHost(k.log);
    g_runs = 0;
    EXPECT_EQ(steps::SkipUncutLines(ColonBody), k.result);
    EXPECT_EQ(g_runs, k.runs);
    EXPECT_EQ(GetOffset(), k.offset);
    if (k.message) {
      EXPECT_EQ(host::CurrentRecord().message, k.message);
    }
    EXPECT_EQ(host::CurrentBalance(), host::Balance{});
  }
}

// A body that found its line but says no further message follows (a
// not-found exit), or whose last search failed, ends the call at once, and
// so does a match that lies before the cursor (a backward search): a
// skip could not take the walk any further.
ParserResult FoundThenNotFound() {
  ++g_runs;
  steps::Call c;
  if (!steps::FindMessage("^M ")) return steps::NotFoundExit(c);
  return steps::QuietNotFoundExit(c);
}
ParserResult FoundThenSearchFailed() {
  ++g_runs;
  steps::Call c;
  if (!steps::FindMessage("^M ")) return steps::NotFoundExit(c);
  steps::FindMessage("^never");
  return steps::StandardExit(c);
}
ParserResult FoundBehind() {
  ++g_runs;
  steps::Call c;
  steps::FindMessage("^M ", steps::kBackwardRegex);
  return steps::StandardExit(c);
}

TEST(StepsSkipUncutLines, EndsWhereNoSkipCanHelp) {
  for (ParserResult (*body)() : {FoundThenNotFound, FoundThenSearchFailed, FoundBehind}) {
    PrepareHost("M a\nM b\nM c\n");
    SetOffset(5);
    g_runs = 0;
    EXPECT_EQ(steps::SkipUncutLines(body), 0);
    EXPECT_EQ(g_runs, 1);
  }
}

// A parser that runs another keeps its own found line: the inner call's
// failed search does not stop the outer body from skipping its line.
ParserResult InnerFindsNothing() {
  steps::Call c;
  if (!steps::FindMessage("^never")) return steps::NotFoundExit(c);
  return 2;
}
ParserResult OuterRunsInner() {
  ++g_runs;
  steps::Call c;
  char* text = steps::OpenMessage(c, steps::Clear::kFields, "^M \\c");
  if (!text) return c.result;
  PushPosition();
  steps::SkipUncutLines(InnerFindsNothing);
  PopPosition();
  if (!std::strchr(text, ':')) return steps::StandardExit(c);
  c.result = 2;
  return steps::StandardExit(c);
}

TEST(StepsSkipUncutLines, InnerCallKeepsTheOuterLine) {
  PrepareHost("M a\nM b: ok\n");
  g_runs = 0;
  EXPECT_EQ(steps::SkipUncutLines(OuterRunsInner), 2);
  EXPECT_EQ(g_runs, 2);
  EXPECT_EQ(GetLine(), 2);
}

// Through the library's walk: a long run of uncut lines costs one call and
// no stall report, and the messages around it are all found.
TEST(StepsSkipUncutLines, LongRunOfUncutLinesInAWalk) {
  std::string log = "a.c:1: first\n";
  for (int i = 0; i < 20000; ++i) log += ":1: x\n";
  log += "b.c:2: last\n";
  EXPECT_EQ(testing_walk::Walk("Gcc", log),
            (std::vector<testing_walk::Step>{{2, "a.c", 1, 0, "first"}, {2, "b.c", 2, 0, "last"}}));
}

// --- locations and severity words ------------------------------------------------

// Where each location cut finds the name, the numbers and the text behind
// them; null: the line does not start with a location.
TEST(StepsLocations, ParenAndColonLocations) {
  struct Case {
    bool paren;  // CutParenLocation, else CutColonLocation
    const char* line;
    const char* file;  // null: no location
    int32_t number, column;
    const char* rest;
  };
  const Case cases[] = {
      {true, "a.c(10): warning C4101: x", "a.c", 10, 0, "warning C4101: x"},
      {true, "C:\\src\\a.cpp(101,11) : error C2143: y", "C:\\src\\a.cpp", 101, 11, "error C2143: y"},
      {true, "C:\\Program Files (x86)\\x.h(7): note: z", "C:\\Program Files (x86)\\x.h", 7, 0, "note: z"},
      {true, "  My Dir\\b.c (3):\tmore", "My Dir\\b.c", 3, 0, "more"},
      {true, "(12): no name", nullptr, 0, 0, nullptr},
      {true, "a.c(12) text", nullptr, 0, 0, nullptr},
      {true, "a.c(12,): x", nullptr, 0, 0, nullptr},
      {false, "src/a.c:12:5: error: x", "src/a.c", 12, 5, "error: x"},
      {false, "C:\\x\\a.c:7: warning: y", "C:\\x\\a.c", 7, 0, "warning: y"},
      {false, "My Project/a.c:3:1: error: z", "My Project/a.c", 3, 1, "error: z"},
      {false, "a.c:5:30 no column colon", "a.c", 5, 0, "30 no column colon"},
      {false, ":12: no name", nullptr, 0, 0, nullptr},
      {false, "a.c: 12: blank first", nullptr, 0, 0, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    std::string text = k.line;
    char* file = nullptr;
    int32_t number = -1, column = -1;
    char* rest = k.paren ? steps::CutParenLocation(text.data(), &file, &number, &column)
                         : steps::CutColonLocation(text.data(), &file, &number, &column);
    if (!k.file) {
      EXPECT_EQ(rest, nullptr);
      EXPECT_EQ(text, k.line);  // nothing cut
      continue;
    }
    ASSERT_NE(rest, nullptr);
    EXPECT_STREQ(file, k.file);
    EXPECT_EQ(number, k.number);
    EXPECT_EQ(column, k.column);
    EXPECT_STREQ(rest, k.rest);
  }
}

TEST(StepsLocations, LeadingWordAndProjectSuffix) {
  const steps::SeverityWord words[] = {{"fatal error", 2}, {"error", 2}, {"warning", 1}, {nullptr, 0}};
  size_t length = 99;
  EXPECT_EQ(steps::LeadingWord("Fatal Error[Pe1]: x", words, &length), 2);
  EXPECT_EQ(length, 11u);
  EXPECT_EQ(steps::LeadingWord("warning: x", words, &length), 1);
  EXPECT_EQ(length, 7u);
  EXPECT_EQ(steps::LeadingWord("warnings follow", words, &length), 0);  // a longer word
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(steps::LeadingWord("fatal: x", words), 0);
  EXPECT_EQ(steps::LeadingWord(nullptr, words), 0);

  for (const auto& [line, kept] : std::vector<std::pair<std::string, std::string>>{
           {"a.c(1): error C1: x [C:\\src\\proj.vcxproj]", "a.c(1): error C1: x"},
           {"x [C:\\p\\a b.csproj]  ", "x"},
           {"index [3]", "index [3]"},
           {"see [proj]", "see [proj]"},  // a word, not a project file
           {"[C:\\p.vcxproj]", "[C:\\p.vcxproj]"},  // nothing in front of it
       }) {
    std::string text = line;
    steps::DropProjectSuffix(text.data());
    EXPECT_STREQ(text.c_str(), kept.c_str()) << line;
  }
}

// Which form a parser reads next: the other one only when its line comes
// first; on one line the described form wins; the cursor stays.
TEST(StepsOtherFormFirst, EarlierLineWins) {
  PrepareHost("x\nB 1\nA 2\nAB 3\n");
  struct Case {
    int32_t from;
    const char* described;
    const char* other;
    bool other_first;
  };
  const Case cases[] = {
      {0, "^A", "^B", true},     // B on line 2, A on line 3
      {0, "^B", "^A", false},
      {4, "^A", "^B", false},    // from line 3: A there, B nowhere further
      {4, "^A.*3", "^AB", false},  // both on line 4
      {0, "^Z", "^A", true},     // no described line at all
      {0, "^A", "^Z", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.from << " " << k.described << " / " << k.other);
    SetOffset(k.from);
    EXPECT_EQ(steps::OtherFormFirst(k.described, steps::kForwardRegex, k.other, steps::kForwardRegex), k.other_first);
    EXPECT_EQ(GetOffset(), k.from);
  }
}

// --- keyword tests -------------------------------------------------------------

TEST(StepsKeywords, KeywordTests) {
  EXPECT_TRUE(steps::StartsWithNoCase("Errors", "error"));
  EXPECT_FALSE(steps::StartsWithNoCase("Err", "error"));
  EXPECT_FALSE(steps::StartsWithNoCase(nullptr, "error"));
  EXPECT_TRUE(steps::EqualsNoCase("LINE", "line"));
  EXPECT_FALSE(steps::EqualsNoCase("lines", "line"));
  EXPECT_FALSE(steps::EqualsNoCase(nullptr, "line"));
  EXPECT_TRUE(steps::StartsWith("Error: x", "Error"));
  EXPECT_FALSE(steps::StartsWith("error: x", "Error"));
  EXPECT_FALSE(steps::StartsWith("Err", "Error"));
  EXPECT_FALSE(steps::StartsWith(nullptr, "Error"));
}

TEST(StepsKeywords, Severities) {
  struct Case {
    const char* text;
    ParserResult leading;  // LeadingSeverity(text, "ERROR", "WARNING")
    size_t length;
    ParserResult either;   // ErrorOrWarning(text)
  };
  const Case cases[] = {
      {"ERROR 12", 2, 5, 2},      {"WARNING: x", 1, 7, 1}, {"Errors", 0, 0, 2},
      {"warnings", 0, 0, 1},      {"WARN", 0, 0, 0},       {"", 0, 0, 0},
      {"REMARK", 0, 0, 0},        {nullptr, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text ? k.text : "(null)");
    size_t length = 99;
    EXPECT_EQ(steps::LeadingSeverity(k.text, "ERROR", "WARNING", &length), k.leading);
    EXPECT_EQ(length, k.length);
    EXPECT_EQ(steps::ErrorOrWarning(k.text), k.either);
  }
}

// One character class for every parser: punctuation is what the C locale
// calls punctuation, and no byte above 127 is.
TEST(StepsCharacters, PunctuationIsTheCLocaleClass) {
  for (int c = -128; c < 256; ++c) {
    SCOPED_TRACE(c);
    bool expected = c >= 0 && c < 128 && std::ispunct(c);
    EXPECT_EQ(steps::IsPunctuation(c), expected);
  }
  EXPECT_TRUE(steps::IsDigit('7'));
  EXPECT_FALSE(steps::IsDigit('a'));
  EXPECT_FALSE(steps::IsDigit(static_cast<char>(0xb9)));  // a superscript one in Latin-1
}

// A line the buffer search finds can still fail to match on its own: the
// line text ends at a NUL byte (a host that loads a log without decoding
// it). The readers that locate their field by matching the line again skip
// such a line, never reading in front of it, and find the next message.
TEST(Steps, LineThatNoLongerMatchesIsSkipped) {
  using namespace std::string_literals;
  const struct {
    const char* parser;
    std::string log;
    const char* file;
  } cases[] = {
      {"WebLint", "pa\0ge.htm (3:1) odd\nb.htm (4:2) x\n"s, "b.htm"},
      {"Watcom", "My\0 File.c(3): Note! N2002: x\nMy File.c(4): Warning! W201: y\n"s, "My File.c"},
      {"InstallShield", "C:\\s\0 rc\\Setup.rul(12) : error C8025: x\nC:\\src\\Setup.rul(13) : error C8025: y\n"s,
       "C:\\src\\Setup.rul"},
      {"MPAsm", "Error[113]   C:\\My\0 Projects\\a.asm 12 : x\nError[113]   C:\\My Projects\\a.asm 13 : y\n"s,
       "C:\\My Projects\\a.asm"},
      {"KeilC51", "MA\0IN.C(12): error C141: x\nMAIN.C(13): error C141: y\n"s, "MAIN.C"},
  };
  for (const auto& c : cases) {
    std::vector<testing_walk::Step> steps = testing_walk::Walk(c.parser, c.log);
    ASSERT_FALSE(steps.empty()) << c.parser;
    EXPECT_EQ(steps.back().file, std::optional<std::string>(c.file)) << c.parser;
  }
}

// A program's name ends in .exe or .EXE, as the host's name wildcard
// "*.(exe|EXE)" reads it: on any line of the name, in either case but not
// mixed, and nothing after it.
TEST(StepsNames, ProgramNamesAsTheWildcardReadsThem) {
  PrepareHost("");
  for (const char* name : {"gcc.exe", "GCC.EXE", "C:\\mingw\\bin\\ld.exe", ".exe", "a.Exe", "exe", "a.exec",
                           "a.exe.c", "a.exe\nb.c", "b.c\na.EXE", "a.exe ", "", "a\n\n.exe"}) {
    const bool wildcard = MatchString("*.(exe|EXE)", name, kSearchForward | kSearchRegex, nullptr) > 0;
    EXPECT_EQ(steps::IsProgramName(name), wildcard) << "«" << name << "»";
  }
  EXPECT_TRUE(steps::IsProgramName("gcc.exe"));
  EXPECT_FALSE(steps::IsProgramName("a.exe.c"));
}

}  // namespace
