// Source and other buffer helpers.
#include "helpers/helpers.h"

extern "C" {

BufferHandle GETSOURCEBUFFERHANDLE(void) { return GetLinkedBuffer(GetCurrentContext()); }

char* GETSOURCEBUFFERNAME(void) {
  BufferHandle source = GetLinkedBuffer(GetCurrentContext());
  if (!source) return nullptr;
  BufferHandle previous = SetCurrentBuffer(source);
  const char* name = GetBufferName();
  char* result = name ? DupString(name) : nullptr;
  SetCurrentBuffer(previous);
  return result;
}

int16_t DELOTHERBUFFER(void) {
  BufferHandle other = GetOtherBuffer(0);
  if (!other) return 0;
  BufferHandle previous = SetCurrentBuffer(other);
  int16_t result = DeleteBuffer(GetCurrentBuffer()) == 0 ? 1 : 0;
  SetCurrentBuffer(previous);
  return result;
}

// Walks the circular buffer list once from the current buffer; the first
// buffer whose name matches (case ignored) stays current.
char* FINDBUFFERREGEX(const char* pattern) {
  BufferHandle start = GetCurrentBuffer();
  BufferHandle buffer = start;
  BufferHandle first_next = 0;
  for (;;) {
    if (!IsSystemBuffer(buffer)) {
      char* name = DupString(GetBufferName());
      if (name && MatchString(pattern, name, kSearchRegex | kSearchIgnoreCase, nullptr) > 0) return name;
      FreeString(name);
    }
    buffer = NextBuffer(1);
    SetCurrentBuffer(buffer);
    if (buffer == start || !buffer) return nullptr;
    // A start that is not in the list (no current buffer) is never met
    // again: stop when the walk comes round to its first step instead.
    if (buffer == first_next) {
      SetCurrentBuffer(start);
      return nullptr;
    }
    if (!first_next) first_next = buffer;
  }
}

}  // extern "C"
