// Set A parsers of one-line messages over whole walks: each message line is
// reported once, in order, with the fields its tool prints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/walk.h"

namespace {

using testing_walk::Step;
using testing_walk::Walk;
constexpr auto kNone = std::nullopt;

// A fixed-column line: the file word, the line number at offset 45, the
// column at offset 51 and the message from offset 54.
std::string UniBenchLine(const std::string& file, const std::string& line, const std::string& column,
                         const std::string& message) {
  std::string s = file;
  s.resize(45, ' ');
  s += line;
  s.resize(51, ' ');
  s += column;
  s.resize(54, ' ');
  return s + message;
}

std::vector<testing_walk::Case> Cases() {
  return {
      // Sierra
      {"Sierra_warning_and_error", "Sierra",
       "compiling foo.c\nfoo.c, 12: warning: x not set\nfoo.c, 14: error: x not set\n",
       {{1, "foo.c", 12, 0, "x not set"}, {2, "foo.c", 14, 0, "error: x not set"}}},
      {"Sierra_nothing_behind_colons_clears_message", "Sierra", "a.c, 1: warning: first\nfoo.c, 12:\n",
       {{1, "a.c", 1, 0, "first"}, {2, "foo.c", 12, 0, kNone}}},

      // VLC
      {"VLC_colon_is_error_else_warning", "VLC", "foo.c(12): E1 bad token\nfoo.c(13) W2 odd cast\n",
       {{2, "foo.c", 12, 0, "bad token"}, {1, "foo.c", 13, 0, "odd cast"}}},
      {"VLC_number_at_text_end", "VLC", "f(12", {{1, "f", 12, 0, ""}}},

      // Avocet and ZilogZ8 read the same layout the same way.
      {"Avocet_file_line_message", "Avocet", "a.asm: 12: undefined symbol\nb.asm:3:x\n",
       {{2, "a.asm", 12, 0, "undefined symbol"}, {2, "b.asm", 3, 0, "x"}}},
      {"ZilogZ8_file_line_message", "ZilogZ8", "a.asm: 12: undefined symbol\nb.asm:3:x\n",
       {{2, "a.asm", 12, 0, "undefined symbol"}, {2, "b.asm", 3, 0, "x"}}},
      {"Avocet_empty_message", "Avocet", "a.asm:4:\n", {{2, "a.asm", 4, 0, ""}}},

      // Watcom
      {"Watcom_warning_and_error", "Watcom",
       "foo.c(7): Warning! W201: unreachable code\nfoo.c(9) : Error! E1009: bad: thing\n",
       {{1, "foo.c", 7, 0, "unreachable code"}, {2, "foo.c", 9, 0, "bad: thing"}}},
      {"Watcom_message_at_text_end", "Watcom", "foo.c(7): Error! E1:", {{2, "foo.c", 7, 0, ""}}},
      // Notes, and names with blanks: the file is all text before the
      // location; a note keeps its word.
      {"Watcom_notes_and_names_with_blanks", "Watcom",
       "a.c(3): Note! N2002: 'f' defined in: a.c(1)\n"
       "C:\\My Dir\\b.c(12): Error! E1009: Expecting ';' but found '}'\n"
       "C:\\My Dir\\b.c(14) : Warning! W202: Symbol 'x' has been defined, but not referenced\n",
       {{1, "a.c", 3, 0, "Note! N2002: 'f' defined in: a.c(1)"},
        {2, "C:\\My Dir\\b.c", 12, 0, "Expecting ';' but found '}'"},
        {1, "C:\\My Dir\\b.c", 14, 0, "Symbol 'x' has been defined, but not referenced"}}},

      // IntelC386
      {"IntelC386_error_and_warning", "IntelC386",
       "*** ERROR AT LINE 5 OF A.C: bad thing\n*** WARNING AT LINE 8 OF B.C: unused\n",
       {{2, "A.C", 5, 0, "bad thing"}, {1, "B.C", 8, 0, "unused"}}},
      // Lines that stop short report the missing fields as none, not the
      // previous message's.
      {"IntelC386_short_lines", "IntelC386",
       "*** ERROR AT LINE 5 OF A.C: bad\n*** REMARK AT LINE 6 OF\n*** ERROR AT LINE 7 OF B.C\n"
       "*** ERROR AT LINE 8 OF C.C:",
       {{2, "A.C", 5, 0, "bad"}, {1, kNone, 6, 0, kNone}, {2, "B.C", 7, 0, kNone}, {2, "C.C", 8, 0, kNone}}},

      // iC96
      {"iC96_keywords_in_any_case", "iC96",
       "*** Remark 3 of a.c: text\n*** error 12 OF b.c: x\n*** WARNING 1 of c.c:   y\n",
       {{1, "a.c", 3, 0, "text"}, {2, "b.c", 12, 0, "x"}, {1, "c.c", 1, 0, "y"}}},
      {"iC96_unknown_keyword_is_skipped", "iC96", "*** Note 4 of a.c: y\n*** Error 1 of a.c: z\n",
       {{2, "a.c", 1, 0, "z"}}},
      // Lines longer than a common line read are taken whole.
      {"iC96_long_line", "iC96", "*** Error 2 of a.c: " + std::string(40000, 'x') + "\n",
       {{2, "a.c", 2, 0, std::string(40000, 'x')}}},
      // Past the severity a stop keeps it: no space behind the file word.
      {"iC96_stop_after_severity", "iC96", "*** Error 7 of nofile:", {{2, kNone, 7, 0, kNone}}},

      // ThompsonAWK
      {"ThompsonAWK_file_line_message", "ThompsonAWK",
       "awk: fatal error in prog.awk near line 4: syntax error\n",
       {{2, "prog.awk", 4, 0, "syntax error"}}},
      // Without a ':' behind the number, what follows the number is the
      // message; without even a number the line is an error of the file.
      {"ThompsonAWK_short_lines", "ThompsonAWK",
       "awk: fatal error in a.awk line 9 bad thing\nawk: fatal error in b.awk line 3\n"
       "awk: fatal error in c.awk",
       {{2, "a.awk", 9, 0, "bad thing"}, {2, "b.awk", 3, 0, kNone}, {2, "c.awk", 0, 0, kNone}}},

      // VHDL
      {"VHDL_warning_and_error", "VHDL",
       "WARNING: top.vhd(30): signal never read\n** ERROR:\t  top.vhd(31): bad\n",
       {{1, "top.vhd", 30, 0, "signal never read"}, {2, "top.vhd", 31, 0, "bad"}}},
      {"VHDL_empty_message", "VHDL", "ERROR: a.vhd(1):", {{2, "a.vhd", 1, 0, ""}}},

      // MSLink
      {"MSLink_module_as_file", "MSLink",
       "a.obj(a.c) : error L2029: '_f' : unresolved external\n"
       "LINK : x.lib(m.obj) : warning L4051: cannot find library\n",
       {{2, "a.c", 0, 0, "'_f' : unresolved external"}, {1, "m.obj", 0, 0, "cannot find library"}}},
      // Today's LNK messages, in order with the older form: the object, or a
      // library's member, is the file; LINK itself and the program it makes
      // name none (not the one before). The project MSBuild appends is not
      // part of the message.
      {"MSLink_today_forms", "MSLink",
       "main.obj : error LNK2019: unresolved external symbol _foo referenced in function _main "
       "[C:\\src\\proj.vcxproj]\n"
       "LINK : fatal error LNK1181: cannot open input file 'x.obj'\n"
       "a.obj(a.c) : error L2029: '_f' : unresolved external\n"
       "LINK : warning LNK4098: defaultlib 'MSVCRT' conflicts with use of other libs\n"
       "libcmt.lib(crt0.obj) : error LNK2019: unresolved external symbol _main\n"
       "C:\\src\\Debug\\app.exe : fatal error LNK1120: 1 unresolved externals\n"
       "C:\\My Libs\\util.lib(io.obj) : warning LNK4006: _x already defined; second definition ignored\n",
       {{2, "main.obj", 0, 0, "error LNK2019: unresolved external symbol _foo referenced in function _main"},
        {2, kNone, 0, 0, "fatal error LNK1181: cannot open input file 'x.obj'"},
        {2, "a.c", 0, 0, "'_f' : unresolved external"},
        {1, kNone, 0, 0, "warning LNK4098: defaultlib 'MSVCRT' conflicts with use of other libs"},
        {2, "crt0.obj", 0, 0, "error LNK2019: unresolved external symbol _main"},
        {2, kNone, 0, 0, "fatal error LNK1120: 1 unresolved externals"},
        {1, "io.obj", 0, 0, "warning LNK4006: _x already defined; second definition ignored"}}},

      // SGIFortran77
      {"SGIFortran77_error_and_warning", "SGIFortran77",
       "Error on line 12 of prog.f: syntax error\nWarning on line 3 of b.f:\n",
       {{2, "prog.f", 12, 0, "syntax error"}, {1, "b.f", 3, 0, ""}}},

      // UNIBench
      {"UNIBench_fixed_columns", "UNIBench",
       "12 header\n" + UniBenchLine("main.c", "17", "4", "undefined name") + "\n",
       {{2, "main.c", 17, 4, "undefined name"}}},
      {"UNIBench_55_characters_one_character_message", "UNIBench", UniBenchLine("m.c", "2", "9", "x"),
       {{2, "m.c", 2, 9, "x"}}},
      {"UNIBench_54_characters_is_skipped", "UNIBench",
       UniBenchLine("m.c", "2", "9", "") + "\n" + UniBenchLine("m.c", "3", "1", "later") + "\n",
       {{2, "m.c", 3, 1, "later"}}},

      // ALink
      {"ALink_object_as_file", "ALink", "Error[12]: undefined symbol (mod.obj)\n",
       {{2, "mod.obj)", 0, 0, "undefined symbol "}}},
      // Nothing behind the '(' reports no file rather than the last one.
      {"ALink_nothing_behind_paren", "ALink", "Error[1]: a (x.obj)\nError[2]: b (  \n",
       {{2, "x.obj)", 0, 0, "a "}, {2, kNone, 0, 0, "b "}}},
      {"ALink_no_paren_reports_only_severity", "ALink", "Error[3]: no object\n", {{2, kNone, 0, 0, kNone}}},
  };
}

WALK_TABLE(SetASingleLine, Cases());

// Every parser of the set: a log without its messages ends the walk at once,
// and the cursor of a reported message ends on that line's end.
TEST(SetASingleLine, NoMessagesAndCursorAtLineEnd) {
  const std::vector<std::pair<std::string, std::string>> first_lines = {
      {"Sierra", "foo.c, 12: warning: x"},
      {"VLC", "foo.c(12): E1 bad"},
      {"Avocet", "a.asm: 12: x"},
      {"ZilogZ8", "a.asm: 12: x"},
      {"Watcom", "foo.c(7): Warning! W201: x"},
      {"IntelC386", "*** ERROR AT LINE 5 OF A.C: x"},
      {"iC96", "*** Remark 3 of a.c: x"},
      {"ThompsonAWK", "awk: fatal error in p.awk line 4: x"},
      {"VHDL", "ERROR: top.vhd(30): x"},
      {"MSLink", "a.obj(a.c) : error L2029: x"},
      {"SGIFortran77", "Error on line 12 of prog.f: x"},
      {"UNIBench", UniBenchLine("main.c", "17", "4", "x")},
      {"ALink", "Error[12]: x (m.obj)"},
  };
  for (const auto& [parser, line] : first_lines) {
    SCOPED_TRACE(parser);
    EXPECT_EQ(Walk(parser, "  \n"), std::vector<Step>{});
    testing_walk::PrepareHost("  1 header\n" + line + "\n  2 trailer\n");
    EXPECT_NE(testing_walk::CallParser(parser), 0);
    EXPECT_EQ(GetLine(), 2);
    EXPECT_EQ(GetChar(), -1);
    EXPECT_EQ(testing_walk::CallParser(parser), 0);
  }
}

// A line VLC accepts without a '(' cannot be cut: it is skipped, and the
// message below it is reported with its own file.
TEST(SetASingleLine, VLCLineWithoutParenthesis) {
  EXPECT_EQ(Walk("VLC", "version 2 ready\nfoo.c(1): E1 x\n"), (std::vector<Step>{{2, "foo.c", 1, 0, "x"}}));
}

}  // namespace
