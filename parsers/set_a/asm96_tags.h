// Asm96: where a message tag («#3») last occurs in the output.
#pragma once

namespace asm96 {

// Called as each Asm96 call begins. A walk moves forward: a call that begins
// where an earlier one began, or before, starts a new walk (a new buffer may
// have the old one's handle, name and size), and the index is built anew.
void BeginCall();

// With the cursor at the end of the current buffer: as a backward search for
// the tag as plain text from there, moves the cursor to the tag's last
// occurrence and returns true, or returns false and leaves the cursor.
bool FindLastTag(const char* tag);

}  // namespace asm96
