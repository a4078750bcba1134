// Buffers, the cursor, saved positions and marks; the host control around
// them (creating buffers, linking, reset, balance) and the message record.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/internal.h"

namespace host::internal {

State& S() {
  static State state = [] {
    State s;
    char buf[4096];
    s.cwd = getcwd(buf, sizeof buf) ? buf : "/";
    s.exec_dir = s.cwd;
    return s;
  }();
  return state;
}

int32_t Buffer::LineOf(int32_t offset) const {
  auto it = std::upper_bound(starts.begin(), starts.end(), static_cast<uint32_t>(offset));
  return static_cast<int32_t>(it - starts.begin()) - 1;
}

int32_t Buffer::LineEnd(int32_t line) const {
  return line + 1 < lines() ? static_cast<int32_t>(starts[line + 1]) - 1 : size();
}

Buffer* Find(BufferHandle handle) {
  for (auto& b : S().buffers)
    if (b->handle == handle) return b.get();
  return nullptr;
}

Buffer* Cur() { return Find(S().current); }

}  // namespace host::internal

using namespace host::internal;

namespace {

// Normalises loaded text in place: CR before LF dropped, one final LF
// removed.
std::string Normalise(std::string text) {
  size_t n = text.size();
  const char* first_cr = static_cast<const char*>(std::memchr(text.data(), '\r', n));
  if (first_cr) {
    size_t out = static_cast<size_t>(first_cr - text.data());
    for (size_t i = out; i < n; ++i) {
      if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') continue;
      text[out++] = text[i];
    }
    text.resize(out);
  }
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

void IndexLines(Buffer& b) {
  b.starts.clear();
  b.starts.push_back(0);
  const char* data = b.text.data();
  size_t n = b.text.size();
  const char* p = data;
  while (true) {
    const void* nl = std::memchr(p, '\n', n - (p - data));
    if (!nl) break;
    p = static_cast<const char*>(nl) + 1;
    b.starts.push_back(static_cast<uint32_t>(p - data));
  }
}

void SetCursor(Buffer* b, int64_t offset) {
  if (!b) return;
  b->cursor = static_cast<int32_t>(std::clamp<int64_t>(offset, 0, b->size()));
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
  b->cursor = std::min(start + column, b->LineEnd(t));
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
  S().positions.push_back({b ? b->handle : 0, b ? b->cursor : 0, S().next_position_id++});
}

void PopPosition(void) {
  if (S().positions.empty()) return;
  SavedPosition p = S().positions.back();
  S().positions.pop_back();
  SetCursor(Find(p.buffer), p.offset);
}

void DropPosition(int16_t n) {
  auto& v = S().positions;
  size_t k = n < 0 ? 0 : std::min<size_t>(n, v.size());
  v.resize(v.size() - k);
}

int32_t GetSavedPositionId(void) { return S().positions.empty() ? 0 : S().positions.back().id; }

int32_t CompareSavedPositions(int32_t first, int32_t second) {
  const SavedPosition* a = nullptr;
  const SavedPosition* b = nullptr;
  for (const auto& p : S().positions) {
    if (p.id == first) a = &p;
    if (p.id == second) b = &p;
  }
  if (!a || !b) return 0;
  return a->offset < b->offset ? -1 : (a->offset > b->offset ? 1 : 0);
}

void GotoLineStart(void) {
  if (Buffer* b = Cur()) b->cursor = static_cast<int32_t>(b->starts[b->LineOf(b->cursor)]);
}

void GotoLineEnd(void) {
  if (Buffer* b = Cur()) b->cursor = b->LineEnd(b->LineOf(b->cursor));
}

int16_t GotoLineColumn(int32_t line, int32_t column) {
  Buffer* b = Cur();
  if (!b || line < 1 || line > b->lines()) return 0;
  int32_t start = static_cast<int32_t>(b->starts[line - 1]);
  int64_t want = static_cast<int64_t>(start) + std::max(column, 1) - 1;
  b->cursor = static_cast<int32_t>(std::min<int64_t>(want, b->LineEnd(line - 1)));
  return 1;
}

void GotoBufferStart(void) { SetCursor(Cur(), 0); }
void GotoBufferEnd(void) {
  if (Buffer* b = Cur()) b->cursor = b->size();
}

int16_t LineUp(int32_t n) { return n > 0 ? MoveLines(-n) : 0; }
int16_t LineDown(int32_t n) { return n > 0 ? MoveLines(n) : 0; }

int16_t CursorRight(int32_t n) {
  Buffer* b = Cur();
  if (!b || n <= 0) return 0;
  int32_t end = b->LineEnd(b->LineOf(b->cursor));
  int32_t to = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(b->cursor) + n, end));
  bool moved = to != b->cursor;
  b->cursor = to;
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
  if (Buffer* b = Cur()) b->mark = b->cursor;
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

BufferHandle SetCurrentBuffer(BufferHandle buffer) {
  BufferHandle previous = S().current;
  if (Find(buffer)) S().current = buffer;
  return previous;
}

BufferHandle GetCurrentBuffer(void) { return S().current; }
BufferHandle GetOtherBuffer(int16_t) { return Find(S().other) ? S().other : 0; }

BufferHandle NextBuffer(int16_t) {
  auto& v = S().buffers;
  if (v.empty()) return 0;
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i]->handle == S().current) return v[(i + 1) % v.size()]->handle;
  return v.front()->handle;
}

