#include "host/make_dirs.h"

#include <re2/re2.h>

#include <algorithm>

namespace host {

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

}  // namespace host
