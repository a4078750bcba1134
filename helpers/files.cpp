// File search and matching helpers.
#include <cstring>
#include <string>

#include "helpers/helpers.h"
#include "host/kesboot.h"

namespace {
constexpr uint16_t kPathBlock = 0x7fff;

// Whether the list entry starting at entry, a backslash, the file name and
// the NUL fit in the path block.
bool EntryFits(const char* entry, size_t file_len) {
  return std::strcspn(entry, ";") + 1 + file_len + 1 <= kPathBlock;
}
}  // namespace

extern "C" {

// The first directory of a ';'-separated list that holds the file, joined
// as directory + '\\' + file. Empty entries are skipped, and so is an entry
// that would not fit in the block together with the name.
char* SEARCHPATH(const char* file, const char* path_list) {
  if (!file || !path_list) return nullptr;
  char* block = static_cast<char*>(AllocMemory(kPathBlock));
  if (!block) return nullptr;
  const size_t file_len = std::strlen(file);
  char* result = nullptr;
  const char* rest = path_list;
  while (!result && rest) {
    const char* entry = rest + std::strspn(rest, ";");
    if (EntryFits(entry, file_len)) {
      rest = NEXTTOK(rest, block, ";");
      if (!rest) break;
      std::strcat(block, "\\");
      std::strcat(block, file);
      if (FileExists(block)) result = DupString(block);
    } else {
      rest = NEXTTOK(rest, nullptr, ";");
    }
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

// Looks for the source file of a module: name + each suffix where the name
// points, then in each directory (by default the current one, the last
// command's and the program's), and with widen also a buffer named base.*
// and any file base.* in those directories. The current directory is left at
// the last directory searched; a buffer found stays current.
char* FINDMATCHINGFILE(const char* name, const char* const* suffixes, const char* const* directories,
                       int16_t widen) {
  if (!name || !*name) return nullptr;

  char* current = nullptr;
  const char** defaults = nullptr;
  if (!directories) {
    defaults = static_cast<const char**>(AllocMemory(4 * sizeof(const char*)));
    if (!defaults) return nullptr;
    current = GetCurrentDir(0);
    const char* candidates[3] = {current, reinterpret_cast<const char*>(CallFunction("ExecQCmndDir")),
                                 ExpandFormat("%-x")};
    // A missing directory text is left out, so that it does not end the
    // list before the directories after it.
    int n = 0;
    for (const char* dir : candidates)
      if (dir) defaults[n++] = dir;
    defaults[n] = nullptr;
    directories = defaults;
  }

  char* base = nullptr;
  char* ext = nullptr;
  SplitPath(name, nullptr, nullptr, &base, &ext);
  char* found = nullptr;

  auto candidate = [&](const char* suffix) { return AppendString(DupString(name), suffix); };

  for (const char* const* s = suffixes; s && *s && !found; ++s) {
    char* c = candidate(*s);
    if (LocateFile(c, 0)) found = QualifyPath(c);
    FreeString(c);
  }

  // A directory that cannot be made current is skipped: searching on in the
  // previous one would find files in a place the list does not name.
  for (const char* const* d = directories; *d && !found; ++d) {
    if (!SetCurrentDir(*d)) continue;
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
      if (!SetCurrentDir(*d)) continue;
      if (const char* match = FindFileMatch(pattern, 0)) found = DupString(match);
    }
    FreeString(pattern);
  }

  char* result = found ? QualifyPath(found) : nullptr;
  FreeString(found);
  FreeString(base);
  FreeString(ext);
  FreeString(current);
  FreeMemory(defaults);
  return result;
}

}  // extern "C"
