// Host buffers, cursor moves, saved positions, marks, strings and balance.
#include <gtest/gtest.h>

#include "host/read_file.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "host/host.h"

namespace {

// Checks the host's buffer, string, record and print calls by their results and by
// host::CurrentBalance, which counts what is still held. Load sets up most buffer tests: it resets
// the host, makes one buffer from the text and selects it, with the cursor at offset 0. The cursor
// calls take no handle and act on the current buffer, so they depend on which one was selected
// last. Strings the host hands out go back through FreeString, because an unreleased one shows up
// in the balances that are compared.
BufferHandle Load(const std::string& text) {
  host::Reset();
  BufferHandle b = host::CreateBuffer("out", text, true);
  SetCurrentBuffer(b);
  return b;
}

// Copies the rest of the line before releasing the host string, so callers hold nothing. A null
// result becomes "<null>", which keeps it apart from the empty string returned at a line end.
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
  // One final line end is dropped and CRLF becomes a line feed. So "a\n\n" keeps its first line
  // feed, and a carriage return with no line feed behind it stays.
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
  // Taken at the line end and checked after the cursor has moved: the string keeps the text it was
  // made from.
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
  // The line feed counts as a character: a, b and the line feed hold offsets 0 to 2, so three
  // steps reach c at offset 3.
  NextChar(3);
  EXPECT_EQ(GetLine(), 2);  // NextChar crosses the line feed
  EXPECT_EQ(GetChar(), 'c');
  NextChar(100);
  EXPECT_EQ(GetOffset(), 5);
  GotoBufferStart();
  // Two of the five steps fit before the line feed. The result is 1 because the cursor moved; the
  // next call cannot move and gives 0.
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
  // The first line that does not start with a bar is the third, so the mark is anchored at its x,
  // offset 6. The marked text runs between anchor and cursor in either direction: 0 to 6 from the
  // start, 6 to 7 from the end.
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
  // The result is the buffer that was current before the call.
  EXPECT_EQ(SetCurrentBuffer(other), out);
  EXPECT_EQ(NextBuffer(1), out);  // circular
  EXPECT_STREQ(GetBufferName(), "b.c");
  EXPECT_EQ(IsSystemBuffer(out), 1);
  EXPECT_EQ(IsSystemBuffer(src), 0);
  // Here the deleted buffer is both the current one and the one GetOtherBuffer reports. The latter
  // falls back to 0, and the next buffer in the ring, out, becomes current.
  EXPECT_EQ(DeleteBuffer(other), 0);
  EXPECT_EQ(GetOtherBuffer(0), 0u);
  EXPECT_EQ(GetCurrentBuffer(), out);
  EXPECT_NE(DeleteBuffer(other), 0);  // already gone
  EXPECT_EQ(SetCurrentBuffer(12345), out);
  EXPECT_EQ(GetCurrentBuffer(), out);  // an unknown handle changes nothing
}

TEST(HostBuffer, CursorStaysInsideItsBufferWhateverTheArgument) {
  // "ab\ncd": offsets 0..5, line 1 ends at 2, line 2 at 5.
  const int32_t kMax = std::numeric_limits<int32_t>::max();
  const int32_t kMin = std::numeric_limits<int32_t>::min();
  struct Case {
    const char* what;
    int32_t from;
    std::function<void()> move;
    int32_t offset;
  } cases[] = {
      {"SetOffset before the start", 3, [] { SetOffset(-1); }, 0},
      {"SetOffset past the end", 1, [] { SetOffset(1 << 30); }, 5},
      {"SetOffset at the end", 1, [] { SetOffset(5); }, 5},
      {"NextChar far right", 4, [=] { NextChar(kMax); }, 5},
      {"NextChar far left", 4, [=] { NextChar(kMin); }, 0},
      {"CursorRight far", 0, [=] { CursorRight(kMax); }, 2},
      {"GotoLineColumn huge column", 3, [=] { GotoLineColumn(1, kMax); }, 2},
      {"GotoLineColumn column 0", 1, [] { GotoLineColumn(2, 0); }, 3},
      {"GotoLineColumn no such line", 1, [=] { GotoLineColumn(kMax, 1); }, 1},
      {"LineDown far", 1, [=] { LineDown(kMax); }, 1},
      {"LineUp far", 4, [=] { LineUp(kMax); }, 4},
      {"GotoBufferEnd", 1, [] { GotoBufferEnd(); }, 5},
  };
  for (const auto& c : cases) {
    Load("ab\ncd");
    SetOffset(c.from);
    c.move();
    EXPECT_EQ(GetOffset(), c.offset) << c.what;
    EXPECT_GE(GetColumn(), 1) << c.what;
    EXPECT_LE(GetLine(), 2) << c.what;
  }
}

