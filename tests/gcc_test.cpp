// The Gcc parser over whole walks.
#include <gtest/gtest.h>

#include "tests/walk.h"

namespace {

using testing_walk::Step;
constexpr auto kNone = std::nullopt;

const testing_walk::Case kGccCases[] = {
    {"plain_error", "Gcc", "src/a.c:12: undefined reference\n", {{2, "src/a.c", 12, 0, "undefined reference"}}},
    {"drive_letter_and_warning", "Gcc",
     "C:\\x\\a.c:7: Warning: implicit declaration\n",
     {{1, "C:\\x\\a.c", 7, 0, ": implicit declaration"}}},
    {"line_and_column", "Gcc", "a.c:3:5: error: x\n", {{2, "a.c", 3, 5, "error: x"}}},
    {"line_and_column_warning", "Gcc", "lib/b.c:10:2: warning: unused variable 'y'\n",
     {{1, "lib/b.c", 10, 2, ": unused variable 'y'"}}},
    {"column_after_drive", "Gcc", "D:\\s\\a.c:3:5: error: x\n", {{2, "D:\\s\\a.c", 3, 5, "error: x"}}},
    {"program_name_takes_source_buffer", "Gcc", "gcc.exe:1: no input files\n",
     {{2, "src/main.c", 1, 0, "no input files"}},
     testing_walk::WithSource("src/main.c")},
    {"program_name_without_source_buffer", "Gcc", "gcc.exe:1: no input files\n", {{2, kNone, 1, 0, "no input files"}}},
    {"field_without_file_is_skipped", "Gcc", ":12:3: x\nb.c:1: later\n", {{2, "b.c", 1, 0, "later"}}},
    {"each_message_once_in_order", "Gcc",
     "In file included from x.h:1,\na.c: In function 'f':\na.c:1: first\n   1 | int f\nb.c:2:3: warning: second\n",
     {{2, "a.c", 1, 0, "first"}, {1, "b.c", 2, 3, ": second"}}},
    {"no_messages", "Gcc", "make: Nothing to be done.\n", {}},
    {"empty_log", "Gcc", "", {}},
};

WALK_TABLE(Gcc, kGccCases);

TEST(Gcc, CursorEndsOnTheReportedLine) {
  testing_walk::PrepareHost("x\na.c:2: m\nb.c:3: n\n");
  EXPECT_EQ(testing_walk::CallParser("Gcc"), 2);
  EXPECT_EQ(GetLine(), 2);
  EXPECT_EQ(GetChar(), -1);  // at the line end
  EXPECT_EQ(testing_walk::CallParser("Gcc"), 2);
  EXPECT_EQ(GetLine(), 3);
  EXPECT_EQ(testing_walk::CallParser("Gcc"), 0);
}

}  // namespace
