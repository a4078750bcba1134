// Directory tracking over make's Entering/Leaving lines.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "host/doviriva.h"
#include "host/make_dirs.h"

namespace {

// Feeds short make logs to MakeDirectories and asks which directory applies at a line, counted
// from 1. At gives one directory, or an empty string outside them; StackAt gives those still open,
// innermost first. They treat a Leaving line differently: At drops the innermost whatever the
// name, while StackAt removes the named one and falls back to the innermost if it was never
// entered. The numbers beside the log lines are the ones queried, so a line added to a log shifts
// them.
TEST(MakeDirectories, StackOfEnteringAndLeaving) {
  const std::string log =
      "gcc -c top.c\n"                                  // 1
      "make[1]: Entering directory '/w/lib'\n"          // 2
      "a.c:1: x\n"                                      // 3
      "make[2]: Entering directory `/w/lib/sub'\n"      // 4
      "b.c:2: y\n"                                      // 5
      "make[2]: Leaving directory '/w/lib/sub'\n"       // 6
      "c.c:3: z\n"                                      // 7
      "make[1]: Leaving directory '/w/lib'\n"           // 8
      "d.c:4: w\n"                                      // 9
      "make: Entering directory \xe2\x80\x98/w/app\xe2\x80\x99\n"  // 10 (UTF-8 quotes)
      "e.c:5: v";                                       // 11
  host::MakeDirectories dirs(log);
  struct {
    int line;
    const char* dir;
  } cases[] = {{1, ""}, {3, "/w/lib"}, {5, "/w/lib/sub"}, {7, "/w/lib"}, {9, ""}, {11, "/w/app"}};
  for (auto c : cases) EXPECT_EQ(dirs.At(c.line), c.dir) << c.line;
}

TEST(MakeDirectories, UnbalancedLeavingIsHarmless) {
  host::MakeDirectories dirs("make: Leaving directory '/x'\na.c:1: m\n");
  EXPECT_EQ(dirs.At(2), "");
}

// make -j2 over a/ and b/: the sub-makes' lines interleave and they leave in
// another order than they entered.
TEST(MakeDirectories, StackOfInterleavedSubMakes) {
  const std::string log =
      "make[1]: Entering directory '/w/a'\n"  // 1
      "make[1]: Entering directory '/w/b'\n"  // 2
      "x.c:1: in a or b\n"                    // 3
      "make[1]: Leaving directory '/w/a'\n"   // 4
      "y.c:2: only b is left\n"               // 5
      "make[1]: Entering directory '/w/c'\n"  // 6
      "make[1]: Leaving directory '/w/zz'\n"  // 7 never entered: the innermost goes
      "z.c:3: b\n"                            // 8
      "make[1]: Leaving directory '/w/b'\n"   // 9
      "w.c:4: none\n";                        // 10
  host::MakeDirectories dirs(log);
  auto stack = [&dirs](int line) {
    std::vector<std::string> out;
    // StackAt yields pointers to strings; copying the text lets the lists be compared by value.
    for (const std::string* d : dirs.StackAt(line)) out.push_back(*d);
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(stack(1), V{});
  EXPECT_EQ(stack(3), (V{"/w/b", "/w/a"}));
  EXPECT_EQ(stack(5), V{"/w/b"});
  EXPECT_EQ(stack(7), (V{"/w/c", "/w/b"}));
  EXPECT_EQ(stack(8), V{"/w/b"});
  EXPECT_EQ(stack(10), V{});
  // The single directory keeps its old rule: each «Leaving» takes the innermost.
  EXPECT_EQ(dirs.At(3), "/w/b");
  EXPECT_EQ(dirs.At(5), "/w/a");
  EXPECT_EQ(dirs.At(8), "/w/a");
  EXPECT_EQ(dirs.At(10), "");
}

// make's lines among many lines of other lengths, some of which mention a
// directory without being make's, two on one line, at the very start and
// at the end without a line feed: each directory from the line below its
// «Entering» on, up to the line of its «Leaving».
TEST(MakeDirectories, LinesFarApartAndWordsThatAreNotMake) {
  std::string log;
  std::vector<std::string> want{""};  // want[line]: the directory at that line
  int line = 0;
  std::string dir;
  auto add = [&](const std::string& text, const std::string& next) {
    log += text + "\n";
    want.push_back(dir);
    ++line;
    dir = next;
  };
  add("make: Entering directory '/w/0'", "/w/0");
  for (int i = 1; i < 200; ++i) {
    std::string filler(static_cast<size_t>(i * 7 % 150), 'x');
    if (i % 9 == 0) filler += " no such directory; directory";
    add(filler, dir);
    if (i % 23 == 0) add("make[1]: Entering directory '/w/" + std::to_string(i) + "'", "/w/" + std::to_string(i));
    if (i % 23 == 11 && i > 23) add("make[1]: Leaving directory '" + dir + "'", "/w/0");
  }
  log += "make: Leaving directory '/w/0'";
  want.push_back(dir);
  host::MakeDirectories dirs(log);
  for (int l = 1; l <= line + 1; ++l) EXPECT_EQ(dirs.At(l), want[static_cast<size_t>(l)]) << "line " << l;
}

// StackEntry answers as StackAt, whatever the order of the questions: the
// entries of one line in turn (the step from the last one asked), again, in
// random order and across lines; stacks deeper than a few sub-makes.
TEST(MakeDirectories, StackEntryAsStackAtInAnyOrder) {
  std::string log;
  uint32_t r = 7;
  auto next = [&r](uint32_t n) { return ((r = r * 1103515245u + 12345u) >> 8 & 0xffff) % n; };
  for (int i = 0; i < 400; ++i) {
    const uint32_t what = next(4);
    const std::string dir = "/w/d" + std::to_string(next(30));
    if (what == 0) log += "make[1]: Leaving directory '" + dir + "'\n";
    else if (what == 1) log += "x.c:" + std::to_string(i) + ": m\n";
    else log += "make[1]: Entering directory '" + dir + "'\n";
  }
  host::MakeDirectories dirs(log);
  auto check = [&](int32_t line, int32_t index) {
    const std::vector<const std::string*> stack = dirs.StackAt(line);
    const std::string* got = dirs.StackEntry(line, index);
    const std::string* want = index < static_cast<int32_t>(stack.size()) ? stack[index] : nullptr;
    ASSERT_EQ(got ? *got : "<none>", want ? *want : "<none>") << "line " << line << ", index " << index;
  };
  for (int32_t line = 1; line <= 401; line += 7) {
    const int32_t depth = static_cast<int32_t>(dirs.StackAt(line).size());
    for (int32_t i = 0; i <= depth + 1; ++i) check(line, i);
    for (int32_t i = 0; i <= depth + 1; ++i) check(line, i);
  }
  for (int k = 0; k < 3000; ++k) check(static_cast<int32_t>(1 + next(401)), static_cast<int32_t>(next(40)));
  EXPECT_GT(dirs.StackAt(300).size(), 5u);
}

}  // namespace

namespace {

// A log large enough to be scanned in parts: make's lines nested at random,
// among lines that mention a directory without being make's (two on one
// line, one at a line's end); each line's directory and stack as a plain
// stack of the lines above it gives them.
TEST(MakeDirectories, ALargeLogScannedInParts) {
  dv_set_threads(4);  // in parts even on a machine of one processor
  std::mt19937 rng(3);
  std::string log;
  std::vector<std::string> stack;
  std::vector<std::vector<std::string>> stack_at{{}, {}};  // [line]: the stack in force there (line 1 first)
  while (log.size() < (24u << 20)) {
    const unsigned pick = rng() % 100;
    if (pick < 3 && stack.size() < 20) {
      stack.push_back("/w/d" + std::to_string(rng() % 1000));
      log += "make[" + std::to_string(stack.size()) + "]: Entering directory '" + stack.back() + "'";
    } else if (pick < 6 && !stack.empty()) {
      log += "make[" + std::to_string(stack.size()) + "]: Leaving directory '" + stack.back() + "'";
      stack.pop_back();
    } else if (pick < 10) {
      log += "cd directory; ls directory";
    } else if (pick < 12) {
      log += "no such directory";
    } else {
      log += "src/a.c:1: error: x" + std::string(rng() % 200, 'q');
    }
    log += '\n';
    stack_at.push_back(stack);  // in force from the next line on
  }
  host::MakeDirectories dirs(log);
  const int32_t lines = static_cast<int32_t>(stack_at.size()) - 1;
  for (int32_t line = 1; line < lines; ++line) {
    const std::vector<std::string>& want = stack_at[line];
    ASSERT_EQ(dirs.At(line), want.empty() ? "" : want.back()) << "line " << line;
    if (line % 97 == 0) {
      for (size_t i = 0; i < want.size(); ++i) {
        const std::string* entry = dirs.StackEntry(line, static_cast<int32_t>(i));
        ASSERT_NE(entry, nullptr) << "line " << line;
        ASSERT_EQ(*entry, want[want.size() - 1 - i]) << "line " << line;
      }
      ASSERT_EQ(dirs.StackEntry(line, static_cast<int32_t>(want.size())), nullptr);
    }
  }
  dv_set_threads(0);
}

}  // namespace
