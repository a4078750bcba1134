// Buffers: the host's list of text buffers (logs and source files held as
// bytes, with an index of their line starts), which one is current, the other
// buffer, the output being walked and the source linked to an output, and
// loading a file for a buffer. A buffer's text never changes once it is made:
// parsers read it and move its cursor (cursor.cpp).
//
// Invariants (BufferList::CheckInvariants, asserted in debug builds):
// - handles ascend in list order and stay below next_handle, so a deleted
//   buffer's handle is not given out again until Reset;
// - buffer ids ascend in list order (search memos are keyed on them);
// - current is 0 or a live buffer;
// - each buffer's cursor and mark lie within it;
// - a buffer's line index starts at 0 and has one entry after each line feed
//   (checked when the buffer is made: its text never changes).
// The other buffer, the output context and a link may name a handle that is
// not live: their setters take any handle, and every reader checks it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/internal.h"
#include "common/line_scan.h"
#include "host/parts.h"
#include "host/read_file.h"
#include "host/search_ahead.h"

namespace host::internal {

BufferList& TheBuffers() {
  static BufferList list;
  return list;
}

void BufferList::Reset() {
  buffers.clear();
  next_handle = 1;
  current = other = context = 0;
}

void BufferList::CheckInvariants() const {
#ifndef NDEBUG
  BufferHandle last_handle = 0;
  uint64_t last_id = 0;
  bool current_live = current == 0;
  for (const auto& b : buffers) {
    assert(b->handle > last_handle && b->handle < next_handle && "buffer handles out of order");
    assert(b->id > last_id && "buffer ids out of order");
    last_handle = b->handle;
    last_id = b->id;
    current_live = current_live || b->handle == current;
    CheckCursor(*b);
  }
  assert(current_live && "the current buffer is not live");
#endif
}

// Parsers read the line at the cursor, and the one below it, again and
// again: the last answer and the line after it are tried before a binary
// search over a log's millions of line starts.
int32_t Buffer::LineOf(int32_t offset) const {
  const uint32_t at = static_cast<uint32_t>(offset);
  const size_t n = starts.size();
  for (size_t line = static_cast<size_t>(last_line); line < n && line <= static_cast<size_t>(last_line) + 1; ++line)
    if (starts[line] <= at && (line + 1 == n || at < starts[line + 1])) return last_line = static_cast<int32_t>(line);
  // From the last answer outwards in doubling steps, then a binary search
  // within the last step: a walk moves a few lines at a time, and the cost
  // grows with the distance moved, not with the size of the log.
  size_t lo = 0, hi = n;  // the line lies in [lo, hi): starts[lo] <= at < starts[hi]
  const size_t from = std::min(static_cast<size_t>(last_line), n - 1);
  if (starts[from] <= at) {
    lo = from;
    for (size_t step = 1; lo + step < n; step *= 2) {
      if (starts[lo + step] > at) {
        hi = lo + step;
        break;
      }
      lo += step;
    }
  } else {
    hi = from;
    for (size_t step = 1; step <= hi; step *= 2) {
      if (starts[hi - step] <= at) {
        lo = hi - step;
        break;
      }
      hi -= step;
    }
  }
  auto it = std::upper_bound(starts.begin() + static_cast<std::ptrdiff_t>(lo),
                             starts.begin() + static_cast<std::ptrdiff_t>(hi), at);
  return last_line = static_cast<int32_t>(it - starts.begin()) - 1;
}

int32_t Buffer::LineEnd(int32_t line) const {
  return line + 1 < lines() ? static_cast<int32_t>(starts[line + 1]) - 1 : size();
}

Buffer* Find(BufferHandle handle) {
  for (auto& b : TheBuffers().buffers)
    if (b->handle == handle) return b.get();
  return nullptr;
}

Buffer* Cur() { return Find(TheBuffers().current); }

namespace {
size_t parser_text_max = 0;  // 0: the editor's bound
}  // namespace
namespace {
size_t log_byte_max = 0;  // 0: half the memory
}  // namespace
size_t LogByteMax() {
  if (log_byte_max) return log_byte_max;
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  return pages > 0 && page > 0 ? static_cast<size_t>(pages) / 2 * static_cast<size_t>(page) : SIZE_MAX;
}
void SetLogByteMax(size_t max) { log_byte_max = max; }
std::string LogBoundName() { return log_byte_max ? "the bound set for a log" : "half of this machine's memory"; }

size_t ParserTextMax() { return parser_text_max ? parser_text_max : static_cast<size_t>(INT32_MAX); }
void SetParserTextMax(size_t max) { parser_text_max = max; }

}  // namespace host::internal

