// The search prefilter changes no result: every search, match and walk gives
// the same answer with it and without it.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "frame/names.h"
#include "host/host.h"
#include "tests/walk.h"

namespace {

struct Outcome {
  bool found;
  int32_t offset;
  int32_t length;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  return os << (o.found ? "found" : "none") << " at " << o.offset << " length " << o.length;
}

Outcome Search(BufferHandle buffer, int32_t cursor, const std::string& pattern, int32_t flags) {
  SetCurrentBuffer(buffer);
  SetOffset(cursor);
  int32_t length = -1;
  bool found = SearchBuffer(pattern.c_str(), flags, &length) != 0;
  return {found, GetOffset(), found ? length : -1};
}

Outcome Match(const std::string& pattern, const std::string& text, int16_t flags) {
  int32_t length = -1;
  int32_t at = MatchString(pattern.c_str(), text.c_str(), flags, &length);
  return {at > 0, at > 0 ? at : 0, at > 0 ? length : -1};
}

// Searches from every offset in both directions and matches against every
// line and the whole text, with the prefilter and without; the first
// difference fails. Each direction alternates between two buffers of the
// same text, so that no search reuses what the other mode found.
void Compare(const std::string& pattern, int32_t flags, const std::string& text) {
  BufferHandle with = host::CreateBuffer("with", text);
  BufferHandle without = host::CreateBuffer("without", text);
  const int32_t size = static_cast<int32_t>(host::BufferText(with)->size());
  for (int32_t forward : {0, 0x02}) {
    for (int32_t cursor = 0; cursor <= size; ++cursor) {
      host::UsePrefilter(false);
      Outcome plain = Search(without, cursor, pattern, flags | forward);
      host::UsePrefilter(true);
      Outcome filtered = Search(with, cursor, pattern, flags | forward);
      ASSERT_EQ(filtered, plain) << "pattern «" << pattern << "» flags " << (flags | forward) << " from " << cursor
                                 << " in «" << text << "»";
    }
  }
  std::vector<std::string> pieces{text};
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) pieces.push_back(line);
  for (const std::string& piece : pieces) {
    host::UsePrefilter(false);
    Outcome plain = Match(pattern, piece, static_cast<int16_t>(flags));
    host::UsePrefilter(true);
    Outcome filtered = Match(pattern, piece, static_cast<int16_t>(flags));
    ASSERT_EQ(filtered, plain) << "MatchString «" << pattern << "» flags " << flags << " on «" << piece << "»";
  }
}

// Patterns of the host syntax built at random from pieces that reach every
// part of the prefilter: literals and classes of the bytes the texts are
// made of, repetitions, groups and alternations, anchors, the mark, escapes,
// line feeds, and the characters that are literal where nothing precedes
// them.
std::string RandomPattern(std::mt19937& rng) {
  static const std::vector<std::string> atoms = {
      "a", "b", "A", ":", "1", "9", " ", "#", "x", "*", "+", "?", "\\t", "\\.", ".", "[0-9]", "[^ \\t]", "[a-c]",
      "[:#]", "[^a]", "[AB]", "(ab|c)", "(x)", "(1|:)", "^", "$", "\\c", "\\n", "[\n]", "(", ")", "|", "\\", "["};
  static const std::vector<std::string> repeats = {"", "", "", "*", "+", "?"};
  std::string p;
  int n = 1 + static_cast<int>(rng() % 7);
  for (int i = 0; i < n; ++i) {
    const std::string& atom = atoms[rng() % atoms.size()];
    // Line feeds, alternations and open brackets now and then only: they
    // turn the prefilter off for the whole pattern.
    if ((atom == "\\n" || atom == "[\n]" || atom == "|" || atom == "[" || atom == "(") && rng() % 4 != 0) continue;
    p += atom;
    p += repeats[rng() % repeats.size()];
  }
  return p;
}

std::string RandomText(std::mt19937& rng) {
  static const std::string bytes = "ab:1 #\t*xA9\n\nB.c";
  std::string t;
  int n = static_cast<int>(rng() % 90);
  for (int i = 0; i < n; ++i) t += bytes[rng() % bytes.size()];
  return t;
}

