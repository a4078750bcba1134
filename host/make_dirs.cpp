#include "host/make_dirs.h"

#include <re2/re2.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace host {

MakeDirectories::MakeDirectories(std::string_view text) {
  static const RE2 kLine(R"(^\S*make(?:\[\d+\])?: (Entering|Leaving) directory [`'"‘](.*)['"’]\s*$)");
  // Only the lines that hold the word can be make's: each is found by
  // memmem from the one before (most logs hold none), and its number by
  // counting the line feeds in between.
  static constexpr std::string_view kWord = "directory";
  const char* data = text.data();
  const size_t n = text.size();
  std::vector<std::string> stack;
  int32_t line = 1;      // the line that starts at `counted`
  size_t counted = 0;
  for (size_t pos = 0; pos < n;) {
    const void* hit = memmem(data + pos, n - pos, kWord.data(), kWord.size());
    if (!hit) break;
    const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - data);
    const void* before = at > counted ? memrchr(data + counted, '\n', at - counted) : nullptr;
    const size_t start = before ? static_cast<size_t>(static_cast<const char*>(before) - data) + 1 : counted;
    line += static_cast<int32_t>(std::count(data + counted, data + start, '\n'));
    const void* lf = std::memchr(data + at, '\n', n - at);
    const size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - data) : n;
    std::string kind, dir;
    if (RE2::FullMatch(re2::StringPiece(data + start, end - start), kLine, &kind, &dir)) {
      if (kind == "Entering")
        stack.push_back(dir);
      else if (!stack.empty())
        stack.pop_back();
      changes_.push_back({line + 1, stack.empty() ? "" : stack.back()});
    }
    if (!lf) break;
    // Behind this line: the next one starts there.
    counted = end + 1;
    ++line;
    pos = counted;
  }
}

const std::string& MakeDirectories::At(int32_t line) const {
  static const std::string kNone;
  auto it = std::upper_bound(changes_.begin(), changes_.end(), line,
                             [](int32_t l, const Change& c) { return l < c.line; });
  return it == changes_.begin() ? kNone : std::prev(it)->dir;
}

}  // namespace host
