#include "host/make_dirs.h"

#include <re2/re2.h>

#include <algorithm>
#include <cctype>

namespace host {
namespace {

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

bool IsAbsolute(const std::string& f) {
  return (!f.empty() && (f[0] == '/' || f[0] == '\\')) ||
         (f.size() >= 2 && std::isalpha(static_cast<unsigned char>(f[0])) && f[1] == ':');
}

}  // namespace

MakeDirectories::MakeDirectories(std::string_view text) {
  static const RE2 kLine(R"(^\S*make(?:\[\d+\])?: (Entering|Leaving) directory [`'"‘](.*)['"’]\s*$)");
  // Most logs hold no make directory lines at all: one scan for the word
  // settles that.
  if (text.find("directory") == std::string_view::npos) return;
  std::vector<std::string> stack;
  int32_t line = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    size_t end = nl == std::string_view::npos ? text.size() : nl;
    ++line;
    re2::StringPiece l(text.data() + pos, end - pos);
    // A cheap test first: most lines mention no directory.
    if (l.find("directory") != re2::StringPiece::npos) {
      std::string kind, dir;
      if (RE2::FullMatch(l, kLine, &kind, &dir)) {
        if (kind == "Entering")
          stack.push_back(dir);
        else if (!stack.empty())
          stack.pop_back();
        changes_.push_back({line + 1, stack.empty() ? "" : stack.back()});
      }
    }
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
}

const std::string& MakeDirectories::At(int32_t line) const {
  static const std::string kNone;
  auto it = std::upper_bound(changes_.begin(), changes_.end(), line,
                             [](int32_t l, const Change& c) { return l < c.line; });
  return it == changes_.begin() ? kNone : std::prev(it)->dir;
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

}  // namespace host
