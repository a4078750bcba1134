// Host buffers, cursor moves, saved positions, marks, strings and balance.
#include <gtest/gtest.h>

#include <string>

#include "host/host.h"

namespace {

BufferHandle Load(const std::string& text) {
  host::Reset();
  BufferHandle b = host::CreateBuffer("out", text, true);
  SetCurrentBuffer(b);
  return b;
}

std::string LineText() {
  char* s = GetLineText(0x7fff);
  std::string out = s ? s : "<null>";
  FreeString(s);
  return out;
}

TEST(HostBuffer, LoadNormalisesLineEnds) {
  struct Case {
    const char* in;
    const char* stored;
  } cases[] = {
      {"a\r\nb\r\n", "a\nb"}, {"a\nb\n", "a\nb"}, {"a\n\n", "a\n"}, {"a\rb", "a\rb"}, {"", ""},
  };
  for (const auto& c : cases) {
    BufferHandle b = Load(c.in);
    EXPECT_EQ(*host::BufferText(b), c.stored) << c.in;
  }
  Load("a\nb\n");
  GotoBufferEnd();
  EXPECT_EQ(GetLine(), 2);  // the final line feed starts no empty line
  EXPECT_EQ(LineDown(1), 0);
}

TEST(HostBuffer, LineTextRunsFromCursorWithoutLineFeed) {
  Load("hello world\nnext");
  NextChar(6);
  EXPECT_EQ(LineText(), "world");
  GotoLineEnd();
  EXPECT_EQ(LineText(), "");
  EXPECT_EQ(GetChar(), -1);
  char* s = GetLineText(3);
  GotoLineStart();
  EXPECT_STREQ(s, "");
  FreeString(s);
  s = GetLineText(3);
  EXPECT_STREQ(s, "hel");
  FreeString(s);
}

TEST(HostBuffer, LineMovesKeepColumnOrGoToLineEnd) {
  Load("abcdef\nab\nabcdefgh");
  GotoLineColumn(1, 5);
  EXPECT_EQ(LineDown(1), 1);
  EXPECT_EQ(GetLine(), 2);
  EXPECT_EQ(GetColumn(), 3);  // line 2 is shorter: its end
  EXPECT_EQ(LineDown(1), 1);
  EXPECT_EQ(GetColumn(), 3);  // the column is the one on line 2 now
  EXPECT_EQ(LineDown(1), 0);  // no line below: no move
  EXPECT_EQ(GetLine(), 3);
  EXPECT_EQ(LineUp(5), 0);
  EXPECT_EQ(GetLine(), 3);
  EXPECT_EQ(LineUp(2), 1);
  EXPECT_EQ(GetLine(), 1);
  EXPECT_EQ(GetColumn(), 3);
  EXPECT_EQ(GotoLineColumn(9, 1), 0);
  EXPECT_EQ(GetLine(), 1);
}

TEST(HostBuffer, CharacterMoves) {
  Load("ab\ncd");
  NextChar(3);
  EXPECT_EQ(GetLine(), 2);  // NextChar crosses the line feed
  EXPECT_EQ(GetChar(), 'c');
  NextChar(100);
  EXPECT_EQ(GetOffset(), 5);
  GotoBufferStart();
  EXPECT_EQ(CursorRight(5), 1);
  EXPECT_EQ(GetOffset(), 2);  // stops at the line end
  EXPECT_EQ(CursorRight(1), 0);
}

TEST(HostBuffer, SavedPositions) {
  Load("one\ntwo\nthree");
  PushPosition();
  int32_t first = GetSavedPositionId();
  LineDown(2);
  PushPosition();
  int32_t second = GetSavedPositionId();
  EXPECT_LT(CompareSavedPositions(first, second), 0);
  EXPECT_GT(CompareSavedPositions(second, first), 0);
  EXPECT_EQ(host::CurrentBalance().positions, 2);
  DropPosition(1);
  EXPECT_EQ(GetLine(), 3);
  PopPosition();
  EXPECT_EQ(GetOffset(), 0);
  PopPosition();  // empty stack: nothing happens
  EXPECT_EQ(host::CurrentBalance(), host::Balance{});
}

TEST(HostBuffer, MarkedTextBetweenAnchorAndCursor) {
  Load("|a\n|b\nx");
  SearchBuffer("^[^|]", 0x12, nullptr);
  BeginMark(2);
  GotoBufferStart();
  char* s = GetMarkedText(0, 0);
  EXPECT_STREQ(s, "|a\n|b\n");
  FreeString(s);
  GotoBufferEnd();
  s = GetMarkedText(0, 0);
  EXPECT_STREQ(s, "x");
  FreeString(s);
}

TEST(HostBuffer, BufferListLinksAndDeletion) {
  host::Reset();
  BufferHandle out = host::CreateBuffer("build.log", "x", true);
  BufferHandle src = host::CreateBuffer("src/a.c", "int x;");
  BufferHandle other = host::CreateBuffer("b.c", "");
  host::LinkSource(out, src);
  host::SetOtherBuffer(other);
  host::SetOutputContext(out);
  SetCurrentBuffer(out);
  EXPECT_EQ(GetLinkedBuffer(GetCurrentContext()), src);
  EXPECT_EQ(NextBuffer(1), src);
  EXPECT_EQ(SetCurrentBuffer(other), out);
  EXPECT_EQ(NextBuffer(1), out);  // circular
  EXPECT_STREQ(GetBufferName(), "b.c");
  EXPECT_EQ(IsSystemBuffer(out), 1);
  EXPECT_EQ(IsSystemBuffer(src), 0);
  EXPECT_EQ(DeleteBuffer(other), 0);
  EXPECT_EQ(GetOtherBuffer(0), 0u);
  EXPECT_EQ(GetCurrentBuffer(), out);
  EXPECT_NE(DeleteBuffer(other), 0);  // already gone
  EXPECT_EQ(SetCurrentBuffer(12345), out);
  EXPECT_EQ(GetCurrentBuffer(), out);  // an unknown handle changes nothing
}

TEST(HostStrings, OperationsAndBalance) {
  host::Reset();
  host::Balance before = host::CurrentBalance();
  char* s = DupString("abc");
  s = AppendString(s, "def");
  EXPECT_STREQ(s, "abcdef");
  char* sub = Substring(s, 2, 3);
  EXPECT_STREQ(sub, "bcd");
  char* t = TrimString("  x y \t", " \t");
  EXPECT_STREQ(t, "x y");
  EXPECT_EQ(TrimStringOrNull(" \t ", " \t"), nullptr);
  EXPECT_EQ(host::CurrentBalance().strings - before.strings, 3);
  FreeString(s);
  FreeString(sub);
  FreeString(t);
  FreeString(nullptr);
  void* block = AllocMemory(0x400);
  EXPECT_EQ(host::CurrentBalance().blocks - before.blocks, 1);
  FreeMemory(block);
  EXPECT_EQ(host::CurrentBalance(), before);
  char local[4] = "abc";
  FreeString(local);  // not a host string: counted, not freed
  EXPECT_EQ(host::CurrentBalance().bad_frees, 1);
}

TEST(HostRecord, FieldsPersistAndCopy) {
  host::Reset();
  const host::Record& r = host::CurrentRecord();
  EXPECT_FALSE(r.has_file);
  EXPECT_EQ(r.line, 0);
  char name[] = "a.c";
  ERRORSRCFILE(name);
  name[0] = 'X';  // the sink keeps its own copy
  ERRORLINE(7);
  ERRORMSGLINE("m");
  ERRORLINE(8);  // the last value counts
  EXPECT_EQ(r.file, "a.c");
  EXPECT_EQ(r.line, 8);
  ERRORMSGLINE(nullptr);
  EXPECT_FALSE(r.has_message);
  EXPECT_TRUE(r.has_file);
}

TEST(HostPrint, BoundedAndSafeConversions) {
  char out[1100];
  wsprintf(out, "int _%sErrorInfo", "Gcc");
  EXPECT_STREQ(out, "int _GccErrorInfo");
  wsprintf(out, "%d|%5s|%-3d|%x|%c|%%|%n", -4, "ab", 7, 255, 'q');
  EXPECT_STREQ(out, "-4|   ab|7  |ff|q|%|%n");
  std::string long_text(5000, 'x');
  EXPECT_EQ(wsprintf(out, "%s", long_text.c_str()), 1023);
}

}  // namespace