TEST(HostBuffer, MarkAtTheEndReadsToTheCursor) {
  Load("ab\ncd");
  SetOffset(1 << 30);  // clamped to the end: the mark taken there is in the buffer
  BeginMark(2);
  // The cursor now lies before the anchor at 5, so the marked text is offsets 3 to 5.
  SetOffset(3);
  char* s = GetMarkedText(0, 0);
  EXPECT_STREQ(s, "cd");
  FreeString(s);
}

TEST(HostBuffer, DeletedBuffersSavedPositionMovesNoCursor) {
  host::Reset();
  BufferHandle out = host::CreateBuffer("out", "0123456789", true);
  BufferHandle other = host::CreateBuffer("b.c", "abcdef");
  SetCurrentBuffer(out);
  SetOffset(3);
  PushPosition();
  SetCurrentBuffer(other);
  SetOffset(5);
  PushPosition();
  EXPECT_EQ(DeleteBuffer(other), 0);
  EXPECT_EQ(GetCurrentBuffer(), out);  // the current buffer was deleted: the next one
  // A buffer made now gets a new handle: the stale position must not land in
  // it.
  BufferHandle fresh = host::CreateBuffer("c.c", "ABCDEF");
  EXPECT_NE(fresh, other);
  SetCurrentBuffer(fresh);
  SetOffset(1);
  EXPECT_EQ(host::CurrentBalance().positions, 2);  // still to be popped
  // Takes off the entry of the deleted buffer, which was pushed last. It moves nothing, so fresh
  // keeps offset 1; the next pop reaches the entry of out and restores offset 3.
  PopPosition();
  EXPECT_EQ(GetOffset(), 1);
  SetCurrentBuffer(out);
  SetOffset(8);
  PopPosition();
  EXPECT_EQ(GetOffset(), 3);
  EXPECT_EQ(host::CurrentBalance(), host::Balance{});
}

TEST(HostBuffer, DeletingTheOnlyBufferLeavesNoneCurrent) {
  BufferHandle b = Load("abc");
  SetOffset(2);
  PushPosition();
  EXPECT_EQ(DeleteBuffer(b), 0);
  EXPECT_EQ(GetCurrentBuffer(), 0u);
  EXPECT_EQ(GetOffset(), 0);
  // Null, not an empty string: with no current buffer there is no line to read.
  EXPECT_EQ(GetLineText(0x7fff), nullptr);
  NextChar(3);  // nothing to move
  // The entry outlived its buffer and still has to be popped for the balance to come out empty.
  PopPosition();
  EXPECT_EQ(host::CurrentBalance(), host::Balance{});
  BufferHandle next = host::CreateBuffer("next", "xyz");
  EXPECT_EQ(GetCurrentBuffer(), next);  // the first buffer made with none current
  EXPECT_EQ(GetOffset(), 0);
}

