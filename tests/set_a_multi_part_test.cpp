// Set A parsers that cut messages by tokens, by keyword, over two lines or
// several per line, over whole walks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/walk.h"

namespace {

namespace fs = std::filesystem;
using testing_walk::CallParser;
using testing_walk::PrepareHost;
using testing_walk::Step;
using testing_walk::Walk;
using testing_walk::WithSource;
constexpr auto kNone = std::nullopt;

std::vector<testing_walk::Case> Cases() {
  const std::string long_token(2000, 'x');
  std::vector<testing_walk::Case> cases = {
      // AcuCobol
      {"AcuCobol_warning_and_error", "AcuCobol",
       "PROG.CBL, line 12: Warning: data truncated\nPROG.CBL, line 14: Error: bad\n",
       {{1, "PROG.CBL", 12, 0, "Warning: data truncated"}, {2, "PROG.CBL", 14, 0, "Error: bad"}}},
      {"AcuCobol_no_comma_cuts_at_colon", "AcuCobol", "sub/prog.cbl: LINE 7: Error: x\n",
       {{2, "sub/prog.cbl", 7, 0, "Error: x"}}},
      // Relative names that start with a dot.
      {"AcuCobol_name_starts_with_dot", "AcuCobol",
       "./src/prog.cbl, line 3: Warning: x\n..\\COPY\\A.CPY, line 7: Undefined data item: WS-X\n",
       {{1, "./src/prog.cbl", 3, 0, "Warning: x"}, {2, "..\\COPY\\A.CPY", 7, 0, "Undefined data item: WS-X"}}},

      // MicrotecC
      {"MicrotecC_rooted_name_takes_source_drive", "MicrotecC",
       "\"\\src\\a.c\", line 8 pos 3; (E) undeclared\n\"b.c\", line 9 pos 1; (W) unused\n",
       {{2, "D:\\src\\a.c", 8, 3, "(E) undeclared"}, {1, "b.c", 9, 1, "(W) unused"}},
       WithSource("D:\\proj\\main.c")},
      // Without «pos » the column is 0, not the previous message's.
      {"MicrotecC_without_pos_no_column", "MicrotecC",
       "\"a.c\", line 8 pos 3; (E) x\n\"b.c\", line 9 ; (W) unused\n",
       {{2, "a.c", 8, 3, "(E) x"}, {1, "b.c", 9, 0, "(W) unused"}}},
      {"MicrotecC_rooted_name_without_source_buffer", "MicrotecC", "\"/src/a.c\", line 8 POS 2; (E) x\n",
       {{2, "/src/a.c", 8, 2, "(E) x"}}},
      {"MicrotecC_text_ends_at_semicolon", "MicrotecC", "\"c.c\", line 4 ;", {{1, "c.c", 4, 0, ""}}},

      // WhitesmithC and White68 read the same layout the same way.
      {"WhitesmithC_error_and_warning", "WhitesmithC",
       "#error p1 a.c:42 missing ;\n#warning p2 C:\\x\\b.c:7  unused x\n",
       {{2, "a.c", 42, 0, "missing ;"}, {1, "C:\\x\\b.c", 7, 0, "unused x"}}},
      {"White68_error_and_warning", "White68",
       "#error p1 a.c:42 missing ;\n#warning p2 C:\\x\\b.c:7  unused x\n",
       {{2, "a.c", 42, 0, "missing ;"}, {1, "C:\\x\\b.c", 7, 0, "unused x"}}},
      {"WhitesmithC_keyword_case_is_skipped", "WhitesmithC", "#ERROR p1 a.c:42 x\n#error p1 a.c:1 y\n",
       {{2, "a.c", 1, 0, "y"}}},
      // Nothing behind the location word, or no pass name before it.
      {"WhitesmithC_short_lines", "WhitesmithC", "#error p1 a.c:42 \n#warning b.c:5\t\n",
       {{2, "a.c", 42, 0, ""}, {1, "b.c", 5, 0, ""}}},

      // Asm56
      {"Asm56_numbered_layout", "Asm56",
       "**** 12 [t.asm 34]: ERROR --- Undefined symbol\n**** 13 [u.asm 2]: WARNING --- Odd\n",
       {{2, "t.asm", 34, 0, "Undefined symbol"}, {1, "u.asm", 2, 0, "Odd"}}},
      {"Asm56_bracket_layout", "Asm56", "***** [lnk t.asm,Line 7]: WARNING --- Unused label]\n",
       {{1, "t.asm", 7, 0, "Unused label"}}},
      // Texts that end before the message: the severity stands, no message.
      {"Asm56_text_ends_before_message", "Asm56",
       "**** 1 [a.asm 3]: ERROR\n**** 2 [a.asm 4]: ERROR -\n**** 3 [a.asm 5]: WARNING --\n"
       "**** 4 [a.asm 6]: ERROR ---",
       {{2, "a.asm", 3, 0, kNone}, {2, "a.asm", 4, 0, kNone}, {1, "a.asm", 5, 0, kNone},
        {2, "a.asm", 6, 0, kNone}}},
      {"Asm56_text_ends_behind_colon", "Asm56", "**** 1 [a.asm 3]:", {}},

      // ByteCraftC: each message once (the cursor leaves the line).
      {"ByteCraftC_four_tokens", "ByteCraftC", "ERROR a.c 12:5: bad\nWARNING b.c 3:1: w\n",
       {{2, "a.c", 12, 5, " bad"}, {1, "b.c", 3, 1, " w"}}},
      {"ByteCraftC_keyword_must_be_exact", "ByteCraftC", "ERROR: a.c 1:1: x\nerror a.c 1:1: y\n", {}},
      {"ByteCraftC_ERRORS_is_no_keyword", "ByteCraftC", "ERRORS a.c 1:1: x\n", {}},
      {"ByteCraftC_tokens_run_out", "ByteCraftC", "ERROR a.c\n", {{2, "a.c", 0, 0, kNone}}},
      {"ByteCraftC_long_token_cut_to_block", "ByteCraftC", "ERROR " + long_token + " 1:2: m\n",
       {{2, long_token.substr(0, 1023), 1, 2, " m"}}},

      // BorlandMake: the text behind the keyword, no file; each line once.
      {"BorlandMake_keywords", "BorlandMake",
       "Fatal: 'x.obj' does not exist\nWarning: y\nError: z\nfatal: not a message\n",
       {{2, kNone, 0, 0, "'x.obj' does not exist"}, {1, kNone, 0, 0, "y"}, {2, kNone, 0, 0, "z"}}},
      // A failed command: the whole line is the message.
      {"BorlandMake_failed_command", "BorlandMake",
       "MAKE Version 5.43  Copyright (c) 1987, 2019 Embarcadero Technologies, Inc.\n"
       "\tbcc32c -c main.cpp\n** error 1 ** deleting main.obj\n",
       {{2, kNone, 0, 0, "** error 1 ** deleting main.obj"}}},

      // CrossCode (lookups along INC are tested below).
      {"CrossCode_kinds", "CrossCode",
       "x:\"a.c\"line 3: warning dead code\nx:\"a.c\"line 4: info note\ny:\"b.c\"line 5: error bad\n",
       {{1, "a.c", 3, 0, "warning dead code"}, {1, "a.c", 4, 0, "info note"}, {2, "b.c", 5, 0, "error bad"}}},

      // Intermet
      {"Intermet_continuation_and_last_line", "Intermet",
       ":E1:a.c:12: undefined x\n   continued here\n:W2:b.c:3 Warning: y\n:E3:c.c:4: z\n",
       {{2, "a.c", 12, 0, "undefined x   continued here"}, {1, "b.c", 3, 0, "Warning: y"},
        {2, "c.c", 4, 0, "z"}}},
      // The message line is the last line, with a line above it: reported
      // once.
      {"Intermet_message_on_last_line", "Intermet", "header\n:E1:a.c:5: last",
       {{2, "a.c", 5, 0, "last"}}},
      {"Intermet_warning_in_any_case", "Intermet", ":W1:a.c:1: see WARNING\n", {{1, "a.c", 1, 0, "see WARNING"}}},
      {"Intermet_word_without_message_is_skipped", "Intermet", ":E1:a.c:5:\n:E1:a.c:6: x\n", {{2, "a.c", 6, 0, "x"}}},
      // A ':' in front of offset 4 leaves no room for a file.
      {"Intermet_no_file_is_skipped", "Intermet", ":11: x\n:E1:a.c:6: y\n", {{2, "a.c", 6, 0, "y"}}},

      // MapInfo
      {"MapInfo_messages_of_one_line", "MapInfo", "(a.mb:7) Bad name. Missing quote.\n",
       {{2, "a.mb", 7, 0, "Bad name."}, {2, "a.mb", 7, 0, "Missing quote."}}},
      {"MapInfo_next_line_after_used_up", "MapInfo", "(a.mb:7) One.   Two. \nnoise\n(b.mb:9) Three\n",
       {{2, "a.mb", 7, 0, "One."}, {2, "a.mb", 7, 0, "Two."}, {2, "b.mb", 9, 0, "Three"}}},
  };
  return cases;
}

WALK_TABLE(SetAMultiPart, Cases());

// AcuCobol and MicrotecC leave the cursor at the mark in front of the line
// number; ByteCraftC and BorlandMake at the end of the matched line.
const testing_walk::CursorCase kCursorCases[] = {
    {"AcuCobol_at_the_line_number_mark", "AcuCobol", "PROG.CBL, line 12: Warning: x\n", 1, 1, 16},
    {"MicrotecC_at_the_line_number_mark", "MicrotecC", "\"a.c\", line 8 pos 3; (E) x\n", 2, 1, 13},
    {"ByteCraftC_at_the_line_end", "ByteCraftC", "x\nERROR a.c 1:2: m\nERROR a.c 1:2: m\n", 2, 2},
    {"BorlandMake_at_the_line_end", "BorlandMake", "x\nError: m\nError: m\n", 2, 2},
};

CURSOR_TABLE(SetAMultiPart, kCursorCases);

// A MicrotecC line without ';' is skipped after it reported file, line and
// column; the next message shows none of them.
TEST(SetAMultiPart, MicrotecCWithoutSemicolon) {
  EXPECT_EQ(Walk("MicrotecC", "\"c.c\", line 4 pos 2 oops\n\"d.c\", line 5 ; x\n"),
            (std::vector<Step>{{1, "d.c", 5, 0, "x"}}));
}

// CrossCode looks an included file up along INC only when it does not exist
// in the current directory.
class CrossCodeInclude : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("doviriva_crosscode_" + std::to_string(::getpid()));
    fs::create_directories(root_ / "cwd");
    fs::create_directories(root_ / "inc");
    fs::create_directories(root_ / "empty");
    std::ofstream(root_ / "inc" / "b.h") << "x\n";
    setup_.current_dir = (root_ / "cwd").string();
    const char* old = std::getenv("INC");
    if (old) saved_inc_ = old;
  }
  void TearDown() override {
    if (saved_inc_)
      setenv("INC", saved_inc_->c_str(), 1);
    else
      unsetenv("INC");
    fs::remove_all(root_);
  }
  std::string Dir(const char* name) const { return (root_ / name).string(); }

  fs::path root_;
  testing_walk::Setup setup_;
  std::optional<std::string> saved_inc_;
};

