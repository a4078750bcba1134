// The cursor: each buffer's cursor and mark anchor, the moves and reads at the
// cursor of the current buffer, and the stack of saved positions. A saved
// position is a cursor value put aside and read back only into a cursor, so
// the stack lives here rather than with the buffers.
//
// Invariants (asserted in debug builds):
// - 0 <= cursor <= size of its buffer; the mark is -1 (none) or likewise
//   (CheckCursor after every move: offsets a caller gives are clamped);
// - every saved position names a live buffer or none (0), and one that names
//   a buffer lies within it. None: it was saved while no buffer was current,
//   or its buffer was deleted since (DeleteBuffer detaches it; the position
//   stays on the stack with its offset, and popping it moves no cursor);
// - position ids ascend from the bottom of the stack to its top.
// SavedPositions::CheckInvariants checks the whole stack where a buffer goes
// away; a push copies the current cursor, which is checked as it moves.
#include <algorithm>

#include "host/internal.h"

namespace host::internal {

SavedPositions& ThePositions() {
  static SavedPositions positions;
  return positions;
}

void SavedPositions::Reset() { stack.clear(); }

void SavedPositions::CheckInvariants() const {
#ifndef NDEBUG
  int32_t last_id = 0;
  for (const SavedPosition& p : stack) {
    assert(p.id > last_id && "saved position ids out of order");
    last_id = p.id;
    if (p.buffer == 0) continue;
    const Buffer* b = Find(p.buffer);
    assert(b && "a saved position names a deleted buffer");
    assert(p.offset >= 0 && p.offset <= b->size() && "a saved position lies outside its buffer");
  }
#endif
}

void DetachPositions(BufferHandle deleted) {
  for (SavedPosition& p : ThePositions().stack)
    if (p.buffer == deleted) p.buffer = 0;
}

}  // namespace host::internal

using namespace host::internal;

namespace {

void SetCursor(Buffer* b, int64_t offset) {
  if (!b) return;
  PlaceCursor(*b, static_cast<int32_t>(std::clamp<int64_t>(offset, 0, b->size())));
}

int16_t MoveLines(int32_t delta) {
  Buffer* b = Cur();
  if (!b || delta == 0) return 0;
  int32_t line = b->LineOf(b->cursor);
  int64_t target = static_cast<int64_t>(line) + delta;
  if (target < 0 || target >= b->lines()) return 0;
  int32_t column = b->cursor - static_cast<int32_t>(b->starts[line]);
  int32_t t = static_cast<int32_t>(target);
  int32_t start = static_cast<int32_t>(b->starts[t]);
  PlaceCursor(*b, std::min(start + column, b->LineEnd(t)));
  return 1;
}

}  // namespace

extern "C" {

char* GetLineText(int32_t max) {
  Buffer* b = Cur();
  if (!b) return nullptr;
  int32_t end = b->LineEnd(b->LineOf(b->cursor));
  int32_t n = std::max(0, std::min(end - b->cursor, std::max(0, max)));
  return NewString(std::string_view(b->text).substr(b->cursor, n));
}

void PushPosition(void) {
  Buffer* b = Cur();
  SavedPositions& saved = ThePositions();
  saved.stack.push_back({b ? b->handle : 0, b ? b->cursor : 0, saved.next_id++});
}

void PopPosition(void) {
  auto& stack = ThePositions().stack;
  if (stack.empty()) return;
  SavedPosition p = stack.back();
  stack.pop_back();
  SetCursor(Find(p.buffer), p.offset);
}

void DropPosition(int16_t n) {
  auto& v = ThePositions().stack;
  size_t k = n < 0 ? 0 : std::min<size_t>(n, v.size());
  v.resize(v.size() - k);
}

int32_t GetSavedPositionId(void) {
  const auto& stack = ThePositions().stack;
  return stack.empty() ? 0 : stack.back().id;
}

int32_t CompareSavedPositions(int32_t first, int32_t second) {
  const SavedPosition* a = nullptr;
  const SavedPosition* b = nullptr;
  for (const auto& p : ThePositions().stack) {
    if (p.id == first) a = &p;
    if (p.id == second) b = &p;
  }
  if (!a || !b) return 0;
  return a->offset < b->offset ? -1 : (a->offset > b->offset ? 1 : 0);
}

void GotoLineStart(void) {
  if (Buffer* b = Cur()) PlaceCursor(*b, static_cast<int32_t>(b->starts[b->LineOf(b->cursor)]));
}

void GotoLineEnd(void) {
  if (Buffer* b = Cur()) PlaceCursor(*b, b->LineEnd(b->LineOf(b->cursor)));
}

int16_t GotoLineColumn(int32_t line, int32_t column) {
  Buffer* b = Cur();
  if (!b || line < 1 || line > b->lines()) return 0;
  int32_t start = static_cast<int32_t>(b->starts[line - 1]);
  int64_t want = static_cast<int64_t>(start) + std::max(column, 1) - 1;
  PlaceCursor(*b, static_cast<int32_t>(std::min<int64_t>(want, b->LineEnd(line - 1))));
  return 1;
}

void GotoBufferStart(void) { SetCursor(Cur(), 0); }
void GotoBufferEnd(void) {
  if (Buffer* b = Cur()) PlaceCursor(*b, b->size());
}

int16_t LineUp(int32_t n) { return n > 0 ? MoveLines(-n) : 0; }
int16_t LineDown(int32_t n) { return n > 0 ? MoveLines(n) : 0; }

int16_t CursorRight(int32_t n) {
  Buffer* b = Cur();
  if (!b || n <= 0) return 0;
  int32_t end = b->LineEnd(b->LineOf(b->cursor));
  int32_t to = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(b->cursor) + n, end));
  bool moved = to != b->cursor;
  PlaceCursor(*b, to);
  return moved ? 1 : 0;
}

void NextChar(int32_t n) {
  if (Buffer* b = Cur()) SetCursor(b, static_cast<int64_t>(b->cursor) + n);
}

int32_t GetChar(void) {
  Buffer* b = Cur();
  if (!b || b->cursor >= b->size() || b->text[b->cursor] == '\n') return -1;
  return static_cast<unsigned char>(b->text[b->cursor]);
}

int32_t GetColumn(void) {
  Buffer* b = Cur();
  return b ? b->cursor - static_cast<int32_t>(b->starts[b->LineOf(b->cursor)]) + 1 : 0;
}

int32_t GetLine(void) {
  Buffer* b = Cur();
  return b ? b->LineOf(b->cursor) + 1 : 0;
}

int32_t GetOffset(void) {
  Buffer* b = Cur();
  return b ? b->cursor : 0;
}

void SetOffset(int32_t offset) { SetCursor(Cur(), offset); }

void BeginMark(int16_t) {
  if (Buffer* b = Cur()) {
    b->mark = b->cursor;
    CheckCursor(*b);
  }
}

void SetMarkMode(int16_t) {}

char* GetMarkedText(int32_t, int32_t) {
  Buffer* b = Cur();
  if (!b || b->mark < 0) return nullptr;
  int32_t from = std::min(b->mark, b->cursor), to = std::max(b->mark, b->cursor);
  from = std::min(from, b->size());
  to = std::min(to, b->size());
  return NewString(std::string_view(b->text).substr(from, to - from));
}

}  // extern "C"
