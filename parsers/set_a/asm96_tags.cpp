// Asm96 reads each message's text from the last line of the output that
// carries the message's tag. A search back from the end of the output for
// every message costs the length of the output each time (quadratic in the
// log); instead the last occurrence of every tag is looked up in an index
// of the output, built once per buffer.
//
// A tag is '#' and digits. It occurs wherever '#' stands before those digits
// and maybe more («#3» occurs in «#31»), so the index holds every '#' of the
// output with the run of digits behind it, sorted by that run: the runs that
// begin with a tag's digits form one range of it, and a tree of maxima over
// the sorted order gives the last offset in the range. Building reads each
// digit once; a look-up costs a binary search.
//
// The index belongs to the buffer it was built for, known by its handle,
// name and size (a buffer's text never changes), and to one walk: it is
// dropped when a call begins no further on than the one before it, and with
// the other parser state. An offset it answers is checked against the text
// before the cursor goes there; a tag that is not '#' and digits is searched
// for as before.
#include "parsers/set_a/asm96_tags.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "parsers/state.h"
#include "parsers/steps.h"

namespace asm96 {
namespace {

struct Mark {
  int32_t offset;  // of the '#'
  uint32_t digits, length;  // its digits in the arena
};

struct Index {
  bool built = false;
  BufferHandle buffer = 0;
  std::string name;
  int32_t size = 0;
  std::string arena;          // the digit runs, one after another
  std::vector<Mark> marks;    // sorted by their runs
  std::vector<int32_t> tree;  // maxima of offsets: leaves at [n, 2n)

  std::string_view Run(const Mark& m) const { return std::string_view(arena).substr(m.digits, m.length); }
};

Index& TheIndex() {
  static Index index;
  return index;
}

int32_t last_call_start = -1;  // where the last call began

void ResetIndex() {
  TheIndex() = Index{};
  last_call_start = -1;
}
DOVIRIVA_STATE_RESET(ResetIndex);

bool IsDigit(int32_t c) { return c >= '0' && c <= '9'; }

// Reads every '#' of the current buffer and the digits behind it; the
// cursor goes back where it was.
void Build(Index& x, BufferHandle buffer, const char* name, int32_t size) {
  x = Index{};
  x.built = true;
  x.buffer = buffer;
  x.name = name ? name : "";
  x.size = size;
  const int32_t cursor = GetOffset();
  SetOffset(0);
  while (SearchBuffer("#", kSearchForward, nullptr)) {
    Mark m{GetOffset(), static_cast<uint32_t>(x.arena.size()), 0};
    NextChar(1);
    for (int32_t c = GetChar(); IsDigit(c); c = GetChar()) {
      x.arena.push_back(static_cast<char>(c));
      NextChar(1);
    }
    m.length = static_cast<uint32_t>(x.arena.size()) - m.digits;
    if (m.length > 0) x.marks.push_back(m);
  }
  SetOffset(cursor);
  std::sort(x.marks.begin(), x.marks.end(), [&](const Mark& a, const Mark& b) { return x.Run(a) < x.Run(b); });
  const size_t n = x.marks.size();
  x.tree.assign(2 * n, -1);
  for (size_t i = 0; i < n; ++i) x.tree[n + i] = x.marks[i].offset;
  for (size_t i = n - 1; i >= 1 && i < n; --i) x.tree[i] = std::max(x.tree[2 * i], x.tree[2 * i + 1]);
}

// The last offset of a '#' whose run begins with digits, or -1.
int32_t Last(const Index& x, std::string_view digits) {
  auto less = [&](const Mark& m, std::string_view v) { return x.Run(m) < v; };
  const std::string after = std::string(digits) + ':';  // ':' sorts right after '9'
  size_t lo = std::lower_bound(x.marks.begin(), x.marks.end(), digits, less) - x.marks.begin();
  size_t hi = std::lower_bound(x.marks.begin(), x.marks.end(), std::string_view(after), less) - x.marks.begin();
  const size_t n = x.marks.size();
  int32_t best = -1;
  for (lo += n, hi += n; lo < hi; lo /= 2, hi /= 2) {
    if (lo & 1) best = std::max(best, x.tree[lo++]);
    if (hi & 1) best = std::max(best, x.tree[--hi]);
  }
  return best;
}

// The text at offset is the tag; the cursor is left at offset.
bool TagAt(int32_t offset, std::string_view tag) {
  SetOffset(offset);
  for (size_t i = 0; i < tag.size(); ++i, NextChar(1))
    if (GetChar() != static_cast<unsigned char>(tag[i])) return false;
  SetOffset(offset);
  return true;
}

}  // namespace

void BeginCall() {
  int32_t start = GetOffset();
  if (start <= last_call_start) TheIndex() = Index{};
  last_call_start = start;
}

bool FindLastTag(const char* tag) {
  std::string_view t(tag);
  std::string_view digits = t.size() > 1 && t[0] == '#' ? t.substr(1) : std::string_view();
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return IsDigit(c); }))
    return SearchBuffer(tag, 0, nullptr) != 0;

  const BufferHandle buffer = GetCurrentBuffer();
  const char* name = GetBufferName();
  const int32_t end = GetOffset();
  GotoBufferEnd();
  const int32_t size = GetOffset();
  SetOffset(end);
  if (end != size) return SearchBuffer(tag, 0, nullptr) != 0;  // not from the end

  Index& x = TheIndex();
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!x.built || x.buffer != buffer || x.size != size || x.name != (name ? name : "") || attempt > 0)
      Build(x, buffer, name, size);
    int32_t last = Last(x, digits);
    if (last < 0) return false;
    if (TagAt(last, t)) return true;
    SetOffset(end);  // the index was not this text's: build it again
  }
  return SearchBuffer(tag, 0, nullptr) != 0;
}

}  // namespace asm96
