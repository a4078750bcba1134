// Set D parsers of listings whose file comes from a header near the top of
// the output or from the source buffer, over whole walks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/walk.h"

namespace {

using testing_walk::CallParser;
using testing_walk::PrepareHost;
using testing_walk::Setup;
using testing_walk::Step;
using testing_walk::Walk;
constexpr auto kNone = std::nullopt;

Setup Source(const std::string& name) { return testing_walk::WithSource(name); }

std::vector<testing_walk::Case> Cases() {
  return {
      // MicrotecNewH8: the number of the listing line above replaces the one
      // in the message.
      {"MicrotecNewH8_error_and_warning", "MicrotecNewH8",
       "   10  0000  mov r0,r1\n** ERROR (12) undefined symbol\n   11  0002  add\n   *\tWARNING 13: unused\n",
       {{2, "prog.src", 10, 0, "undefined symbol"}, {1, "prog.src", 11, 0, "unused"}}, Source("prog.src")},
      // On the first line there is no listing line: the message's number
      // stands and the message below it is not passed over.
      {"MicrotecNewH8_first_line", "MicrotecNewH8", "** ERROR (5) first\n** ERROR (6) second\n",
       {{2, "p.src", 5, 0, "first"}, {2, "p.src", 0, 0, "second"}}, Source("p.src")},
      // No number: the text behind the keyword, not an earlier text.
      {"MicrotecNewH8_without_number", "MicrotecNewH8", "1 x\n** ERROR (2) a\n** WARNING  odd thing\n",
       {{2, "p.src", 1, 0, "a"}, {1, "p.src", 0, 0, "odd thing"}}, Source("p.src")},
      {"MicrotecNewH8_keyword_in_lower_case", "MicrotecNewH8", "** error (1) x\n", {}, Source("p.src")},

      // BSOAsm196: the first header serves every message; a WARNING gives 1.
      {"BSOAsm196_first_header_serves_all", "BSOAsm196",
       "   SOURCE FILE: PROG.A96\n*** ERROR #12 IN STMT 4 (LINE 20) BAD OPERAND\n"
       "SOURCE\tFILE:  OTHER.A96\n*** WARNING #3 IN STMT 9 (LINE 33)   X\n",
       {{2, "PROG.A96", 20, 0, "BAD OPERAND"}, {1, "PROG.A96", 33, 0, "X"}}},
      {"BSOAsm196_without_header", "BSOAsm196", "*** ERROR #1 IN STMT 1 (LINE 2) X\n", {}},

      // IntrolC68331: numbers above 32767 come out negative.
      {"IntrolC68331_listing_lines", "IntrolC68331",
       "File:  prog.c\n12: x = y;\n******   undefined y\n40000: z;\n****** big\n",
       {{2, "prog.c", 12, 0, "undefined y"}, {2, "prog.c", -25536, 0, "big"}}},
      {"IntrolC68331_without_file_header", "IntrolC68331", "12: x;\n****** m\n", {}},
      {"IntrolC68331_without_listing_line", "IntrolC68331", "File: a.c\n****** m\n", {}},

      // MasmA51: a WARNING gives 1.
      {"MasmA51_header_and_messages", "MasmA51",
       "ASSEMBLER INVOKED BY: C:\\BIN\\A51.EXE PROG.A51 DEBUG\n*** ERROR #1, LINE #20, BAD OPERAND\n"
       "*** WARNING #2, LINE #40000, X\n",
       {{2, "PROG.A51", 20, 0, "BAD OPERAND"}, {1, "PROG.A51", -25536, 0, "X"}}},
      {"MasmA51_lower_case_extension_not_found", "MasmA51",
       "ASSEMBLER INVOKED BY: A51 prog.a51\n*** ERROR #1, LINE #20, BAD\n", {}},
  };
}

WALK_TABLE(SetDListingHeader, Cases());

// After a call the cursor is at the end of the message line, however far
// the header and listing searches went.
const testing_walk::CursorCase kCursorCases[] = {
    {"MicrotecNewH8", "MicrotecNewH8", "1 x\n** ERROR (1) m\nnext\n", 2, 2},
    {"BSOAsm196", "BSOAsm196", "SOURCE FILE: A\n*** ERROR #1 IN STMT 1 (LINE 2) X\nnext\n", 2, 2},
    {"IntrolC68331", "IntrolC68331", "File: a.c\n1: x\n****** m\nnext\n", 2, 3},
    {"MasmA51", "MasmA51", "ASSEMBLER INVOKED BY: A51 P.A51\n*** ERROR #1, LINE #2, X\nnext\n", 2, 2},
};

CURSOR_TABLE(SetDListingHeader, kCursorCases);

// IntrolC68331 has set the text before it finds no «File:» header.
TEST(SetDListingHeader, IntrolTextSetWithoutHeader) {
  EXPECT_EQ(Walk("IntrolC68331", "12: x;\n****** m\n"), std::vector<Step>{});
  EXPECT_EQ(host::CurrentRecord().message, "m");
  EXPECT_EQ(host::CurrentRecord().line, 12);
  EXPECT_FALSE(host::CurrentRecord().has_file);
}

}  // namespace