TEST(HostPrefilter, TableOfPatterns) {
  struct Case {
    const char* pattern;
    int32_t flags;
    const char* text;
  } cases[] = {
      {"^[^ \t]+:[0-9]+:[ \t]", 0x10, "gcc -c a.c\na.c: In function 'f':\na.c:12: error: x\n 12 | y\nb.c:3:4: warning: z"},
      {"^[^ \t]+:[0-9]+:[ \t]", 0x10, "a.c:1:\na.c:12x: no\nx a.c:1: not at start\n:1: none before"},
      {"^\"[^ \t]+\", line [0-9]+: \\c", 0x10, "\"a.c\", line 3: bad\n\"b c\", line 4: no\n\"d.c\", line 5: ok"},
      {"^[ \t]*\\*+[ \t]*\\c(ERROR|WARNING)", 0x11, "  *** error x\n**warning y\nnone\n *  ERROR"},
      {"Input[ \t]+Filename[ \t]+:[ \t]+\\c", 0x11, "input  filename : a.a51\nmsg\nINPUT FILENAME:\tb"},
      {"SOURCE FILE: \\c", 0x10, "SOURCE FILE: A.A96\n#3 LINE 20\nSOURCE FILE: B\n#4"},
      {"#3", 0x00, "#3 LINE 20\n#31 X\n  ERROR #3 Y"},
      {"error", 0x01, "x ERROR\nError\nno"},
      {"ab+c", 0x90, "abbbc abc ac\nabbc"},
      {"a+b", 0x10, "aaab\nb\nab"},
      {"x$", 0x10, "ax\nx\nxa\nx"},
      {"[0-9]:", 0x10, "1:\n:1\n22:"},
      // Runs of common bytes, looked for as a literal: overlapping and
      // broken occurrences, the literal inside a longer run, at both ends.
      {"error", 0x10, "errerror erro\nrerrorr\nerror"},
      {"^[a-z]+\\.c: error [0-9]", 0x10, "a.c: error 1\nb.c: error x\na.c: error a.c: error 2\n c.c: error 3"},
      {"ss [0-9]s", 0x00, "sss 1sss 2 s\nss 3s"},
  };
  for (const Case& c : cases) {
    host::Reset();
    Compare(c.pattern, c.flags, c.text);
  }
}

// Scans for a set of two or three bytes go window by window: hits far apart,
// at the edges of windows and beyond them, and bytes of the set the text
// lacks.
TEST(HostPrefilter, LongTextsAcrossScanWindows) {
  std::string text;
  for (size_t gap : {10, 250, 6, 600, 1500, 3, 2100, 255, 257}) {
    text += std::string(gap, 'a');
    text += gap % 3 == 0 ? ":e" : gap % 3 == 1 ? "#e" : "\te";
    if (gap > 1000) text += '\n';
  }
  // A hit, then a line without one of 247 to 267 bytes: a scan back from
  // the line below passes from its first window to the next near the hit.
  for (size_t d = 250; d <= 270; ++d) text += "\nx:e\n" + std::string(d - 3, 'a') + "\nzz";
  // The sets are rarer than the letter behind them: they are what the scan
  // looks for.
  for (const char* pattern : {"[:#]e", "[\t:#]e", "a[\t:]e$", "^a*[\t#]e"}) {
    host::Reset();
    Compare(pattern, 0x10, text);
    if (HasFatalFailure()) return;
  }
}

