// The Gcc parser over whole walks.
#include <gtest/gtest.h>

#include "tests/walk.h"

namespace {

using testing_walk::Step;
// Stands for an absent file in an expected step, which differs from an empty name. It is expected
// where a line names only a program, where a linker section has no file before it, and where
// gcc.exe opens the line with no source buffer set up.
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
    // Notes, remarks and the context lines under a message: result 1.
    {"note_and_remark_are_not_errors", "Gcc",
     "a.c:3:5: note: declared here\na.c:4:1: remark: loop vectorized\nt.cpp:8:16:   required from here\n",
     {{1, "a.c", 3, 5, "note: declared here"},
      {1, "a.c", 4, 1, "remark: loop vectorized"},
      {1, "t.cpp", 8, 16, "required from here"}}},
    {"context_lines_are_no_messages", "Gcc",
     "In file included from a.h:3,\n                 from b.c:1:\nb.c: In function 'f':\n"
     "t.cpp: In instantiation of 'T f(T) [with T = int]':\nx.c: At top level:\nx.s: Assembler messages:\n"
     "/usr/bin/ld: x.o: in function `main':\n>>> referenced by main.c\ncompilation terminated.\n"
     "2 warnings and 1 error generated.\ngcc -c x.c\nb.c:2: last\nmake[1]: *** [Makefile:8: x.o] Error 1\n"
     "make: *** [Makefile:3: all] Error 1\n",
     {{2, "b.c", 2, 0, "last"}}},
    // Names with blanks, where a severity word, a linker phrase or a context
    // phrase follows the location.
    {"name_with_blanks", "Gcc",
     "My Project/a.c:3:1: error: x\nMy Project/a.c:4: warning: y\n/src/My Lib/m.c:2: undefined reference to `f'\n"
     "My Project/t.cpp:8:16:   required from here\n{standard input}:27: Warning: z\n"
     "C:\\My Project\\b.c:5:2: note: w\n",
     {{2, "My Project/a.c", 3, 1, "error: x"},
      {1, "My Project/a.c", 4, 0, "warning: y"},
      {2, "/src/My Lib/m.c", 2, 0, "undefined reference to `f'"},
      {1, "My Project/t.cpp", 8, 16, "required from here"},
      {1, "{standard input}", 27, 0, "Warning: z"},
      {1, "C:\\My Project\\b.c", 5, 2, "note: w"}}},
    // make's status line is one error without a file when nothing failed
    // before it; "My Makefile" in it is no file.
    {"name_with_blanks_needs_a_word", "Gcc",
     "My Project/a.c:3:1: something\nmake: *** [My Makefile:3: all] Error 1\n",
     {{2, kNone, 0, 0, "[My Makefile:3: all] Error 1"}}},
    // Linker locations: object or source and section, no line.
    {"linker_section", "Gcc",
     "main.c:(.text+0x15): undefined reference to `foo'\n"
     "/usr/lib/x86_64-linux-gnu/Scrt1.o:(.text+0x17): undefined reference to `main'\n"
     "tmpnam.c:(.text+0x10): warning: the use of `tmpnam' is dangerous\n(.text+0x20): undefined reference to `g'\n",
     {{2, "main.c", 0, 0, "undefined reference to `foo'"},
      {2, "/usr/lib/x86_64-linux-gnu/Scrt1.o", 0, 0, "undefined reference to `main'"},
      {1, "tmpnam.c", 0, 0, "warning: the use of `tmpnam' is dangerous"},
      {2, kNone, 0, 0, "undefined reference to `g'"}}},
    // A program name opens the line: no file, line or column, and the name
    // is not part of the message.
    {"program_prefixes", "Gcc",
     "collect2: error: ld returned 1 exit status\ngcc: fatal error: no input files\n"
     "/usr/bin/ld: cannot find -lfoo: No such file or directory\n"
     "ld.lld: error: undefined symbol: foo\nx86_64-linux-gnu-gcc-12: error: x.c: No such file or directory\n"
     "clang-14: warning: -lm: 'linker' input unused [-Wunused-command-line-argument]\n"
     "gcc.exe: fatal error: no input files\nC:\\mingw\\bin\\ld.exe: cannot find -lfoo\n"
     "C:/mingw/bin/../lib/ld.exe: cannot find -lbar\n/usr/bin/ld: NOTE: This behaviour is deprecated\n"
     "<command-line>: warning: \"X\" redefined\n",
     {{2, kNone, 0, 0, "error: ld returned 1 exit status"},
      {2, kNone, 0, 0, "fatal error: no input files"},
      {2, kNone, 0, 0, "cannot find -lfoo: No such file or directory"},
      {2, kNone, 0, 0, "error: undefined symbol: foo"},
      {2, kNone, 0, 0, "error: x.c: No such file or directory"},
      {1, kNone, 0, 0, "warning: -lm: 'linker' input unused [-Wunused-command-line-argument]"},
      {2, kNone, 0, 0, "fatal error: no input files"},
      {2, kNone, 0, 0, "cannot find -lfoo"},
      {2, kNone, 0, 0, "cannot find -lbar"},
      {1, kNone, 0, 0, "NOTE: This behaviour is deprecated"},
      {1, kNone, 0, 0, "warning: \"X\" redefined"}}},
    // ... unless a linker location follows the prefix.
    {"program_prefix_with_location", "Gcc",
     "/usr/bin/ld: main.c:(.text+0xd): undefined reference to `foo'\n/usr/bin/ld: /src/prog.c:8: undefined reference to `g'\n"
     "/usr/bin/ld: main.o: warning: relocation in read-only section `.text'\n"
     "/usr/bin/ld: /tmp/a.o:(.bss+0x0): multiple definition of `v'; /tmp/b.o:(.bss+0x0): first defined here\n",
     {{2, "main.c", 0, 0, "undefined reference to `foo'"},
      {2, "/src/prog.c", 8, 0, "undefined reference to `g'"},
      {1, "main.o", 0, 0, "warning: relocation in read-only section `.text'"},
      {2, "/tmp/a.o", 0, 0, "multiple definition of `v'; /tmp/b.o:(.bss+0x0): first defined here"}}},
    // A linker run with -g names the object, then the source: the source is
    // the file.
    {"linker_object_then_source", "Gcc",
     "/usr/bin/ld: config.o:/src/config.c:1: multiple definition of `x'; main.o:/src/main.c:2: first defined here\n"
     "/usr/bin/ld: lib/libu.a(u.o):/src/u.c:7: undefined reference to `g'\n"
     "/usr/bin/ld: C:/src/w.c:3: undefined reference to `h'\n",
     {{2, "/src/config.c", 1, 0, "multiple definition of `x'; main.o:/src/main.c:2: first defined here"},
      {2, "/src/u.c", 7, 0, "undefined reference to `g'"},
      {2, "C:/src/w.c", 3, 0, "undefined reference to `h'"}}},
    // An object or a library alone in front of a linker's phrase.
    {"linker_library_alone", "Gcc",
     "libfoo.so: undefined reference to `bar'\n/usr/lib/libz.so.1: undefined reference to `inflate'\n"
     "x.o: multiple definition of `v'\nfoo: undefined reference to `z'\nlibfoo.so: warning: w\n",
     {{2, "libfoo.so", 0, 0, "undefined reference to `bar'"},
      {2, "/usr/lib/libz.so.1", 0, 0, "undefined reference to `inflate'"},
      {2, "x.o", 0, 0, "multiple definition of `v'"}}},
    // make's own errors; the jobs it waits for are none.
    {"make_errors", "Gcc",
     "make[1]: *** No rule to make target 'version.h', needed by 'gen.o'.  Stop.\n"
     "make[2]: *** Waiting for unfinished jobs....\n"
     "make: *** No targets specified and no makefile found.  Stop.\n"
     "/usr/bin/make: *** [Makefile:3: all] Error 2 (ignored)\nmaker: *** x\n",
     {{2, kNone, 0, 0, "No rule to make target 'version.h', needed by 'gen.o'."},
      {2, kNone, 0, 0, "No targets specified and no makefile found."}}},
    // Status lines: none after an error of their step (since the same
    // driver's previous status line), one error without a file when the
    // step reported none.
    {"status_after_an_error_is_none", "Gcc",
     "a.c:1:2: error: x\ncollect2: error: ld returned 1 exit status\nmake[1]: *** [Makefile:8: a] Error 1\n"
     "make: *** [Makefile:3: all] Error 2\n",
     {{2, "a.c", 1, 2, "error: x"}}},
    {"status_without_an_error_is_one", "Gcc",
     "a.c:1:2: warning: w [-Werror]\ncc1: all warnings being treated as errors\n"
     "make[1]: *** [Makefile:8: a.o] Error 1\nmake: *** [Makefile:3: all] Error 2\n",
     {{1, "a.c", 1, 2, ": w [-Werror]"}, {2, kNone, 0, 0, "all warnings being treated as errors"}}},
    // make -j: the status lines of the failed jobs come together after all
    // their errors. A status line after a reported one with nothing between
    // is the next job's, failed without a word.
    {"make_jobs_status_lines_after_their_errors", "Gcc",
     "make: *** [gen] Error 127\nmake: *** [doc] Error 2\na.c:1:2: error: x\nb.c:3:4: error: y\n"
     "make: *** [Makefile:7: a.o] Error 1\nmake: *** [Makefile:7: b.o] Error 1\n",
     {{2, kNone, 0, 0, "[gen] Error 127"},
      {2, kNone, 0, 0, "[doc] Error 2"},
      {2, "a.c", 1, 2, "error: x"},
      {2, "b.c", 3, 4, "error: y"}}},
    {"status_lines_close_their_steps", "Gcc",
     "a.c:(.text+0x5): undefined reference to `f'\ncollect2: error: ld returned 1 exit status\n"
     "gcc -o b b.o\ncollect2: ld returned 1 exit status\n"
     "b.c:2: warning: w\ncc1plus: some warnings being treated as errors\n"
     "c.c:3:1: error: e\nclang++: error: linker command failed with exit code 1 (use -v to see invocation)\n"
     "f951: all warnings being treated as errors\nmake: *** [Makefile:2: all] Error 2\n",
     {{2, "a.c", 0, 0, "undefined reference to `f'"},
      {2, kNone, 0, 0, "ld returned 1 exit status"},
      {1, "b.c", 2, 0, ": w"},
      {2, kNone, 0, 0, "some warnings being treated as errors"},
      {2, "c.c", 3, 1, "error: e"},
      {2, kNone, 0, 0, "all warnings being treated as errors"}}},
    // A prefixed line without a location clears the file of the message before.
    {"prefixed_line_after_located_one", "Gcc", "a.c:1: x\ncollect2: error: y\n",
     {{2, "a.c", 1, 0, "x"}, {2, kNone, 0, 0, "error: y"}}},
    // Names that merely end like a program are none.
    {"not_a_program", "Gcc", "bcc: error: x\nmy-ld-script: y\nwell: z\n", {}},
    {"empty_log", "Gcc", "", {}},
};