using namespace host::internal;

namespace {

// Normalises loaded text in place: CR before LF dropped, one final LF
// removed.
std::string Normalise(std::string text) {
  size_t n = text.size();
  const size_t first_cr = host::FindByte(text, '\r');
  if (first_cr != std::string::npos) {
    size_t out = first_cr;
    for (size_t i = out; i < n; ++i) {
      if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') continue;
      text[out++] = text[i];
    }
    text.resize(out);
  }
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// The line index: one entry after each line feed. Line feeds are found 64
// bytes at a time from a bit mask of the bytes that are one (line_scan.h):
// a log has millions of short lines, and a memchr call per line costs more
// than the scan itself.
void IndexLines(Buffer& b) {
  const std::string_view text = b.view();
  const size_t n = text.size();
  const size_t count = host::PartCount(n);
  b.starts.assign(1, 0);
  if (count == 1) {
    b.starts.reserve(n / 16 + 16);  // what stays untouched of it costs no memory
    common::EachLineFeed(text, 0, n, [&](size_t lf) {
      b.starts.push_back(static_cast<uint32_t>(lf + 1));
      return true;
    });
    return;
  }
  // A large text in parts at once: each part's line feeds counted, then each
  // part's starts written into its own stretch of the index.
  std::vector<size_t> at(count + 1, 1);
  host::InParts(n, count, [&](size_t i, size_t from, size_t to) { at[i + 1] = common::CountLineFeeds(text, from, to); });
  for (size_t i = 1; i <= count; ++i) at[i] += at[i - 1];
  b.starts.resize(at[count]);
  host::InParts(n, count, [&](size_t i, size_t from, size_t to) {
    uint32_t* out = b.starts.data() + at[i];
    common::EachLineFeed(text, from, to, [&](size_t lf) {
      *out++ = static_cast<uint32_t>(lf + 1);
      return true;
    });
  });
}

// The whole lines of a text that lie within ParserTextMax(): the text
// itself when it is short enough, else up to the line feed that ends the
// last line within the bound (nothing when its first line is longer).
size_t HeadOf(std::string_view text) {
  const size_t max = ParserTextMax();
  if (text.size() <= max) return text.size();
  const size_t lf = text.rfind('\n', max);
  return lf == std::string_view::npos ? 0 : lf;
}

void CheckLineIndex([[maybe_unused]] const Buffer& b) {
#ifndef NDEBUG
  assert(!b.starts.empty() && b.starts[0] == 0 && "line index does not start at 0");
  size_t line = 1;
  for (size_t i = 0; i < b.head; ++i) {
    if (b.text[i] != '\n') continue;
    assert(line < b.starts.size() && b.starts[line] == i + 1 && "line index misses a line");
    ++line;
  }
  assert(line == b.starts.size() && "line index has lines the text has not");
#endif
}

}  // namespace

extern "C" {

BufferHandle SetCurrentBuffer(BufferHandle buffer) {
  BufferList& list = TheBuffers();
  BufferHandle previous = list.current;
  if (Find(buffer)) list.current = buffer;
  return previous;
}

BufferHandle GetCurrentBuffer(void) { return TheBuffers().current; }
BufferHandle GetOtherBuffer(int16_t) { return Find(TheBuffers().other) ? TheBuffers().other : 0; }

BufferHandle NextBuffer(int16_t) {
  auto& v = TheBuffers().buffers;
  if (v.empty()) return 0;
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i]->handle == TheBuffers().current) return v[(i + 1) % v.size()]->handle;
  return v.front()->handle;
}

uint32_t GetCurrentContext(void) {
  const BufferList& list = TheBuffers();
  return Find(list.context) ? list.context : list.current;
}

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
  BufferList& list = TheBuffers();
  auto& v = list.buffers;
  auto it = std::find_if(v.begin(), v.end(), [&](auto& b) { return b->handle == buffer; });
  if (it == v.end()) return 1;
  StopSearchAhead();  // helpers may be reading its text
  if (list.current == buffer) {
    BufferHandle next = NextBuffer(1);
    list.current = next == buffer ? 0 : next;
  }
  v.erase(it);
  if (list.other == buffer) list.other = 0;
  for (auto& b : v)
    if (b->linked == buffer) b->linked = 0;
  DetachPositions(buffer);
  list.CheckInvariants();
  ThePositions().CheckInvariants();
  return 0;
}

