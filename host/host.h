// Host control: what the editor itself does around the parsers. The command
// line and the tests use it to load buffers, link them, run a walk and read
// the message record.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include "host/kestrel.h"
#include "host/kesboot.h"

namespace host {

// Drops every buffer, saved position, registration, message and record,
// and resets counters and directories (current dir = process cwd).
void Reset();

// Buffers. Text is taken as bytes; a CR before an LF is dropped and a final
// line feed ends the last line. The first buffer created becomes current.
BufferHandle CreateBuffer(const std::string& name, std::string text, bool system = false);
// Loads a file; false with *error set when it cannot be read. A file read
// only in part (longer than a log may be, or cut while it was read) gives
// *short_read a line saying so, and what was read.
bool LoadFile(const std::string& path, std::string* text, std::string* error, std::string* short_read = nullptr);
void LinkSource(BufferHandle output, BufferHandle source);
void SetOtherBuffer(BufferHandle other);
void SetOutputContext(BufferHandle output);
void SetBufferTabs(BufferHandle buffer, const std::string& stops);
const std::string* BufferText(BufferHandle buffer);  // null when unknown
// The line of a buffer that holds offset (on its line feed: the line it
// ends; past the end: the last line), without its line feed; empty for an
// unknown buffer or a negative offset. From the line index.
std::string_view LineAtOffset(BufferHandle buffer, int32_t offset);
// The text of line `line` (first line 1) without its line feed; a view
// without data past the last line or for no such buffer.
std::string_view LineText(BufferHandle buffer, int32_t line);
std::vector<BufferHandle> Buffers();
// The bytes of a buffer's text its parsers see (the rest lies past the
// editor's 32-bit bound), and its line count there; false for an unknown
// buffer.
bool ParserView(BufferHandle buffer, size_t* head, int32_t* lines);

// Directories.
void SetHostCurrentDir(const std::string& dir);   // no existence check
const std::string& HostCurrentDir();
void SetExecDir(const std::string& dir);          // what ExecQCmndDir answers
void SetProgramDir(const std::string& dir);       // what ExpandFormat("%-x") gives
// A walk's bounds. While a walk runs, file-name look-ups (FindFileMatch)
// read each directory once, the first time the walk looks there, and take
// it to stay as it was until the walk ends: parsers that look a file up for
// every message would otherwise list a directory of thousands of entries
// each time. Outside a walk every look-up reads the directory; Reset ends a
// walk.
void BeginWalk();
void EndWalk();

// The message record.
struct Record {
  bool has_file = false;
  std::string file;
  int32_t line = 0;
  int32_t column = 0;
  bool has_message = false;
  std::string message;
};
const Record& CurrentRecord();
// Empties the record: a walk begins with no field left from the one before.
void ClearRecord();
const std::vector<std::string>& ParserList();

// Registry. Exports are looked up in the loaded library, or in the running
// program when none was loaded.
bool LoadLibrary(const std::string& path, std::string* error);
void* LookupExport(const std::string& upper_name);
// Clears the state the loaded libraries keep between calls (AddWalkReset):
// a walk begins from the state a fresh process has, the settings aside.
void ResetLibraryState();
struct Registration {
  std::string prototype, result_type, name, arg_type;
};
const std::vector<Registration>& Registrations();
// Counts every change to the registrations: what is worked out from them
// holds while it stays the same.
uint64_t RegistrationsGeneration();
const Registration* FindRegistration(const std::string& name);  // case ignored
// Calls a registered function with text arguments converted to its
// argument type. False with *error set when it cannot be called.
bool Call(const std::string& name, const std::vector<std::string>& args, intptr_t* result,
          std::string* error);
const std::string& LastCallError();

// Messages from ShowMessage; by default also written to standard error.
void CaptureMessages(bool capture);
const std::vector<std::string>& Messages();
int WaitForKeyCount();

// Resource balance: what parser calls must leave behind (all zero).
struct Balance {
  long strings = 0, blocks = 0, positions = 0, bad_frees = 0;
  bool operator==(const Balance&) const = default;
};
Balance CurrentBalance();

// Pattern translation into the engine's syntax (exposed for tests and
// benchmarks); empty on a pattern that cannot be translated.
std::string TranslatePattern(const char* pattern, int32_t flags, bool* has_mark);
// Searches skip, by byte scans, the lines that cannot hold a match (the
// default), or run the engine over all of the text: the two give the same
// results; tests and benchmarks compare them.
void UsePrefilter(bool on);
// Searches the prefilter has served since the process began.
long PrefilterUses();

}  // namespace host