// An empty step list, as in no_messages and empty_log, is an expectation too: the walk has to end
// without reporting anything. A new log format needs only another row in kGccCases.
WALK_TABLE(Gcc, kGccCases);

// Calls the parser one message at a time, because the cursor is what links one call to the next:
// each call goes on from where the last one left it. The test does not move the cursor between
// calls, so a wrong resting place would show up as a repeated or a lost message.
TEST(Gcc, CursorEndsOnTheReportedLine) {
  testing_walk::PrepareHost("x\na.c:2: m\nb.c:3: n\n");
  // The text "m" has no severity word, so the message counts as an error and the result is 2.
  EXPECT_EQ(testing_walk::CallParser("Gcc"), 2);
  // This 2 is the cursor's line in the log, counted from 1, not the number read from "a.c:2"; the
  // two merely coincide here.
  EXPECT_EQ(GetLine(), 2);
  EXPECT_EQ(GetChar(), -1);  // at the line end
  EXPECT_EQ(testing_walk::CallParser("Gcc"), 2);
  EXPECT_EQ(GetLine(), 3);
  // Nothing follows b.c, so the result is 0, the value that tells a caller the walk is over.
  EXPECT_EQ(testing_walk::CallParser("Gcc"), 0);
}

// A second walk of the same log in the same process starts afresh: what
// the first walk's status lines saw does not carry over.
TEST(Gcc, SecondWalkOfALogGivesTheSameMessages) {
  testing_walk::PrepareHost("collect2: error: ld returned 1 exit status\na.c:1: error: e\n");
  for (int walk = 0; walk < 2; ++walk) {
    GotoBufferStart();
    EXPECT_EQ(testing_walk::CallParser("Gcc"), 2) << walk;
    EXPECT_EQ(GetLine(), 1) << walk;
    EXPECT_EQ(testing_walk::CallParser("Gcc"), 2) << walk;
    EXPECT_EQ(testing_walk::CallParser("Gcc"), 0) << walk;
  }
}

}  // namespace