// A run of common bytes found as a literal, far from other candidates: at
// the very start and end of the text, broken just before the end, and
// after long lines without it.
TEST(HostPrefilter, LiteralRunsAtTheEdges) {
  const std::string filler(300, 'a');
  for (const std::string& text : {filler + "error", "error" + filler, filler + "\nerro", filler + "\nerrorr\n" + filler,
                                  filler + "\n" + filler + "\nerror: x", std::string("error")}) {
    for (const char* pattern : {"error", "^error", "rror: \\c"}) {
      host::Reset();
      Compare(pattern, 0x10, text);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(HostPrefilter, RandomPatternsAndTexts) {
  std::mt19937 rng(1234);
  const long uses_before = host::PrefilterUses();
  static const int32_t flag_choices[] = {0x10, 0x11, 0x90, 0x91, 0x00, 0x01};
  for (int i = 0; i < 2000; ++i) {
    host::Reset();
    std::string pattern = RandomPattern(rng);
    int32_t flags = flag_choices[rng() % 6];
    for (int k = 0; k < 4; ++k) {
      Compare(pattern, flags, RandomText(rng));
      if (HasFatalFailure()) return;
    }
  }
  // The comparison means something only where the prefilter served.
  EXPECT_GT(host::PrefilterUses() - uses_before, 100000);
}

// Patterns of alternatives at the top level: the scan looks for one byte
// that every alternative's run holds, or for each one's own rarest set, and
// checks the runs around a hit. Alternatives that start at a line start and
// others that do not, runs on either side of the shared byte, an empty
// alternative (a match everywhere), and sets too many to scan for.
TEST(HostPrefilter, Alternatives) {
  const std::string gcc_like = "gcc -c a.c\na.c: In function 'f':\na.c:12: error: x\n 12 | y\nb.c:3:4: warning: z\n"
                               "ld: a.o:(.text+0x1f): undefined\n(.data+0x2): bad\n<built-in>: note\ncc1: fatal\n";
  struct Case {
    const char* pattern;
    const char* text;
  } cases[] = {
      {"^[^ \t]+:[0-9]+:[ \t]|^[^\n]*:\\(\\.[^)\n]*\\+0x[0-9a-f]+\\): |^\\(\\.[^)\n]*\\+0x[0-9a-f]+\\): "
       "|^<(command-line|built-in)>: |^[^ \t\n:]*(cc1|ld): ",
       gcc_like.c_str()},
      {"a:b|c:d", "xa:bc:d\nc:dd a:b\n:::\nab cd"},
      {"^x:|y+z", "x:\n x:\nyyz\nz y\nx:yz"},
      {"[0-9]+:|:e", "ab:e 12:\n3:\n:\ne:"},
      {"(a|b):|c#", "a:\nb: c#\n#c\n:a"},
      {"ab|", "xx\nab\n"},
      {"^ab|^cd", "ab\n ab\ncd\nxcd"},
      {"x|y|z|#", "aaaa\nbx\n#\nzy"},
      {"a\\c:|b:\\c1", "a:b:1\nb:1 a:"},
      {"a:$|:b\\n", ":b\na:\na:x\n"},
  };
  for (const Case& c : cases)
    for (int32_t flags : {0x10, 0x11, 0x90}) {
      host::Reset();
      Compare(c.pattern, flags, c.text);
      if (HasFatalFailure()) return;
    }
  std::mt19937 rng(4321);
  const long uses_before = host::PrefilterUses();
  for (int i = 0; i < 1000; ++i) {
    host::Reset();
    std::string pattern = RandomPattern(rng);
    for (int k = 1 + static_cast<int>(rng() % 3); k > 0; --k) pattern += "|" + RandomPattern(rng);
    for (int k = 0; k < 3; ++k) {
      Compare(pattern, 0x10 | (rng() % 2 ? 0x80 : 0) | (rng() % 4 ? 0 : 0x01), RandomText(rng));
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_GT(host::PrefilterUses() - uses_before, 10000);
}

std::vector<std::string> FixtureLogs() {
  std::vector<std::string> paths;
  const std::string root = DOVIRIVA_SOURCE_DIR;
  for (const std::string& dir : {root + "/tests/data/detect", root + "/tests/data/real/gcc", root + "/tests/data",
                                root + "/samples"}) {
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".log") == 0) paths.push_back(dir + "/" + n);
      }
      closedir(d);
    }
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Every parser over every fixture log: the same messages at the same
// cursor positions.
TEST(HostPrefilter, WalksOfEveryParserOverTheFixtureLogs) {
  std::vector<std::string> logs;
  for (const std::string& path : FixtureLogs()) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream text;
    text << f.rdbuf();
    logs.push_back(text.str());
  }
  ASSERT_GT(logs.size(), 100u);
  const long uses_before = host::PrefilterUses();
  auto walk = [](const std::string& base, const std::string& log) {
    testing_walk::PrepareHost(log);
    std::vector<std::pair<testing_walk::Step, int32_t>> steps;
    for (int i = 0; i < 2000; ++i) {
      int result = testing_walk::CallParser(base);
      SetCurrentBuffer(GetCurrentContext());
      steps.push_back({testing_walk::CurrentStep(result), GetOffset()});
      if (result == 0) break;
    }
    return steps;
  };
  for (const char* const* table : kParserNameTables) {
    for (const char* const* name = table; *name; ++name) {
      for (size_t i = 0; i < logs.size(); ++i) {
        host::UsePrefilter(false);
        auto plain = walk(*name, logs[i]);
        host::UsePrefilter(true);
        auto filtered = walk(*name, logs[i]);
        ASSERT_EQ(filtered.size(), plain.size()) << *name << " over log " << i;
        for (size_t k = 0; k < plain.size(); ++k) {
          ASSERT_EQ(filtered[k].first, plain[k].first) << *name << " over log " << i << ", call " << k + 1;
          ASSERT_EQ(filtered[k].second, plain[k].second) << *name << " over log " << i << ", call " << k + 1;
        }
      }
    }
  }
  EXPECT_GT(host::PrefilterUses() - uses_before, 10000);
}

}  // namespace
