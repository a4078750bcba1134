// What the host's source files share: the state of each mechanism and the few
// helpers one mechanism offers another. Each state has one instance per
// process, owned by the file named in its section; host::Reset() (host.cpp)
// resets them all together. The invariants of each are written in the header
// of its file and asserted by CheckInvariants() in debug builds; with NDEBUG
// the checks compile to nothing.
#pragma once
#include <cassert>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/host.h"

namespace host::internal {

// --- buffers (buffers.cpp) ---------------------------------------------------

struct Buffer {
  BufferHandle handle = 0;
  uint64_t id = 0;  // unique for the life of the process, never reused
  std::string name;
  std::string text;
  // The bytes the parsers see: all of the text, or of a text past the most
  // the editor's 32-bit offsets reach (ParserTextMax()), its whole lines
  // within that bound. Cursor, mark, line index and searches stay inside it.
  size_t head = 0;
  std::vector<uint32_t> starts;  // offset of each line's first byte (within the head)
  int32_t cursor = 0;            // moved only by cursor.cpp and SearchBuffer
  int32_t mark = -1;             // mark anchor, -1 when none
  bool system = false;
  BufferHandle linked = 0;       // source buffer of an output
  std::string tabs;
  mutable int32_t last_line = 0;  // LineOf's last answer, tried first

  int32_t size() const { return static_cast<int32_t>(head); }
  std::string_view view() const { return std::string_view(text.data(), head); }
  bool cut() const { return head < text.size(); }
  int32_t lines() const { return static_cast<int32_t>(starts.size()); }
  int32_t LineOf(int32_t offset) const;          // 0-based line of an offset
  int32_t LineEnd(int32_t line) const;           // offset of the line's LF (or text end)
};

struct BufferList {
  std::vector<std::unique_ptr<Buffer>> buffers;  // in creation order
  BufferHandle next_handle = 1;
  BufferHandle current = 0;
  BufferHandle other = 0;
  BufferHandle context = 0;  // the output being walked

  void Reset();
  void CheckInvariants() const;
};
BufferList& TheBuffers();
// The most bytes of a buffer the parsers see: a cursor, an offset and a
// line number of the editor's interface are 32-bit. Tests lower it to walk
// past it with small texts; 0 puts it back.
size_t ParserTextMax();
// The most bytes of a log read into a buffer: half the machine's memory.
// Tests lower it; 0 puts it back.
size_t LogByteMax();
void SetLogByteMax(size_t max);
// What the bound is, for the line that says a log passed it.
std::string LogBoundName();
void SetParserTextMax(size_t max);
Buffer* Find(BufferHandle handle);
Buffer* Cur();  // current buffer, or null

// --- cursor, mark and saved positions (cursor.cpp) ---------------------------

struct SavedPosition {
  BufferHandle buffer;  // 0: none
  int32_t offset;
  int32_t id;
};

struct SavedPositions {
  std::vector<SavedPosition> stack;  // top at the back
  int32_t next_id = 1;               // not reset: ids stay unique

  void Reset();
  void CheckInvariants() const;
};
SavedPositions& ThePositions();

inline void CheckCursor([[maybe_unused]] const Buffer& b) {
  assert(b.cursor >= 0 && b.cursor <= b.size() && "cursor outside its buffer");
  assert(b.mark >= -1 && b.mark <= b.size() && "mark outside its buffer");
}
// Moves the cursor to an offset the caller computed within the buffer.
inline void PlaceCursor(Buffer& b, int32_t offset) {
  b.cursor = offset;
  CheckCursor(b);
}
// Called by DeleteBuffer: the buffer's saved positions name no buffer from now
// on.
void DetachPositions(BufferHandle deleted);

// --- the string ledger (strings.cpp) -----------------------------------------

struct Tracked {
  std::unordered_set<void*> live;
  long issued = 0, released = 0;
};

struct Ledger {
  Tracked strings, blocks;
  long bad_frees = 0;  // releases of pointers the host did not hand out

  void Reset();
  void CheckInvariants() const;
};
Ledger& TheLedger();
// Host string from bytes (tracked).
char* NewString(std::string_view text);

// --- the message record (record.cpp) -----------------------------------------

struct RecordState {
  Record record;
  std::vector<std::string> parser_list;

  void Reset();
  void CheckInvariants() const;
};
RecordState& TheRecord();

// --- messages (messages.cpp) -------------------------------------------------

struct MessageSink {
  bool capture = false;  // kept over Reset, like accepted_text
  std::vector<std::string> messages;
  int wait_for_key_count = 0;
  std::string accepted_text;

  void Reset();
};
MessageSink& TheSink();

// --- the function registry (registry.cpp) ------------------------------------

struct Registry {
  std::vector<Registration> registrations;
  // Upper-case name -> index of its first registration, and the export each
  // registration resolved to (looked up once per loaded library).
  std::unordered_map<std::string, size_t> index;
  std::vector<void*> resolved;
  void* library = nullptr;          // kept over Reset
  std::vector<int16_t> arg_counts;  // one entry per call in progress
  std::string last_call_error;
  // The name last looked up as called and its index: a walk calls the same
  // parser again and again.
  std::string last_name;
  size_t last_index = SIZE_MAX;
  // Counts every change to `registrations`: what is worked out from them
  // (the settings' list) is kept until it moves.
  uint64_t generation = 0;

  void Reset();
  void CheckInvariants() const;
};
Registry& TheRegistry();
// The functions loaded libraries handed in to clear their state when a walk
// begins (AddWalkReset); kept over Reset, as the libraries stay loaded.
std::vector<void (*)()>& WalkResets();

// --- directories and file look-ups (files.cpp) -------------------------------

struct Dirs {
  std::string cwd;       // the host's current directory
  std::string exec_dir;  // what ExecQCmndDir answers
  std::string found;     // FindFileMatch's last answer

  void Reset();
  void CheckInvariants() const;
};
Dirs& TheDirs();

// --- %-code expansion (expand.cpp) -------------------------------------------

struct Expansion {
  std::string program_dir;  // "%-x"; found on first use when empty
  std::string result;       // ExpandFormat's last answer otherwise

  void Reset();
};
Expansion& TheExpansion();

// --- search (search.cpp) -----------------------------------------------------

// True when the host pattern matches the whole text.
bool MatchWhole(const char* pattern, const char* text, int32_t flags);
// Text that every match of the pattern starts with, letters in lower case
// standing for either case: as far as the match begins with single bytes
// or with letters in both cases ("" when nothing is known).
std::string FoldedPrefix(const char* pattern, int32_t flags);

}  // namespace host::internal