int16_t IsSystemBuffer(BufferHandle buffer) {
  Buffer* b = Find(buffer);
  return b && b->system ? 1 : 0;
}

}  // extern "C"

namespace host {

BufferHandle CreateBuffer(const std::string& name, std::string text, bool system) {
  static uint64_t next_id = 1;
  BufferList& list = TheBuffers();
  auto b = std::make_unique<Buffer>();
  b->handle = list.next_handle++;
  b->id = next_id++;
  b->name = name;
  b->text = Normalise(std::move(text));
  b->head = HeadOf(b->text);
  b->system = system;
  b->tabs = "\x09\x11";  // stops every 8 columns
  IndexLines(*b);
  CheckLineIndex(*b);
  BufferHandle h = b->handle;
  list.buffers.push_back(std::move(b));
  if (!list.current) list.current = h;
  list.CheckInvariants();
  return h;
}

bool LoadFile(const std::string& path, std::string* text, std::string* error, std::string* short_read) {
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
  bool cut = false, shrank = false;
  const size_t max = LogByteMax();
  bool ok = ReadToEnd(fd, S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) : 0, &data, max, &cut, &shrank);
  int why = errno;
  close(fd);
  if (!ok) {
    *error = path + ": " + std::strerror(why);
    return false;
  }
  if (cut) {
    // A line cut in two would read as a message of its own: the whole lines.
    const size_t lf = data.rfind('\n');
    data.resize(lf == std::string::npos ? 0 : lf + 1);
  }
  if (short_read && cut)
    *short_read = path + ": longer than the " + std::to_string(max) +
                  " bytes a log may take (" + LogBoundName() + "): the walk read only its first " +
                  std::to_string(data.size()) + " bytes (its whole lines within the bound)";
  if (short_read && shrank)
    *short_read = path + ": shrank from " + std::to_string(st.st_size) + " to " + std::to_string(data.size()) +
                  " bytes while it was read: the walk read only what was there";
  *text = std::move(data);
  return true;
}

void LinkSource(BufferHandle output, BufferHandle source) {
  if (Buffer* b = Find(output)) b->linked = source;
}
void SetOtherBuffer(BufferHandle other) { TheBuffers().other = other; }
void SetOutputContext(BufferHandle output) { TheBuffers().context = output; }
void SetBufferTabs(BufferHandle buffer, const std::string& stops) {
  if (Buffer* b = Find(buffer)) b->tabs = stops;
}
const std::string* BufferText(BufferHandle buffer) {
  Buffer* b = Find(buffer);
  return b ? &b->text : nullptr;
}
std::string_view LineAtOffset(BufferHandle buffer, int32_t offset) {
  const Buffer* b = Find(buffer);
  if (!b || offset < 0) return {};
  const int32_t line = b->LineOf(std::min(offset, b->size()));
  const int32_t start = static_cast<int32_t>(b->starts[static_cast<size_t>(line)]);
  return std::string_view(b->text).substr(static_cast<size_t>(start), static_cast<size_t>(b->LineEnd(line) - start));
}
std::string_view LineText(BufferHandle buffer, int32_t line) {
  const Buffer* b = Find(buffer);
  if (!b || line < 1 || static_cast<size_t>(line) > b->starts.size()) return {};
  const int32_t start = static_cast<int32_t>(b->starts[static_cast<size_t>(line - 1)]);
  return std::string_view(b->text.data() + start, static_cast<size_t>(b->LineEnd(line - 1) - start));
}

bool ParserView(BufferHandle buffer, size_t* head, int32_t* lines) {
  const Buffer* b = Find(buffer);
  if (!b) return false;
  *head = b->head;
  *lines = b->lines();
  return true;
}

std::vector<BufferHandle> Buffers() {
  std::vector<BufferHandle> v;
  for (auto& b : TheBuffers().buffers) v.push_back(b->handle);
  return v;
}

}  // namespace host