uint32_t GetCurrentContext(void) { return Find(S().context) ? S().context : S().current; }

BufferHandle GetLinkedBuffer(uint32_t context) {
  Buffer* b = Find(context);
  return b && Find(b->linked) ? b->linked : 0;
}

const char* GetBufferName(void) {
  Buffer* b = Cur();
  return b && !b->name.empty() ? b->name.c_str() : nullptr;
}

const char* GetBufferTabs(void) {
  Buffer* b = Cur();
  return b ? b->tabs.c_str() : nullptr;
}

int16_t DeleteBuffer(BufferHandle buffer) {
  auto& v = S().buffers;
  auto it = std::find_if(v.begin(), v.end(), [&](auto& b) { return b->handle == buffer; });
  if (it == v.end()) return 1;
  if (S().current == buffer) {
    BufferHandle next = NextBuffer(1);
    S().current = next == buffer ? 0 : next;
  }
  v.erase(it);
  if (S().other == buffer) S().other = 0;
  for (auto& b : v)
    if (b->linked == buffer) b->linked = 0;
  return 0;
}

int16_t IsSystemBuffer(BufferHandle buffer) {
  Buffer* b = Find(buffer);
  return b && b->system ? 1 : 0;
}

// --- the message record -----------------------------------------------------
void ERRORSRCFILE(const char* file) {
  S().record.has_file = file != nullptr;
  S().record.file = file ? file : "";
}
void ERRORLINE(int32_t line) { S().record.line = line; }
void ERRORCOLUMN(int32_t column) { S().record.column = column; }
void ERRORMSGLINE(const char* message) {
  S().record.has_message = message != nullptr;
  S().record.message = message ? message : "";
}
void AddErrorInfoName(const char* name) {
  if (name) S().parser_list.emplace_back(name);
}

}  // extern "C"

namespace host {

void Reset() {
  State& s = S();
  s.buffers.clear();
  s.next_handle = 1;
  s.current = s.other = s.context = 0;
  s.positions.clear();
  s.bad_frees = 0;
  char buf[4096];
  s.cwd = getcwd(buf, sizeof buf) ? buf : "/";
  s.exec_dir = s.cwd;
  s.program_dir.clear();
  s.record = Record{};
  s.parser_list.clear();
  s.registrations.clear();
  s.registration_index.clear();
  s.resolved.clear();
  s.arg_counts.clear();
  s.last_call_error.clear();
  s.messages.clear();
  s.wait_for_key_count = 0;
}

BufferHandle CreateBuffer(const std::string& name, std::string text, bool system) {
  static uint64_t next_id = 1;
  auto b = std::make_unique<Buffer>();
  b->handle = S().next_handle++;
  b->id = next_id++;
  b->name = name;
  b->text = Normalise(std::move(text));
  b->system = system;
  b->tabs = "\x09\x11";  // stops every 8 columns
  IndexLines(*b);
  BufferHandle h = b->handle;
  S().buffers.push_back(std::move(b));
  if (!S().current) S().current = h;
  return h;
}

bool LoadFile(const std::string& path, std::string* text, std::string* error) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    *error = path + ": is a directory";
    return false;
  }
  // Read straight into the string: a log may be large, and one copy of it
  // is all the walk needs.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  std::string data;
  size_t size = 0;
  if (S_ISREG(st.st_mode)) data.resize(static_cast<size_t>(st.st_size));
  char chunk[1 << 16];
  for (;;) {
    // Into the string while it has room; then through a chunk, so that a
    // file read whole is not reallocated just to find its end.
    bool direct = size < data.size();
    ssize_t got = direct ? read(fd, &data[size], data.size() - size) : read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *error = path + ": " + std::strerror(errno);
      close(fd);
      return false;
    }
    if (got == 0) break;
    if (!direct) data.append(chunk, static_cast<size_t>(got));  // a pipe, or a file that grew
    size += static_cast<size_t>(got);
  }
  data.resize(size);
  close(fd);
  *text = std::move(data);
  return true;
}

void LinkSource(BufferHandle output, BufferHandle source) {
  if (Buffer* b = Find(output)) b->linked = source;
}
void SetOtherBuffer(BufferHandle other) { S().other = other; }
void SetOutputContext(BufferHandle output) { S().context = output; }
void SetBufferTabs(BufferHandle buffer, const std::string& stops) {
  if (Buffer* b = Find(buffer)) b->tabs = stops;
}
const std::string* BufferText(BufferHandle buffer) {
  Buffer* b = Find(buffer);
  return b ? &b->text : nullptr;
}
std::vector<BufferHandle> Buffers() {
  std::vector<BufferHandle> v;
  for (auto& b : S().buffers) v.push_back(b->handle);
  return v;
}

const Record& CurrentRecord() { return S().record; }
const std::vector<std::string>& ParserList() { return S().parser_list; }

Balance CurrentBalance() {
  Balance b;
  b.strings = static_cast<long>(S().strings.size());
  b.blocks = static_cast<long>(S().blocks.size());
  b.positions = static_cast<long>(S().positions.size());
  b.bad_frees = S().bad_frees;
  return b;
}

}  // namespace host
