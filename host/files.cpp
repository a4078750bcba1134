// File operations. Names come from tool output written on other systems, so
// every operation accepts '\\' and '/' as separators and a drive prefix
// («D:»), which file access ignores. The host's current directory is its
// own; the process's working directory is never changed. Names are only
// looked up, never opened, run or written.
//
// Invariant (Dirs::CheckInvariants, asserted in debug builds after each
// change): the host's current directory is absolute and '/'-separated, with
// no empty, "." or ".." part and no trailing '/' (but "/" itself), as
// Absolute gives it. ExecQCmndDir's directory is taken as it is given.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/internal.h"

namespace host::internal {

namespace {
std::string ProcessDir() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? buf : "/";
}
}  // namespace

Dirs& TheDirs() {
  static Dirs dirs = [] {
    Dirs d;
    d.Reset();
    return d;
  }();
  return dirs;
}

void Dirs::Reset() {
  cwd = ProcessDir();
  exec_dir = cwd;
  host::EndWalk();
  CheckInvariants();
}

void Dirs::CheckInvariants() const {
#ifndef NDEBUG
  assert(!cwd.empty() && cwd[0] == '/' && "the current directory is not absolute");
  assert((cwd == "/" || cwd.back() != '/') && "the current directory ends in '/'");
  for (size_t at = 0; at < cwd.size();) {
    size_t next = cwd.find('/', at + 1);
    if (next == std::string::npos) next = cwd.size();
    std::string_view part(cwd.data() + at + 1, next - at - 1);
    assert((cwd == "/" || (!part.empty() && part != "." && part != "..")) && "the current directory is not resolved");
    at = next;
  }
#endif
}

}  // namespace host::internal

using namespace host::internal;

namespace {

struct PathParts {
  std::string drive, dir, name, ext;
};

bool IsSep(char c) { return c == '/' || c == '\\'; }

bool HasDrive(std::string_view p) {
  return p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':';
}

PathParts Split(std::string_view p) {
  PathParts parts;
  if (HasDrive(p)) {
    parts.drive = std::string(p.substr(0, 2));
    p.remove_prefix(2);
  }
  size_t sep = p.find_last_of("/\\");
  std::string_view base = p;
  if (sep != std::string_view::npos) {
    parts.dir = std::string(p.substr(0, sep + 1));
    base = p.substr(sep + 1);
  }
  size_t dot = base.rfind('.');
  if (dot != std::string_view::npos) {
    parts.name = std::string(base.substr(0, dot));
    parts.ext = std::string(base.substr(dot));
  } else {
    parts.name = std::string(base);
  }
  return parts;
}

// Absolute '/'-separated path with "." and ".." resolved lexically; the
// drive is dropped.
std::string Absolute(std::string_view p) {
  if (HasDrive(p)) p.remove_prefix(2);
  std::string joined;
  if (p.empty() || !IsSep(p[0])) joined = TheDirs().cwd + "/";
  joined += p;
  std::vector<std::string> parts;
  std::string part;
  auto flush = [&] {
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    part.clear();
  };
  for (char c : joined) {
    if (IsSep(c))
      flush();
    else
      part += c;
  }
  flush();
  std::string out;
  for (auto& s : parts) out += "/" + s;
  return out.empty() ? "/" : out;
}

bool walk_running = false;

// While a walk runs, what stat said of each path asked after, as the
// listings below: a look-up parser asks after the same few files and
// directories for every message, most of them not there. Bounded: a walk
// that asks after very many paths starts the memo afresh.
constexpr size_t kMaxStats = 1 << 16;

std::unordered_map<std::string, long>& WalkStats() {
  static std::unordered_map<std::string, long> stats;  // the path's st_mode, -1 when stat failed
  return stats;
}

long ModeOf(const std::string& path) {
  auto read = [&] {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_mode) : -1L;
  };
  if (!walk_running) return read();
  auto& stats = WalkStats();
  if (auto it = stats.find(path); it != stats.end()) return it->second;
  if (stats.size() >= kMaxStats) stats.clear();
  return stats.emplace(path, read()).first->second;
}

bool IsRegular(const std::string& path) {
  const long mode = ModeOf(path);
  return mode >= 0 && S_ISREG(static_cast<mode_t>(mode));
}

bool IsDirectory(const std::string& path) {
  const long mode = ModeOf(path);
  return mode >= 0 && S_ISDIR(static_cast<mode_t>(mode));
}

std::string Folded(std::string_view name) {
  std::string f(name);
  for (char& c : f) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return f;
}

// A directory's entries sorted by their names in lower case, and whether
// each is a file (found when first asked). While a walk runs, the listing of
// each directory is kept for the rest of the walk (see host::BeginWalk).
struct Listing {
  struct Entry {
    std::string name, folded;
    int regular = -1;  // -1 not known yet
  };
  std::vector<Entry> entries;
};

