// Library start-up: the load-time entry, _INIT (announces every parser and
// setting function to the host) and WEP (unload).
#include <dlfcn.h>

#include "frame/names.h"
#include "host/kesboot.h"
#include "host/kestrel.h"

namespace {

void* g_instance = nullptr;  // kept for the host; nothing else reads it
bool g_runtime_up = false;

int LibraryEntry(void* instance) {
  g_instance = instance;
  g_runtime_up = true;
  return 1;
}

// The system calls the entry when it loads the library.
__attribute__((constructor)) void OnLoad() {
  Dl_info info{};
  dladdr(reinterpret_cast<void*>(&OnLoad), &info);
  LibraryEntry(info.dli_fbase);
}

constexpr uint16_t kScratchSize = 0xc8;

}  // namespace

extern "C" {

void FrameInit(void) {
  char* scratch = static_cast<char*>(AllocMemory(kScratchSize));
  if (scratch) {
    for (const char* const* table : kParserNameTables) {
      for (const char* const* name = table; *name; ++name) {
        wsprintf(scratch, "int _%sErrorInfo", *name);
        RegisterFunction(scratch);
        AddErrorInfoName(scratch + 4);
      }
    }
    FreeMemory(scratch);
  }
  // Without the scratch block no parser can be announced; the settings are
  // registered all the same.
  RegisterFunction("BOOL RealiaSetCopybookExt LPSTR");
  RegisterFunction("BOOL Asm80Debug BOOL");
  RegisterFunction("BOOL LodSetExt LPSTR");
}

int16_t WEP(int16_t) {
  g_runtime_up = false;
  return 1;
}

}  // extern "C"
