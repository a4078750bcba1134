// Editor core operations that the parsers and helpers call: buffers and the
// cursor, pattern search, host strings and blocks, files, the function
// registry and messages. All operations work on the current buffer.
#pragma once
#include <cstdint>
#include <cstddef>

extern "C" {

typedef uint32_t BufferHandle;  // 0 = no buffer

// Search flags shared by SearchBuffer and MatchString.
enum : int32_t {
  kSearchIgnoreCase = 0x01,
  kSearchForward = 0x02,
  kSearchRegex = 0x10,
  kSearchLongest = 0x80,
};

// --- pattern search ------------------------------------------------------
// Nonzero when found; the cursor moves to the \c point (else the match
// start). Not found: the cursor stays. Forward searches may match at the
// cursor; backward searches find the match starting nearest before it.
int16_t SearchBuffer(const char* pattern, int32_t flags, int32_t* length);
// 1-based position in text of the \c point (else of the match start), or 0.
int32_t MatchString(const char* pattern, const char* text, int16_t flags, int32_t* length);
// New host strings; the text stays the caller's. Repetitions take the
// longest text.
char* ReplaceAll(const char* pattern, const char* replacement, const char* text, int32_t reserved);
char* ReplaceFirst(const char* pattern, const char* replacement, const char* text, int32_t reserved);

// --- host strings and blocks ------------------------------------------------
char* DupString(const char* s);                 // null in, null out
char* AppendString(char* s, const char* t);     // consumes s (may be null)
void FreeString(char* s);                       // accepts null
char* Substring(const char* text, int32_t pos1, int32_t count);  // 1-based
char* TrimString(const char* text, const char* set);
char* TrimStringOrNull(const char* text, const char* set);
void* AllocMemory(uint16_t size);               // zero-filled
void* AllocArray(uint16_t count, uint16_t size);
void FreeMemory(void* block);                   // accepts null

// --- cursor and lines ----------------------------------------------------------
char* GetLineText(int32_t max);   // from the cursor to the line end, no line feed
void PushPosition(void);
void PopPosition(void);
void DropPosition(int16_t n);
int32_t GetSavedPositionId(void);  // id of the most recently saved position, 0 if none
int32_t CompareSavedPositions(int32_t first, int32_t second);  // <0, 0, >0 by offset
void GotoLineStart(void);
void GotoLineEnd(void);            // onto the line feed that ends the line
int16_t GotoLineColumn(int32_t line, int32_t column);
void GotoBufferStart(void);
void GotoBufferEnd(void);
int16_t LineUp(int32_t n);
int16_t LineDown(int32_t n);
int16_t CursorRight(int32_t n);    // within the line; nonzero when moved
void NextChar(int32_t n);          // n bytes on, across line feeds
int32_t GetChar(void);             // byte at the cursor, -1 at a line end
int32_t GetColumn(void);           // first column 1 (bytes)
int32_t GetLine(void);             // first line 1
int32_t GetOffset(void);
void SetOffset(int32_t offset);
void BeginMark(int16_t type);
void SetMarkMode(int16_t mode);
char* GetMarkedText(int32_t reserved1, int32_t reserved2);  // anchor..cursor

// --- buffers -------------------------------------------------------------------------------
BufferHandle SetCurrentBuffer(BufferHandle buffer);  // returns the previous one
BufferHandle GetCurrentBuffer(void);
BufferHandle GetOtherBuffer(int16_t reserved);
BufferHandle NextBuffer(int16_t reserved);
uint32_t GetCurrentContext(void);
BufferHandle GetLinkedBuffer(uint32_t context);
const char* GetBufferName(void);       // host-owned, null when unnamed
const char* GetBufferTabs(void);       // host-owned tab-stop list
int16_t DeleteBuffer(BufferHandle buffer);  // 0 when deleted
int16_t IsSystemBuffer(BufferHandle buffer);

// --- files (names accept '\\' and '/' and a drive prefix) -------------------------
int16_t FileExists(const char* path);
int32_t LocateFile(const char* path, int32_t reserved);
char* QualifyPath(const char* path);
void SplitPath(const char* path, char** drive, char** dir, char** name, char** ext);
char* GetCurrentDir(int16_t reserved);
int16_t SetCurrentDir(const char* dir);
const char* FindFileMatch(const char* pattern, int16_t reserved);  // host-owned
char* FormatPath(const char* path, const char* format);  // %v drive, %p dir, %f name, %e ext
char* GetEnvVar(const char* name);                         // null when unset

// --- registry and calls --------------------------------------------------------------
void RegisterFunction(const char* prototype);
intptr_t CallFunction(const char* name);
int16_t ArgCount(void);
// A loaded library whose functions keep state from one call to the next
// hands the host the function that clears that state; the host calls it
// whenever a walk begins, so that no walk sees what an earlier one left.
// A library withdraws it when it is unloaded.
void AddWalkReset(void (*reset)(void));
void RemoveWalkReset(void (*reset)(void));

// --- messages ------------------------------------------------------------------
void ShowMessage(int16_t mode, const char* format, ...);
void WaitForKey(void);
void AcceptText(const char* text);
// System print routine: bounded to 1024 bytes; %s %c %d %i %u %x %X %% with
// optional l or h.
int wsprintf(char* out, const char* format, ...);

}  // extern "C"
