// File names for --paths: joined to make's directory, relative to the
// starting directory.
#include <gtest/gtest.h>

#include "cli/paths.h"

namespace {

// Pins how ResolveIn folds a name into a directory and how RelativeTo cuts the directory off
// again.
TEST(CliPaths, ResolveAndRelative) {
  EXPECT_EQ(cli::ResolveIn("/w/lib", "a.c"), "/w/lib/a.c");
  EXPECT_EQ(cli::ResolveIn("/w/lib", "../inc/x.h"), "/w/inc/x.h");
  EXPECT_EQ(cli::ResolveIn("/w/lib", "sub\\b.c"), "/w/lib/sub/b.c");
  EXPECT_EQ(cli::ResolveIn("/w/lib", "/abs/a.c"), "/abs/a.c");
  // A drive letter makes the name absolute, so even its backslashes stay.
  EXPECT_EQ(cli::ResolveIn("/w/lib", "C:\\x\\a.c"), "C:\\x\\a.c");
  EXPECT_EQ(cli::ResolveIn("", "a.c"), "a.c");
  EXPECT_EQ(cli::ResolveIn("lib", "../a.c"), "a.c");
  EXPECT_EQ(cli::RelativeTo("/w", "/w/lib/a.c"), "lib/a.c");
  // "/work" starts with "/w" but is another directory.
  EXPECT_EQ(cli::RelativeTo("/w", "/work/a.c"), "/work/a.c");
  EXPECT_EQ(cli::RelativeTo("/w", "rel/a.c"), "rel/a.c");
}

}  // namespace
