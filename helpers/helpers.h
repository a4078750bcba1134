// Exported text, buffer and file helpers (also callable by hosts).
#pragma once
#include <cstdint>
#include "host/kestrel.h"

extern "C" {
// Tokens and fields.
char* NEXTTOK(const char* source, char* destination, const char* delimiters);
void TRIM(char* text, const char* set);
int32_t NEXTTAB(int32_t column, const char* stops);
int32_t BUFNEXTTAB(int32_t column);

// Source and other buffers.
char* GETSOURCEBUFFERNAME(void);
BufferHandle GETSOURCEBUFFERHANDLE(void);
int16_t DELOTHERBUFFER(void);
char* FINDBUFFERREGEX(const char* pattern);

// Files.
char* SEARCHPATH(const char* file, const char* path_list);
char* REPEXTENSION(char* name, const char* extension, int16_t release);
char* FINDMATCHINGFILE(const char* name, const char* const* suffixes, const char* const* directories,
                       int16_t widen);
}
