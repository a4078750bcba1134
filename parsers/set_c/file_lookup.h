// Source file lookup for parsers that turn a module name from the output
// into a file, and then go on reading the output.
#pragma once
#include "parsers/steps.h"

namespace set_c {

// FINDMATCHINGFILE(name, suffixes, directories, 1), then the buffer and the
// host's current directory are put back as they were: the lookup leaves a
// buffer it found by name current and the last directory it searched as the
// current one, and neither must carry over into the rest of the call or into
// the next lookup. Returns the path found (a host string) or null.
inline char* LookUpSourceFile(const char* name, const char* const* suffixes, const char* const* directories) {
  BufferHandle home = GetCurrentBuffer();
  char* cwd = GetCurrentDir(0);
  char* found = FINDMATCHINGFILE(name, suffixes, directories, 1);
  if (cwd) SetCurrentDir(cwd);
  FreeString(cwd);
  if (GetCurrentBuffer() != home) SetCurrentBuffer(home);
  return found;
}

}  // namespace set_c
