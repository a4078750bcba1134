// File search and matching helpers.
#include <cstring>
#include <string>

#include "helpers/helpers.h"
#include "host/kesboot.h"

namespace {
constexpr uint16_t kPathBlock = 0x7fff;
}

extern "C" {

char* SEARCHPATH(const char* file, const char* path_list) {
  if (!file || !path_list) return nullptr;
  char* block = static_cast<char*>(AllocMemory(kPathBlock));
  if (!block) return nullptr;
  const size_t file_len = std::strlen(file);
  char* result = nullptr;
  const char* rest = path_list;
  while (!result) {
    // Measure the entry first: one that would not fit with the name is skipped.
    const char* entry = rest + std::strspn(rest, ";");
    size_t entry_len = std::strcspn(entry, ";");
    if (!*entry) break;
    if (entry_len + 1 + file_len + 1 > kPathBlock) {
      rest = entry + entry_len;
      continue;
    }
    rest = NEXTTOK(rest, block, ";");
    if (!rest) break;
    std::strcat(block, "\\");
    std::strcat(block, file);
    if (FileExists(block)) result = DupString(block);
  }
  FreeMemory(block);
  return result;
}

char* REPEXTENSION(char* name, const char* extension, int16_t release) {
  if (!name || !*name) return name;
  if (char* dot = std::strrchr(name, '.')) *dot = '\0';
  std::string renamed = std::string(name) + "." + (extension ? extension : "");
  char* result = DupString(renamed.c_str());
  if (release) FreeString(name);
  return result;
}

char* FINDMATCHINGFILE(const char* name, const char* const* suffixes, const char* const* directories,
                       int16_t widen) {
  if (!name || !*name) return nullptr;
  char* base = nullptr;
  char* ext = nullptr;
  SplitPath(name, nullptr, nullptr, &base, &ext);
  char* found = nullptr;

  auto candidate = [&](const char* suffix) { return AppendString(DupString(name), suffix); };

  if (suffixes) {
    for (const char* const* s = suffixes; *s && !found; ++s) {
      char* c = candidate(*s);
      if (LocateFile(c, 0)) found = QualifyPath(c);
      FreeString(c);
    }
  }

  char* current = nullptr;
  const char* defaults[4] = {};
  if (!directories) {
    current = GetCurrentDir(0);
    defaults[0] = current;
    defaults[1] = reinterpret_cast<const char*>(CallFunction("ExecQCmndDir"));
    defaults[2] = ExpandFormat("%-x");
    // A missing directory text ends the list early; keep the others.
    int n = 0;
    for (int i = 0; i < 3; ++i)
      if (defaults[i]) defaults[n++] = defaults[i];
    defaults[n] = nullptr;
    directories = defaults;
  }

  for (const char* const* d = directories; *d && !found; ++d) {
    SetCurrentDir(*d);
    for (const char* const* s = suffixes; s && *s && !found; ++s) {
      char* c = candidate(*s);
      if (FileExists(c)) found = QualifyPath(c);
      FreeString(c);
    }
  }

  if (widen && !found) {
    char* pattern = AppendString(DupString(base), "\\..*");
    found = FINDBUFFERREGEX(pattern);
    FreeString(pattern);
    pattern = AppendString(DupString(base), ".*");
    for (const char* const* d = directories; *d && !found; ++d) {
      SetCurrentDir(*d);
      if (const char* match = FindFileMatch(pattern, 0)) found = DupString(match);
    }
    FreeString(pattern);
  }

  char* result = found ? QualifyPath(found) : nullptr;
  FreeString(found);
  FreeString(base);
  FreeString(ext);
  FreeString(current);
  return result;
}

}  // extern "C"
