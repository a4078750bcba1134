// Directory tracking over make's Entering/Leaving lines.
#include <gtest/gtest.h>

#include "host/make_dirs.h"

namespace {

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

}  // namespace