TEST_F(CrossCodeInclude, FoundAlongInc) {
  setenv("INC", (Dir("empty") + ";;" + Dir("inc")).c_str(), 1);
  EXPECT_EQ(Walk("CrossCode", "x:\"b.h\"(a.c)line 9: error bad\n", setup_),
            (std::vector<Step>{{2, Dir("inc") + "\\b.h", 9, 0, "error bad"}}));
}

TEST_F(CrossCodeInclude, NotLookedUp) {
  setenv("INC", Dir("inc").c_str(), 1);
  // Not an included-file message.
  EXPECT_EQ(Walk("CrossCode", "x:\"b.h\"line 9: error bad\n", setup_),
            (std::vector<Step>{{2, "b.h", 9, 0, "error bad"}}));
  // The file exists in the current directory.
  std::ofstream(root_ / "cwd" / "b.h") << "x\n";
  EXPECT_EQ(Walk("CrossCode", "x:\"b.h\"(a.c)line 9: error bad\n", setup_),
            (std::vector<Step>{{2, "b.h", 9, 0, "error bad"}}));
}

TEST_F(CrossCodeInclude, NoIncOrNotFound) {
  unsetenv("INC");
  EXPECT_EQ(Walk("CrossCode", "x:\"b.h\"(a.c)line 9: warning w\n", setup_),
            (std::vector<Step>{{1, "b.h", 9, 0, "warning w"}}));
  setenv("INC", Dir("empty").c_str(), 1);
  EXPECT_EQ(Walk("CrossCode", "x:\"b.h\"(a.c)line 9: warning w\n", setup_),
            (std::vector<Step>{{1, "b.h", 9, 0, "warning w"}}));
}

// MapInfo's remembered line is dropped when a walk starts afresh, and after
// its last message the next call searches on.
TEST(SetAMultiPart, MapInfoStateStartsFresh) {
  PrepareHost("(a.mb:7) One. Two.\n");
  EXPECT_EQ(CallParser("MapInfo"), 2);
  EXPECT_EQ(host::CurrentRecord().message, "One.");
  EXPECT_EQ(state::HeldStrings(), 1);

  EXPECT_EQ(Walk("MapInfo", "(b.mb:1) X.\n"), (std::vector<Step>{{2, "b.mb", 1, 0, "X."}}));
  EXPECT_EQ(state::HeldStrings(), 0);
}

}  // namespace
