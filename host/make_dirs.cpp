#include "host/make_dirs.h"

#include <re2/re2.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "host/line_scan.h"

namespace host {

namespace {

// How deep below the innermost directory a «Leaving» looks for the one it
// names: sub-makes running at once are few, and the bound keeps a log of
// unbalanced lines linear.
constexpr int kLeaveSearch = 64;

}  // namespace

MakeDirectories::MakeDirectories(std::string_view text) {
  static const RE2 kLine(R"(^\S*make(?:\[\d+\])?: (Entering|Leaving) directory [`'"‘](.*)['"’]\s*$)");
  std::vector<std::string> stack;
  int32_t top = -1;  // the name-matched stack, in entries_
  // Only the lines that mention a directory can be make's: the word is
  // looked for across the text, and lines are counted up to each hit.
  constexpr std::string_view kWord = "directory";
  int32_t line = 1;  // the line that starts at pos
  size_t pos = 0;
  while (pos < text.size()) {
    // Its last letter is rare in build output: memchr finds it, the rest
    // of the word is compared behind it.
    const char* hit = nullptr;
    for (size_t from = pos + kWord.size() - 1; from < text.size();) {
      const void* y = std::memchr(text.data() + from, kWord.back(), text.size() - from);
      if (!y) break;
      const char* candidate = static_cast<const char*>(y) - (kWord.size() - 1);
      if (std::memcmp(candidate, kWord.data(), kWord.size() - 1) == 0) {
        hit = candidate;
        break;
      }
      from = static_cast<size_t>(static_cast<const char*>(y) - text.data()) + 1;
    }
    if (!hit) break;
    const size_t at = static_cast<size_t>(hit - text.data());
    const void* before = memrchr(text.data() + pos, '\n', at - pos);
    const size_t start = before ? static_cast<size_t>(static_cast<const char*>(before) - text.data()) + 1 : pos;
    line += static_cast<int32_t>(CountLineFeeds(text, pos, start));
    const void* lf = std::memchr(text.data() + at, '\n', text.size() - at);
    const size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - text.data()) : text.size();
    re2::StringPiece l(text.data() + start, end - start);
    {
      std::string kind, dir;
      if (RE2::FullMatch(l, kLine, &kind, &dir)) {
        if (kind == "Entering") {
          stack.push_back(dir);
          entries_.push_back({dir, top});
          top = static_cast<int32_t>(entries_.size()) - 1;
        } else {
          if (!stack.empty()) stack.pop_back();
          // The entry that names the directory left, else the innermost.
          std::vector<int32_t> above;
          int32_t at = top;
          while (at >= 0 && entries_[at].dir != dir && static_cast<int>(above.size()) < kLeaveSearch) {
            above.push_back(at);
            at = entries_[at].below;
          }
          if (at < 0 || entries_[at].dir != dir) {
            if (top >= 0) top = entries_[top].below;
          } else {
            // The entries above it are put back on what was below it.
            top = entries_[at].below;
            for (auto it = above.rbegin(); it != above.rend(); ++it) {
              entries_.push_back({entries_[*it].dir, top});
              top = static_cast<int32_t>(entries_.size()) - 1;
            }
          }
        }
        changes_.push_back({line + 1, stack.empty() ? "" : stack.back(), top});
      }
    }
    pos = end + 1;
    ++line;
  }
}

const MakeDirectories::Change* MakeDirectories::ChangeAt(int32_t line) const {
  auto it = std::upper_bound(changes_.begin(), changes_.end(), line,
                             [](int32_t l, const Change& c) { return l < c.line; });
  return it == changes_.begin() ? nullptr : &*std::prev(it);
}

const std::string& MakeDirectories::At(int32_t line) const {
  static const std::string kNone;
  const Change* c = ChangeAt(line);
  return c ? c->dir : kNone;
}

const std::string* MakeDirectories::StackEntry(int32_t line, int32_t index) const {
  int32_t at;
  if (index > 0 && line == last_line_ && index == last_index_ + 1 && last_at_ >= 0) {
    at = entries_[last_at_].below;  // the next one down from the last asked for
  } else {
    const Change* c = ChangeAt(line);
    at = c ? c->top : -1;
    for (int32_t i = index; at >= 0 && i > 0; --i) at = entries_[at].below;
  }
  last_line_ = line;
  last_index_ = index;
  last_at_ = at;
  return at >= 0 ? &entries_[at].dir : nullptr;
}

std::vector<const std::string*> MakeDirectories::StackAt(int32_t line) const {
  std::vector<const std::string*> stack;
  const Change* c = ChangeAt(line);
  for (int32_t at = c ? c->top : -1; at >= 0; at = entries_[at].below) stack.push_back(&entries_[at].dir);
  return stack;
}

}  // namespace host
