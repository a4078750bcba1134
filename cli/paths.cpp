#include "cli/paths.h"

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
  bool absolute = !path.empty() && (path[0] == '/' || path[0] == '\\');
  std::vector<std::string> parts;
  std::string part;
  auto flush = [&] {
    if (part == "..") {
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
  flush();
  std::string out = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
  return out.empty() ? "." : out;
}

}  // namespace

std::string DisplayPath(const Report& report, PathStyle style, const std::string& start) {
  if (!report.file) return "";
  const std::string& file = *report.file;
  if (style == PathStyle::kAsIs || file.empty()) return file;
  std::string name = file;
  for (char& c : name)
    if (c == '\\') c = '/';
  const bool tool_absolute = IsAbsolute(name);
  std::string resolved = ResolveIn(report.directory, name);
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
  if (b == "/") return p.substr(1);
  return path;
}

}  // namespace cli