TEST(HostStrings, WrongReleasesAreCountedNotCarriedOut) {
  host::Reset();
  // Strings handed out before a reset stay counted after it, so the checks use differences from
  // this snapshot.
  const host::Balance before = host::CurrentBalance();
  char* s = DupString("abc");
  void* block = AllocMemory(16);
  FreeString(s);
  FreeString(s);                          // twice
  FreeString(static_cast<char*>(block));  // a block as a string
  char* t = DupString("def");
  FreeMemory(t);  // a string as a block
  // The three are the second release of s, the block given to FreeString and the string given to
  // FreeMemory. The last two released nothing, so block and t are still counted below.
  EXPECT_EQ(host::CurrentBalance().bad_frees - before.bad_frees, 3);
  EXPECT_EQ(host::CurrentBalance().blocks - before.blocks, 1);
  EXPECT_EQ(host::CurrentBalance().strings - before.strings, 1);
  EXPECT_STREQ(t, "def");  // still the host's, still readable
  FreeString(t);
  FreeMemory(block);
  EXPECT_EQ(host::CurrentBalance().strings, before.strings);
  EXPECT_EQ(host::CurrentBalance().blocks, before.blocks);
}

TEST(HostStrings, StringsOutliveReset) {
  host::Reset();
  const long live = host::CurrentBalance().strings;
  char* s = DupString("kept");
  host::Reset();
  EXPECT_EQ(host::CurrentBalance().strings, live + 1);
  FreeString(s);  // handed out before the reset: a good release
  EXPECT_EQ(host::CurrentBalance().strings, live);
  EXPECT_EQ(host::CurrentBalance().bad_frees, 0);
}

TEST(HostStrings, OperationsAndBalance) {
  host::Reset();
  host::Balance before = host::CurrentBalance();
  char* s = DupString("abc");
  // The result replaces s and the old pointer is not released: the count of 3 below is s, sub and
  // t alone.
  s = AppendString(s, "def");
  EXPECT_STREQ(s, "abcdef");
  // Positions start at 1, so three characters from 2 are b, c and d.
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
  // Read without the snapshot, so it relies on the reset having cleared the count.
  EXPECT_EQ(host::CurrentBalance().bad_frees, 1);
}

TEST(HostRecord, FieldsPersistAndCopy) {
  host::Reset();
  // A reference to the live record, so it shows the effect of the sink calls that follow.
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

TEST(HostRecord, NullLeavesNoOldText) {
  host::Reset();
  ERRORSRCFILE("a.c");
  ERRORMSGLINE("old");
  // Null clears the text as well as the flag, so a reader that skips the flag does not pick up the
  // earlier file or message.
  ERRORSRCFILE(nullptr);
  ERRORMSGLINE(nullptr);
  const host::Record& r = host::CurrentRecord();
  EXPECT_FALSE(r.has_file);
  EXPECT_EQ(r.file, "");
  EXPECT_FALSE(r.has_message);
  EXPECT_EQ(r.message, "");
}

TEST(HostPrint, BoundedAndSafeConversions) {
  char out[1100];
  wsprintf(out, "int _%sErrorInfo", "Gcc");
  EXPECT_STREQ(out, "int _GccErrorInfo");
  // No argument goes with %n: it is copied out as two characters instead of storing a count
  // through a pointer.
  wsprintf(out, "%d|%5s|%-3d|%x|%c|%%|%n", -4, "ab", 7, 255, 'q');
  EXPECT_STREQ(out, "-4|   ab|7  |ff|q|%|%n");
  std::string long_text(5000, 'x');
  // The output is cut to 1023 characters, which with the terminator fits the 1100 bytes of out.
  EXPECT_EQ(wsprintf(out, "%s", long_text.c_str()), 1023);
}

// The line of an offset, whatever the cursor did before: steps of a line or
// two, long jumps forward and back, the first and last offsets, line feeds
// and empty lines.
TEST(HostBuffer, LineOfEveryOffsetAfterAnyMove) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += std::string(static_cast<size_t>(i * 37 % 11), 'x') + "\n";
  text += "last";
  Load(text);
  std::vector<int32_t> line_of(text.size() + 1, 1);  // 1 + line feeds before the offset
  for (size_t i = 1; i <= text.size(); ++i) line_of[i] = line_of[i - 1] + (text[i - 1] == '\n');
  const int32_t size = static_cast<int32_t>(text.size());
  uint32_t r = 12345;
  int32_t at = 0;
  for (int i = 0; i < 20000; ++i) {
    r = r * 1103515245u + 12345u;
    const int32_t jump = (r >> 8) % 4 == 0 ? static_cast<int32_t>((r >> 12) % static_cast<uint32_t>(size + 1)) - at
                                          : static_cast<int32_t>((r >> 12) % 41) - 20;
    at = std::clamp(at + jump, 0, size);
    if (i % 1000 == 0) at = i % 2000 == 0 ? 0 : size;
    SetOffset(at);
    ASSERT_EQ(GetLine(), line_of[static_cast<size_t>(at)]) << "offset " << at << ", move " << i;
  }
}

