// Host state shared by the host's source files. One instance per process.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/host.h"

namespace host::internal {

struct Buffer {
  BufferHandle handle = 0;
  uint64_t id = 0;  // unique for the life of the process, never reused
  std::string name;
  std::string text;
  std::vector<uint32_t> starts;  // offset of each line's first byte
  int32_t cursor = 0;
  int32_t mark = -1;             // mark anchor, -1 when none
  bool system = false;
  BufferHandle linked = 0;       // source buffer of an output
  std::string tabs;

  int32_t size() const { return static_cast<int32_t>(text.size()); }
  int32_t lines() const { return static_cast<int32_t>(starts.size()); }
  int32_t LineOf(int32_t offset) const;          // 0-based line of an offset
  int32_t LineEnd(int32_t line) const;           // offset of the line's LF (or text end)
};

struct SavedPosition {
  BufferHandle buffer;
  int32_t offset;
  int32_t id;
};

struct State {
  std::vector<std::unique_ptr<Buffer>> buffers;
  BufferHandle next_handle = 1;
  BufferHandle current = 0;
  BufferHandle other = 0;
  BufferHandle context = 0;
  std::vector<SavedPosition> positions;
  int32_t next_position_id = 1;

  std::unordered_set<void*> strings;
  std::unordered_set<void*> blocks;
  long bad_frees = 0;

  std::string cwd, exec_dir, program_dir;
  std::string find_match_result, expand_result;

  Record record;
  std::vector<std::string> parser_list;

  std::vector<Registration> registrations;
  // Upper-case name -> index of its first registration, and the export each
  // registration resolved to (looked up once per loaded library).
  std::unordered_map<std::string, size_t> registration_index;
  std::vector<void*> resolved;
  void* library = nullptr;
  std::vector<int16_t> arg_counts;  // one entry per call in progress
  std::string last_call_error;

  bool capture_messages = false;
  std::vector<std::string> messages;
  int wait_for_key_count = 0;
  std::string accepted_text;
};

State& S();
Buffer* Find(BufferHandle handle);
Buffer* Cur();  // current buffer, or null

// Host string from bytes (tracked).
char* NewString(std::string_view text);
// True when the host pattern matches the whole text.
bool MatchWhole(const char* pattern, const char* text, int32_t flags);
// printf-style formatting with a fixed set of conversions, bounded.
std::string SafeFormat(const char* format, va_list args, size_t limit);

}  // namespace host::internal
