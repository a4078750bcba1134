// Set D parsers that take the file and the line as tokens of the message
// line, over whole walks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/walk.h"

namespace {

using testing_walk::PrepareHost;
using testing_walk::Step;
using testing_walk::Walk;
using testing_walk::WalkCurrent;

std::vector<testing_walk::Case> Cases() {
  const std::string long_name(2000, 'f');
  return {
      // F77L3: the text from the next «Fatal - » line.
      {"F77L3_two_line_message", "F77L3",
       "File my prog.for, line 12: \n  x = 1\nFatal - undefined label\nFile b.for, line 3:\nFatal -\tsyntax\n",
       {{2, "my prog.for", 12, 0, "undefined label"}, {2, "b.for", 3, 0, "syntax"}}},
      {"F77L3_without_fatal_line", "F77L3", "File a.for, line 12: \nWarning - x\n", {}},

      // PowerPC: the file up to the closing quote, blanks and all.
      {"PowerPC_messages", "PowerPC", "\"a b.c\", line 12: bad\n\"c.c\",\tline 3:\n",
       {{2, "a b.c", 12, 0, "bad"}, {2, "c.c", 3, 0, ""}}},
      // A name longer than the work block is cut to fit it.
      {"PowerPC_long_name_cut_to_block", "PowerPC", "\"" + long_name + "\", line 4: m\n",
       {{2, long_name.substr(0, 1023), 4, 0, "m"}}},

      // HICROSS
      {"HICROSS_file_line_text", "HICROSS", "x.c(12): text here\nsub/y.c (7):\t: more\n",
       {{2, "x.c", 12, 0, "text here"}, {2, "sub/y.c", 7, 0, "more"}}},
      // The successors' severity words; a name with blanks is read whole
      // where the line has their form.
      {"HICROSS_severity_words_and_blank_names", "HICROSS",
       "Test1.c(570): WARNING C4448: Could not find the definition\n"
       "Test1.c(12): ERROR C1815: x not declared\n"
       "Test1.c(14): INFORMATION C4000: Condition always TRUE\n"
       "C:\\My Project\\Sources\\main.c(88): WARNING C1420: Result of function-call is ignored\n"
       "Test1.c(15): FATAL C1001: out of memory\n",
       {{1, "Test1.c", 570, 0, "WARNING C4448: Could not find the definition"},
        {2, "Test1.c", 12, 0, "ERROR C1815: x not declared"},
        {1, "Test1.c", 14, 0, "INFORMATION C4000: Condition always TRUE"},
        {1, "C:\\My Project\\Sources\\main.c", 88, 0, "WARNING C1420: Result of function-call is ignored"},
        {2, "Test1.c", 15, 0, "FATAL C1001: out of memory"}}},

      // D3AS: the word before the file decides.
      {"D3AS_error_and_warning", "D3AS", "as:ERROR:foo.s, line 12: bad\nas:warning:bar.s line 3: w\n",
       {{2, "foo.s", 12, 0, "bad"}, {1, "bar.s", 3, 0, "w"}}},

      // D3CA: the ':' is a delimiter, so a drive letter is the whole name.
      {"D3CA_plain_and_drive", "D3CA", "a.c: 12: msg\nC:\\src\\a.c: 12: other\n",
       {{2, "a.c", 12, 0, "msg"}, {2, "C", 0, 0, "12: other"}}},

      // D3CB: a blank cuts the name.
      {"D3CB_plain_and_blank_in_name", "D3CB", "\"a.c\", line 7: text\n\"a b.c\", line 8: more\n",
       {{2, "a.c", 7, 0, "text"}, {2, "a", 0, 0, "8: more"}}},
      {"D3CB_empty_text", "D3CB", "\"a.c\", line 7:\n\"b.c\", line 8: x\n", {{2, "a.c", 7, 0, ""}, {2, "b.c", 8, 0, "x"}}},

      // NeuronC: the whole next line is the text; on the last line the line
      // itself.
      {"NeuronC_text_on_next_line", "NeuronC",
       "Error: a.nc, 12\n  missing semicolon\nWarning: \"b.nc\" (3)\n  unused\nWarning: c.nc, 4",
       {{2, "a.nc", 12, 0, "  missing semicolon"}, {1, "b.nc", 3, 0, "  unused"},
        {1, "c.nc", 4, 0, "Warning: c.nc, 4"}}},
      {"NeuronC_tokens_run_out", "NeuronC", "Error: a.nc\nx\nError: b.nc, 2\ny\n", {{2, "b.nc", 2, 0, "y"}}},
  };
}

WALK_TABLE(SetDTokenField, Cases());

// The others clear line, column and text at entry; HICROSS clears nothing,
// so fields it does not set keep the values of an earlier message.
TEST(SetDTokenField, ClearingAtEntry) {
  PrepareHost("x.c(12): text\n");
  ERRORCOLUMN(7);
  EXPECT_EQ(WalkCurrent("HICROSS"), (std::vector<Step>{{2, "x.c", 12, 7, "text"}}));

  PrepareHost("a.c: 12: msg\n");
  ERRORCOLUMN(7);
  EXPECT_EQ(WalkCurrent("D3CA"), (std::vector<Step>{{2, "a.c", 12, 0, "msg"}}));
}

// A line that runs out of tokens ends the walk with the file already set.
TEST(SetDTokenField, FileKeptWhenTokensRunOut) {
  EXPECT_EQ(Walk("NeuronC", "Error: a.nc\nx\n"), std::vector<Step>{});
  EXPECT_EQ(host::CurrentRecord().file, "a.nc");
  EXPECT_EQ(host::CurrentRecord().line, 0);
}

}  // namespace
