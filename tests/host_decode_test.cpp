// Messy logs: colour escapes, byte-order marks, UTF-16, per-line prefixes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "host/decode.h"

namespace {

std::string ReadData(const char* name) {
  std::ifstream in(std::string(DOVIRIVA_SOURCE_DIR) + "/tests/data/" + name, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A log captured from this machine's gcc with -fdiagnostics-color=always
// decodes to exactly what gcc prints without colour.
TEST(HostDecode, ColouredGccOutputEqualsPlainOutput) {
  std::string coloured = ReadData("gcc-color.log");
  ASSERT_NE(coloured.find("\x1b["), std::string::npos);
  EXPECT_EQ(host::DecodeLog(coloured), ReadData("gcc-plain.log"));
}

TEST(HostDecode, Table) {
  struct Case {
    const char* name;
    std::string raw;
    std::string decoded;
  } cases[] = {
      {"utf8_bom_dropped", "\xef\xbb\xbf" "a.c:1: x\n", "a.c:1: x\n"},
      {"utf16le_with_bom", std::string("\xff\xfe" "a\0.\0c\0:\0" "1\0\r\0\n\0", 16), "a.c:1\r\n"},
      {"utf16be_with_bom", std::string("\xfe\xff\0a\0\xe9", 6), "a\xc3\xa9"},
      {"utf16_surrogate_pair", std::string("\xff\xfe\x3d\xd8\x00\xde", 6), "\xf0\x9f\x98\x80"},
      {"cursor_moves_and_erase", "\x1b[2K\x1b[1Gdone\n", "done\n"},
      {"window_title", "\x1b]0;make\x07x", "x"},
      {"title_ended_by_st", "\x1b]2;t\x1b\\y", "y"},
      {"lone_escape_at_end", "ab\x1b", "ab"},
      {"latin1_bytes_kept", "caf\xe9\n", "caf\xe9\n"},
      {"progress_carriage_return_kept", "10%\r20%\n", "10%\r20%\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(host::DecodeLog(c.raw), c.decoded) << c.name;
}

TEST(HostDecode, NulBytesAreReadAsQuestionMarksAndCounted) {
  host::DecodeNotes notes;
  EXPECT_EQ(host::DecodeLog(std::string("a\nb\0c\0\nd", 8), &notes), "a\nb?c?\nd");
  EXPECT_EQ(notes.nuls, 2u);
  EXPECT_EQ(notes.first_nul_line, 2u);
  host::DecodeNotes none;
  EXPECT_EQ(host::DecodeLog("plain\n", &none), "plain\n");
  EXPECT_EQ(none.nuls, 0u);
}

TEST(HostDecode, StripLinePrefix) {
  std::string text = "2026-12-22T10:00:01.123Z a.c:1: x\n2026-12-22T10:00:02.000Z b.c:2: y\nplain";
  std::string error;
  ASSERT_TRUE(host::StripLinePrefix(text, R"(\d{4}-\d\d-\d\dT[0-9:.]+Z )", &error));
  EXPECT_EQ(text, "a.c:1: x\nb.c:2: y\nplain");
  EXPECT_FALSE(host::StripLinePrefix(text, "(", &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
