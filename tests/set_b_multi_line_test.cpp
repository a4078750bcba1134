// Set B parsers of messages spread over several lines: MPAsmLST, MicrotecH8,
// EiffelS, NewHighC, IntrolLink, over whole walks.
#include <gtest/gtest.h>

#include "tests/walk.h"

namespace {

using testing_walk::Step;
using testing_walk::WithSource;
constexpr auto kNone = std::nullopt;

const testing_walk::Case kMultiLineCases[] = {
    // MPAsmLST: the line number stands at the start of the listing line below.
    {"mpasmlst_error_and_warning", "MPAsmLST",
     "MPASM listing\n"
     "Error: Symbol not previously defined (xyz)\n"
     "00012   0000 3000  movlw xyz\n"
     "Warning  :   Register in operand not in bank 0\n"
     "  00020 0001 0085  movwf TRISA\n",
     {{2, "prog.asm", 12, 0, "Symbol not previously defined (xyz)"},
      {1, "prog.asm", 20, 0, "Register in operand not in bank 0"}},
     WithSource("prog.asm")},
    {"mpasmlst_message_as_last_line_has_no_line", "MPAsmLST", "00001 nop\nError: at the end\n",
     {{2, "prog.asm", 0, 0, "at the end"}}, WithSource("prog.asm")},
    {"mpasmlst_message_below_message", "MPAsmLST",
     "Error: first\nError: second\n00007 x\n",
     {{2, kNone, 0, 0, "first"}, {2, kNone, 7, 0, "second"}}},
    {"mpasmlst_keyword_not_at_line_start", "MPAsmLST", " Error: indented\nLine 3: Warning: x\n", {}},

    // MicrotecH8: file from the source buffer, line in the marker line.
    {"microtech8_error_and_warning", "MicrotecH8",
     "   12  0000 MOV.W R1,R2\n"
     "*** ERROR (12) Undefined symbol\n"
     "  ** WARNING 34: value truncated\n"
     "TOTAL ERRORS 1\n",
     {{2, "main.src", 12, 0, "Undefined symbol"}, {1, "main.src", 34, 0, "value truncated"}},
     WithSource("main.src")},
    // A marker without a line number reports neither a line nor the text of
    // the message before it.
    {"microtech8_marker_without_number", "MicrotecH8",
     "*** ERROR (3) first\n*** ERROR: fatal problem\n",
     {{2, "main.src", 3, 0, "first"}, {2, "main.src", 0, 0, kNone}}, WithSource("main.src")},
    {"microtech8_leading_punctuation_skipped", "MicrotecH8", "** ERROR(5): 'X' unknown\n",
     {{2, kNone, 5, 0, "X' unknown"}}},

    // EiffelS: location line, message lines (joined as they are), class path.
    {"eiffels_message_and_class_path", "EiffelS",
     "Error code: VEEN in line 12 of class FOO:\n"
     "Unknown identifier `x'\n"
     " in routine `make'\n"
     "Class path : \"/home/u/foo.e\"\n"
     "-------\n",
     {{2, "/home/u/foo.e", 12, 0, "Unknown identifier `x' in routine `make'"}}},
    {"eiffels_class_path_first", "EiffelS",
     "Error in line 4 of class A:\nClass path : \"a.e\"\n", {{2, "a.e", 4, 0, kNone}}},
    {"eiffels_class_path_as_sixth_line_not_read", "EiffelS",
     "Error in line 4 of class A:\n1\n2\n3\n4\n5\nClass path : \"a.e\"\n", {{2, kNone, 4, 0, "12345"}}},
    // The location line ends the output: reported once, and the walk ends.
    {"eiffels_location_line_last", "EiffelS", "Syntax error in line 7 of class B:\n",
     {{2, kNone, 7, 0, kNone}}},
    // A second location line among the message lines is the next message,
    // not part of the first.
    {"eiffels_next_location_line_ends_message", "EiffelS",
     "Syntax error in line 3 of class A:\n"
     "bad token\n"
     "Syntax error in line 9 of class B:\n"
     "other\n"
     "Class path : \"b.e\"\n",
     {{2, kNone, 3, 0, "bad token"}, {2, "b.e", 9, 0, "other"}}},
    {"eiffels_no_location_line", "EiffelS", "Class path : \"a.e\"\nin line 3 x:\n", {}},

    // NewHighC: «E "file",Ln/Cm: message» and '|' continuation lines.
    {"newhighc_continued_message", "NewHighC", "E \"m.c\",L12/C5: bad\n|    more\nnext line\n",
     {{2, "m.c", 12, 5, "E bad more"}}},
    {"newhighc_warning_without_column", "NewHighC", "W \"x.c\",L7: careful\n",
     {{1, "x.c", 7, 0, "W careful"}}},
    // «L4/7»: a '/' without C carries no column; the column of the message
    // before does not stand.
    {"newhighc_slash_without_c", "NewHighC", "E \"a.c\",L3/C9: one\nE \"a.c\",L4/7: two\n",
     {{2, "a.c", 3, 9, "E one"}, {2, "a.c", 4, 0, "E two"}}},
    {"newhighc_continuation_on_last_line", "NewHighC", "E \"m.c\",L1/C1: a\n|b",
     {{2, "m.c", 1, 1, "E a|b"}}},
    {"newhighc_letter_case_ignored", "NewHighC", "e \"m.c\",l5/c2: low\n",
     {{2, "m.c", 5, 2, "E low"}}},
    {"newhighc_without_quoted_name", "NewHighC", "W nofile,L8: text\n", {{1, kNone, 8, 0, "W text"}}},
    // The name closes the line: the message starts at the line's end, never
    // behind it.
    {"newhighc_name_at_line_end", "NewHighC", "E x L12 \"m.c\"\n", {{2, "m.c", 12, 0, "E "}}},
    {"newhighc_two_messages", "NewHighC",
     "E \"a.c\",L1/C2: x\n|  y\nW \"b.c\",L3/C4: z\n",
     {{2, "a.c", 1, 2, "E x y"}, {1, "b.c", 3, 4, "W z"}}},

    // IntrolLink: «In File: 'name» lines first, then «Undefined symbol ...».
    {"introllink_in_file_keeps_closing_quote", "IntrolLink", "In File: 'main.o'\n",
     {{2, "main.o'", 0, 0, "Undefined symbols"}}},
    {"introllink_undefined_symbol", "IntrolLink", "Undefined symbol _foo referenced in file util.o\n",
     {{2, "util.o", 0, 0, "Undefined symbol _foo referenced in file util.o"}}},
    {"introllink_empty_name", "IntrolLink", "In File:  '\n", {{2, "", 0, 0, "Undefined symbols"}}},
    // The In File line below is found first; the Undefined symbol line above
    // it is then behind the cursor.
    {"introllink_in_file_lines_first", "IntrolLink",
     "Undefined symbol _x in file a.o\n"
     "In File: 'b.o\n"
     "Undefined symbol _y in file c.o\n",
     {{2, "b.o", 0, 0, "Undefined symbols"}, {2, "c.o", 0, 0, "Undefined symbol _y in file c.o"}}},
};

WALK_TABLE(SetBMultiLine, kMultiLineCases);

TEST(SetBMultiLine, MPAsmLSTCursorEndsOnTheMessageLine) {
  testing_walk::PrepareHost("Error: a\n00003 x\nrest\n");
  EXPECT_EQ(testing_walk::CallParser("MPAsmLST"), 2);
  EXPECT_EQ(GetLine(), 1);
  EXPECT_EQ(GetChar(), -1);

  testing_walk::PrepareHost("x\nError: last");
  EXPECT_EQ(testing_walk::CallParser("MPAsmLST"), 2);
  EXPECT_EQ(GetLine(), 2);
  EXPECT_EQ(GetChar(), -1);
}

TEST(SetBMultiLine, EiffelSCursorStaysAtTheLastLineRead) {
  testing_walk::PrepareHost("E in line 2 of X:\nmsg\nClass path : \"x.e\"\nafter\n");
  EXPECT_EQ(testing_walk::CallParser("EiffelS"), 2);
  EXPECT_EQ(GetLine(), 3);
  EXPECT_EQ(GetColumn(), 1);
}

TEST(SetBMultiLine, NewHighCCursorStaysOnTheLineNumber) {
  testing_walk::PrepareHost("E \"m.c\",L12/C5: bad\n|  more\n");
  EXPECT_EQ(testing_walk::CallParser("NewHighC"), 2);
  EXPECT_EQ(GetLine(), 1);
  EXPECT_EQ(GetChar(), '1');
}

}  // namespace
