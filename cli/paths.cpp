/*
 * Turns file names into the form shown to the user by editing strings. ReadPathMap leaves its
 * mappings sorted by falling length of from, and MapPath depends on that order because it stops at
 * the first match. DisplayPath drives the rest: it resolves the reported name with ResolveIn,
 * passes the result through MapPath, and only then applies the style against start. The functions
 * share no state.
 */
#include "cli/paths.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace cli {

namespace {

// '/' or '\\' first, or a drive letter and a colon.
bool IsAbsolute(const std::string& f) {
  return (!f.empty() && (f[0] == '/' || f[0] == '\\')) ||
         (f.size() >= 2 && std::isalpha(static_cast<unsigned char>(f[0])) && f[1] == ':');
}

std::string Normalise(const std::string& path) {
  // A drive prefix does not set this flag; "C:" is kept as an ordinary first part, so "C:\a\..\b"
  // becomes "C:/b".
  bool absolute = !path.empty() && (path[0] == '/' || path[0] == '\\');
  std::vector<std::string> parts;
  std::string part;
  auto flush = [&] {
    if (part == "..") {
      // ".." cancels a real part, piles up at the front of a relative path and is dropped at the
      // root: "a/../../b" gives "../b", "/../b" gives "/b".
      if (!parts.empty() && parts.back() != "..")
        parts.pop_back();
      else if (!absolute)
        parts.push_back(part);
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    part.clear();
  };
  for (char c : path) {
    if (c == '/' || c == '\\')
      flush();
    else
      part += c;
  }
  // The last part has no separator after it, so it is still pending here.
  flush();
  std::string out = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
  return out.empty() ? "." : out;
}

}  // namespace

bool ReadPathMap(const std::vector<std::string>& items, PathMap* map, std::string* problem) {
  // Filled apart from *map, which stays untouched when a later item is refused.
  PathMap read;
  for (const std::string& item : items) {
    // The first '=' splits, so only TO can contain one: "a=b=c" maps "a" to "b=c".
    size_t eq = item.find('=');
    if (eq == std::string::npos || eq == 0) {
      *problem = "--path-map wants FROM=TO, not '" + item + "'";
      return false;
    }
    PathMapping m{item.substr(0, eq), item.substr(eq + 1)};
    for (std::string* part : {&m.from, &m.to})
      for (char& c : *part)
        if (c == '\\') c = '/';
    while (m.from.size() > 1 && m.from.back() == '/') m.from.pop_back();
    while (m.to.size() > 1 && m.to.back() == '/') m.to.pop_back();
    // Runs after the trimming, so "./" counts as "." too.
    if (m.to == ".") m.to.clear();
    read.push_back(std::move(m));
  }
  // The most specific FROM first; among equals the one given first.
  std::stable_sort(read.begin(), read.end(),
                   [](const PathMapping& a, const PathMapping& b) { return a.from.size() > b.from.size(); });
  *map = std::move(read);
  return true;
}

std::string MapPath(const PathMap& map, const std::string& path) {
  if (map.empty()) return path;
  std::string name = path;
  for (char& c : name)
    if (c == '\\') c = '/';
  for (const PathMapping& m : map) {
    if (name.compare(0, m.from.size(), m.from) != 0) continue;
    std::string rest;
    if (name.size() == m.from.size())
      rest = "";
    else if (m.from == "/")
      rest = name.substr(1);
    else if (name[m.from.size()] == '/')
      rest = name.substr(m.from.size() + 1);
    else
      continue;  // "/a/bc" does not start with the component "/a/b"
    if (m.to.empty()) return rest.empty() ? "." : rest;
    if (rest.empty()) return m.to;
    return m.to == "/" ? "/" + rest : m.to + "/" + rest;
  }
  return path;
}

std::string DisplayPath(const Report& report, PathStyle style, const std::string& start, const PathMap* map) {
  if (!report.file) return "";
  const std::string& file = *report.file;
  if (file.empty()) return file;
  // The report's directory is not consulted here, so FROM has to match the name as reported.
  if (style == PathStyle::kAsIs) return map ? MapPath(*map, file) : file;
  std::string name = file;
  for (char& c : name)
    if (c == '\\') c = '/';
  // No directory and no map: a native name is the tool's, separators aside.
  if (style == PathStyle::kNative && report.directory.empty() && (!map || map->empty())) return name;
  std::string resolved = ResolveIn(report.directory, name);
  // A name the map makes relative is relative to the starting directory.
  if (map) resolved = MapPath(*map, resolved);
  // Taken from name, since resolved may be absolute merely through the directory. With start "/w",
  // "a.c" in "/w/src" shows as "src/a.c", while a reported "/w/src/a.c" stays whole.
  const bool tool_absolute = IsAbsolute(name);
  switch (style) {
    case PathStyle::kNative:
      // A name the tool wrote relative stays relative where it can.
      if (!tool_absolute && IsAbsolute(resolved)) resolved = RelativeTo(start, resolved);
      return resolved;
    case PathStyle::kRelative:
      return IsAbsolute(resolved) ? RelativeTo(start, resolved) : resolved;
    case PathStyle::kAbsolute:
      return IsAbsolute(resolved) ? resolved : ResolveIn(start, resolved);
    case PathStyle::kAsIs:
      break;
  }
  return file;
}

std::string ResolveIn(const std::string& dir, const std::string& file) {
  if (dir.empty() || file.empty() || IsAbsolute(file)) return file;
  return Normalise(dir + "/" + file);
}

std::string RelativeTo(const std::string& base, const std::string& path) {
  if (base.empty() || !IsAbsolute(path)) return path;
  std::string b = Normalise(base), p = Normalise(path);
  if (p == b) return ".";
  if (b != "/" && p.compare(0, b.size(), b) == 0 && p.size() > b.size() && p[b.size()] == '/')
    return p.substr(b.size() + 1);
  // The root already ends in the separator, so the test above cannot serve it.
  if (b == "/") return p.substr(1);
  // Outside base the caller gets its own spelling back, not the normalised p.
  return path;
}

}  // namespace cli
