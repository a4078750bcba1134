// The listing walk of the MicrotecAsm80 parser: from a listing line back to
// the source file and line it came from. A listing line starts with its
// line-number field; the dots in the field tell how deeply the line is
// nested (0 = main file); the enclosing INCLUDE line names the include file,
// an enclosing macro invocation sends the walk to the macro's definition,
// and the main file is the last word of the listing's "Cmdline" line.
#pragma once
#include <cstdint>

namespace asm80 {

constexpr int kIncludeSlots = 9;
// Macro steps one walk follows at most; a macro whose expansion invokes
// itself (directly or through others) would otherwise never end the walk.
constexpr int16_t kMaxMacroSteps = 32;

// Module state, kept between calls.
extern int16_t Asm80DebugFlag;             // debug messages shown while on (initially on)
extern char* IncludeDirs[kIncludeSlots];   // directories of the "-I" options, or null
extern int32_t MacroLineOffset;            // added to the line the next walk level finds
extern int16_t MacroIteration;             // macro steps taken by the current walk

// Clear and release the include-directory table.
void InitIncludeDirs();
void CleanIncludeDirs();
// Splits the "-I" option text of the Cmdline line into words and keeps the
// directories they name ("-Idir", or "-I" followed by the word "dir").
void ParseIncludeDirs(const char* text);
// The include file found along IncludeDirs (as a new host string), or null.
char* FindIncludeFile(const char* name);

// The line number of the cursor line's line-number field (0 when it has
// none); its dot count goes to *dots when the line has a field.
int32_t Asm80GetRightLine(int16_t* dots);
// The source file of the cursor line (a new host string) or null; its line
// goes to *line. Moves the cursor.
char* Asm80GetCurrentFileName(int32_t* line);
// As Asm80GetCurrentFileName with the cursor kept: 1 when a file was found.
int16_t Asm80GetSrcInfo(char** file, int32_t* line);

}  // namespace asm80
