// Source buffer helpers: the linked source buffer's name and handle, deleting
// the other buffer, and finding a buffer by a pattern on its name.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "helpers/helpers.h"
#include "host/host.h"
#include "tests/walk.h"

namespace {

using testing_walk::Take;

// Output buffer (a system buffer, the context being walked) with its
// cursor inside the text; returns it current.
BufferHandle Output() {
  host::Reset();
  BufferHandle out = host::CreateBuffer("build.log", "a.c:1: x\na.c:2: y\n", true);
  host::SetOutputContext(out);
  SetCurrentBuffer(out);
  SetOffset(4);
  return out;
}

TEST(HelpersBuffers, SourceBufferNameAndHandle) {
  struct Case {
    const char* name;
    std::optional<std::string> source_name;  // nullopt: no source linked
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"linked", "src/a.c", "src/a.c"},
      {"unnamed_source", "", std::nullopt},
      {"no_source", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BufferHandle out = Output();
    BufferHandle src = 0;
    if (c.source_name) {
      src = host::CreateBuffer(*c.source_name, "int a;\nint b;\n");
      host::LinkSource(out, src);
      SetCurrentBuffer(src);
      SetOffset(7);
      SetCurrentBuffer(out);
    }
    EXPECT_EQ(GETSOURCEBUFFERHANDLE(), src);
    EXPECT_EQ(Take(GETSOURCEBUFFERNAME()), c.expected);
    // The current buffer and both cursors are as before.
    EXPECT_EQ(GetCurrentBuffer(), out);
    EXPECT_EQ(GetOffset(), 4);
    if (src) {
      SetCurrentBuffer(src);
      EXPECT_EQ(GetOffset(), 7);
    }
    EXPECT_EQ(host::CurrentBalance(), host::Balance{});
  }
}

TEST(HelpersBuffers, SourceBufferComesFromTheContextNotTheCurrentBuffer) {
  BufferHandle out = Output();
  BufferHandle src = host::CreateBuffer("src/main.c", "");
  BufferHandle scratch = host::CreateBuffer("notes.txt", "");
  BufferHandle scratch_src = host::CreateBuffer("other.c", "");
  host::LinkSource(out, src);
  host::LinkSource(scratch, scratch_src);
  SetCurrentBuffer(scratch);
  EXPECT_EQ(GETSOURCEBUFFERHANDLE(), src);
  EXPECT_EQ(Take(GETSOURCEBUFFERNAME()), "src/main.c");
  EXPECT_EQ(GetCurrentBuffer(), scratch);
  EXPECT_EQ(host::CurrentBalance(), host::Balance{});
}

TEST(HelpersBuffers, DeleteOtherBuffer) {
  BufferHandle out = Output();
  BufferHandle src = host::CreateBuffer("a.c", "");
  BufferHandle other = host::CreateBuffer("b.c", "");
  host::LinkSource(out, src);

  EXPECT_EQ(DELOTHERBUFFER(), 0);  // none set
  EXPECT_EQ(host::Buffers(), (std::vector<BufferHandle>{out, src, other}));

  host::SetOtherBuffer(other);
  EXPECT_EQ(DELOTHERBUFFER(), 1);
  EXPECT_EQ(host::Buffers(), (std::vector<BufferHandle>{out, src}));
  EXPECT_EQ(GetCurrentBuffer(), out);
  EXPECT_EQ(GetOffset(), 4);
  EXPECT_EQ(DELOTHERBUFFER(), 0);  // gone now
  EXPECT_EQ(host::CurrentBalance(), host::Balance{});
}

struct FindCase {
  const char* name;
  std::vector<std::pair<std::string, bool>> buffers;  // name, system; first is created first
  size_t start;                                       // index of the buffer current at the call
  const char* pattern;
  std::optional<std::string> expected;
  size_t current_after;  // index of the buffer current afterwards
};

const FindCase kFindCases[] = {
    // The current buffer is examined first and stays current.
    {"own_name_first", {{"build.log", true}, {"x.c", false}, {"y.c", false}}, 2, "(x|y)\\.c", "y.c", 2},
    // The walk goes round the circular list.
    {"wraps_round", {{"build.log", true}, {"x.c", false}, {"y.c", false}}, 2, "x\\.c", "x.c", 1},
    // Letter case is ignored.
    {"case_ignored", {{"build.log", true}, {"a.c", false}, {"FOO.C", false}}, 0, "foo\\..*", "FOO.C", 2},
    // System buffers are skipped even when their name matches.
    {"system_skipped", {{"foo.log", true}, {"foo.c", false}}, 0, "foo\\..*", "foo.c", 1},
    {"only_system", {{"foo.log", true}, {"foo.lst", true}}, 1, "foo", std::nullopt, 1},
    // Unnamed buffers are skipped.
    {"unnamed_skipped", {{"", false}, {"a.c", false}}, 0, ".*", "a.c", 1},
    {"no_match", {{"build.log", true}, {"a.c", false}, {"b.c", false}}, 1, "zz", std::nullopt, 1},
    // The name only has to contain a match.
    {"match_anywhere", {{"build.log", true}, {"src/util.c", false}}, 0, "util", "src/util.c", 1},
};

void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }

class FindBufferRegex : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindBufferRegex, NameAndCurrentBuffer) {
  const FindCase& c = GetParam();
  host::Reset();
  std::vector<BufferHandle> handles;
  for (const auto& [name, system] : c.buffers) handles.push_back(host::CreateBuffer(name, "text\n", system));
  host::SetOutputContext(handles[0]);
  SetCurrentBuffer(handles[c.start]);
  EXPECT_EQ(Take(FINDBUFFERREGEX(c.pattern)), c.expected);
  EXPECT_EQ(GetCurrentBuffer(), handles[c.current_after]);
  EXPECT_EQ(host::CurrentBalance(), host::Balance{});
}

TABLE_TESTS(HelpersBuffers, FindBufferRegex, kFindCases);

TEST(HelpersBuffers, FindBufferRegexWithoutBuffersEnds) {
  host::Reset();
  EXPECT_EQ(Take(FINDBUFFERREGEX(".*")), std::nullopt);
  EXPECT_EQ(host::CurrentBalance(), host::Balance{});
}

}  // namespace