// A file is read whole and in order, the large ones in parts at once:
// sizes below, at and past the part size (32 MB), each byte telling its
// place, so that a part read to the wrong place or lost shows.
TEST(HostBuffer, LoadFileReadsEveryByteInPlace) {
  const size_t kMB = size_t{1} << 20;
  for (size_t size : {size_t{0}, size_t{1}, 5 * kMB + 3, 64 * kMB, 64 * kMB + 12345, 97 * kMB + 1}) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 2654435761u) >> 13);
    char path[] = "/tmp/doviriva-load-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, data.data(), size), static_cast<ssize_t>(size));
    close(fd);
    std::string text, error;
    const bool ok = host::LoadFile(path, &text, &error);
    std::remove(path);
    ASSERT_TRUE(ok) << error;
    ASSERT_EQ(text.size(), size);
    EXPECT_TRUE(text == data) << "size " << size << ": first difference at "
                              << std::mismatch(text.begin(), text.end(), data.begin()).first - text.begin();
  }
}

// A read that keeps at most `max` bytes says it cut the rest; a file that
// ends before the size it had (cut while it was read) says so.
TEST(HostBuffer, ReadToEndSaysWhenItReadOnlyAPart) {
  char path[] = "/tmp/doviriva-part-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string data(100, 'x');
  ASSERT_EQ(write(fd, data.data(), data.size()), 100);
  struct Case {
    size_t hint, max;
    size_t kept;
    bool cut, shrank;
  };
  for (const Case& c : {Case{100, 1000, 100, false, false}, Case{0, 1000, 100, false, false},
                        Case{100, 60, 60, true, false}, Case{0, 60, 60, true, false},
                        Case{150, 1000, 100, false, true}}) {
    ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
    std::string text;
    bool cut = true, shrank = true;
    ASSERT_TRUE(host::internal::ReadToEnd(fd, c.hint, &text, c.max, &cut, &shrank));
    EXPECT_EQ(text.size(), c.kept) << c.hint << " " << c.max;
    EXPECT_EQ(cut, c.cut) << c.hint << " " << c.max;
    EXPECT_EQ(shrank, c.shrank) << c.hint << " " << c.max;
  }
  close(fd);
  std::remove(path);
}

// The line that holds each offset, from the line index, against the line
// found in the text around the offset: offsets on line feeds, past the end
// and negative, empty lines, a text without a line feed.
TEST(HostBuffer, LineAtEveryOffset) {
  for (const char* text : {"", "a", "ab\ncd", "\n\nx\n\n", "one\n\nthree line\nfour", "\nx"}) {
    BufferHandle b = Load(text);
    const std::string& t = *host::BufferText(b);
    for (int32_t offset = -2; offset <= static_cast<int32_t>(t.size()) + 2; ++offset) {
      std::string_view want;
      if (offset >= 0) {
        const size_t at = std::min(static_cast<size_t>(offset), t.size());
        const size_t lf = at == 0 ? std::string::npos : t.rfind('\n', at - 1);
        const size_t start = lf == std::string::npos ? 0 : lf + 1;
        const size_t end = std::min(t.find('\n', at), t.size());
        want = std::string_view(t).substr(start, end - start);
      }
      const std::string_view got = host::LineAtOffset(b, offset);
      EXPECT_EQ(got, want) << "«" << text << "» at " << offset;
      if (offset >= 0) {
        EXPECT_EQ(got.data(), want.data()) << "«" << text << "» at " << offset;
      }
    }
  }
  EXPECT_TRUE(host::LineAtOffset(9999, 0).empty());
}

}  // namespace