std::unordered_map<std::string, Listing>& WalkListings() {
  static std::unordered_map<std::string, Listing> listings;
  return listings;
}

void List(const std::string& dir, Listing* listing) {
  std::vector<Listing::Entry>& entries = listing->entries;
  entries.clear();
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string_view n = e->d_name;
      if (n != "." && n != "..") entries.push_back({std::string(n), Folded(n)});
    }
    closedir(d);
  }
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.folded < b.folded; });
}

// The listing of dir: the walk's, or *scratch read now outside a walk.
Listing& ListingOf(const std::string& dir, Listing* scratch) {
  if (!walk_running) {
    List(dir, scratch);
    return *scratch;
  }
  auto [it, added] = WalkListings().try_emplace(dir);
  if (added) List(dir, &it->second);
  return it->second;
}

}  // namespace

namespace host {
void BeginWalk() {
  TheDirs();  // made (and reset) before the walk begins, not during it
  WalkListings().clear();
  WalkStats().clear();
  walk_running = true;
}
void EndWalk() {
  WalkListings().clear();
  WalkStats().clear();
  walk_running = false;
}
}  // namespace host


extern "C" {

int16_t FileExists(const char* path) { return path && *path && IsRegular(Absolute(path)) ? 1 : 0; }

int32_t LocateFile(const char* path, int32_t) { return FileExists(path); }

char* QualifyPath(const char* path) {
  if (!path) return nullptr;
  std::string_view p(path);
  std::string drive = HasDrive(p) ? std::string(p.substr(0, 2)) : "";
  return NewString(drive + Absolute(p));
}

void SplitPath(const char* path, char** drive, char** dir, char** name, char** ext) {
  PathParts parts = Split(path ? path : "");
  if (drive) *drive = NewString(parts.drive);
  if (dir) *dir = NewString(parts.dir);
  if (name) *name = NewString(parts.name);
  if (ext) *ext = NewString(parts.ext);
}

char* GetCurrentDir(int16_t) { return NewString(TheDirs().cwd); }

int16_t SetCurrentDir(const char* dir) {
  if (!dir || !*dir) return 0;
  std::string abs = Absolute(dir);
  if (!IsDirectory(abs)) return 0;
  TheDirs().cwd = abs;
  TheDirs().CheckInvariants();
  return 1;
}

const char* FindFileMatch(const char* pattern, int16_t) {
  if (!pattern) return nullptr;
  // The names that match, in byte order; the first that is a file is the
  // answer. Only the names that begin with the text every match begins
  // with are tried, and only matching ones are checked to be files.
  constexpr int32_t kFlags = kSearchRegex | kSearchIgnoreCase | kSearchLongest;
  Listing scratch;
  Listing& listing = ListingOf(TheDirs().cwd, &scratch);
  const std::string prefix = FoldedPrefix(pattern, kFlags);
  auto less = [](const Listing::Entry& e, const std::string& p) { return e.folded < p; };
  auto it = std::lower_bound(listing.entries.begin(), listing.entries.end(), prefix, less);
  std::vector<Listing::Entry*> matches;
  for (; it != listing.entries.end() && it->folded.compare(0, prefix.size(), prefix) == 0; ++it)
    if (MatchWhole(pattern, it->name.c_str(), kFlags)) matches.push_back(&*it);
  std::sort(matches.begin(), matches.end(), [](auto* a, auto* b) { return a->name < b->name; });
  for (Listing::Entry* e : matches) {
    if (e->regular < 0) e->regular = IsRegular(TheDirs().cwd + "/" + e->name) ? 1 : 0;
    if (e->regular) {
      TheDirs().found = e->name;
      return TheDirs().found.c_str();
    }
  }
  return nullptr;
}

char* FormatPath(const char* path, const char* format) {
  if (!path || !format) return nullptr;
  PathParts parts = Split(path);
  std::string out;
  for (const char* f = format; *f; ++f) {
    if (*f != '%' || !f[1]) {
      out += *f;
      continue;
    }
    switch (*++f) {
      case 'v': out += parts.drive; break;
      case 'p': out += parts.dir; break;
      case 'f': out += parts.name; break;
      case 'e': out += parts.ext; break;
      case '%': out += '%'; break;
      default: out += '%'; out += *f; break;
    }
  }
  return NewString(out);
}

char* GetEnvVar(const char* name) {
  const char* v = name ? std::getenv(name) : nullptr;
  return v ? NewString(v) : nullptr;
}

}  // extern "C"

namespace host {
void SetHostCurrentDir(const std::string& dir) {
  TheDirs().cwd = Absolute(dir);
  TheDirs().CheckInvariants();
}
const std::string& HostCurrentDir() { return TheDirs().cwd; }
void SetExecDir(const std::string& dir) { TheDirs().exec_dir = dir; }
}  // namespace host
