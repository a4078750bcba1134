#include "host/make_dirs.h"

#include <re2/re2.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "common/line_scan.h"
#include "host/parts.h"

namespace host {

namespace {

// How deep below the innermost directory a «Leaving» looks for the one it
// names: sub-makes running at once are few, and the bound keeps a log of
// unbalanced lines linear.
constexpr int kLeaveSearch = 64;

// Where a word of make's lines stands in the text, and its line.
struct Mention {
  size_t at;
  int32_t line;
};

// Only the lines that mention a directory can be make's: the word is looked
// for across the text (its last letter is rare in build output: memchr finds
// it, the rest of the word is compared behind it), and line feeds are
// counted up to each mention; a large text in parts at once.
std::vector<Mention> Mentions(std::string_view text, std::string_view word) {
  const size_t count = PartCount(text.size());
  struct Found {
    std::vector<size_t> at;
    std::vector<size_t> feeds;  // line feeds in the part before each
    size_t part_feeds = 0;
  };
  std::vector<Found> found(count);
  InParts(text.size(), count, [&](size_t i, size_t b, size_t e) {
    Found& f = found[i];
    size_t counted = b, feeds = 0;
    // Words that start in [b, e).
    const size_t last = std::min(text.size(), e + word.size() - 1);
    for (size_t from = b + word.size() - 1; from < last;) {
      const void* y = std::memchr(text.data() + from, word.back(), last - from);
      if (!y) break;
      const size_t end = static_cast<size_t>(static_cast<const char*>(y) - text.data());
      const size_t at = end - (word.size() - 1);
      if (std::memcmp(text.data() + at, word.data(), word.size() - 1) == 0) {
        feeds += common::CountLineFeeds(text, counted, at);
        counted = at;
        f.at.push_back(at);
        f.feeds.push_back(feeds);
      }
      from = end + 1;
    }
    f.part_feeds = feeds + common::CountLineFeeds(text, counted, e);
  });
  std::vector<Mention> out;
  int32_t line = 1;
  for (const Found& f : found) {
    for (size_t k = 0; k < f.at.size(); ++k) out.push_back({f.at[k], line + static_cast<int32_t>(f.feeds[k])});
    line += static_cast<int32_t>(f.part_feeds);
  }
  return out;
}

}  // namespace

MakeDirectories::MakeDirectories(std::string_view text) {
  static const RE2 kLine(R"(^\S*make(?:\[\d+\])?: (Entering|Leaving) directory [`'"‘](.*)['"’]\s*$)");
  size_t pos = 0;  // the start of the line after the last one read
  for (const Mention& m : Mentions(text, "directory")) {
    if (m.at < pos) continue;  // in the line just read
    const size_t at = m.at;
    const int32_t line = m.line;
    const void* before = memrchr(text.data() + pos, '\n', at - pos);
    const size_t start = before ? static_cast<size_t>(static_cast<const char*>(before) - text.data()) + 1 : pos;
    const void* lf = std::memchr(text.data() + at, '\n', text.size() - at);
    const size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - text.data()) : text.size();
    re2::StringPiece l(text.data() + start, end - start);
    {
      std::string kind, dir;
      if (RE2::FullMatch(l, kLine, &kind, &dir)) Add(line, kind == "Entering", dir);
    }
    pos = end + 1;
  }
}

void MakeDirectories::Add(int32_t line, bool enter, const std::string& dir) {
  std::vector<std::string>& stack = in_force_;
  int32_t& top = top_;
  if (enter) {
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

namespace {
bool AbsoluteName(const std::string& f) {
  return (!f.empty() && (f[0] == '/' || f[0] == '\\')) ||
         (f.size() >= 2 && std::isalpha(static_cast<unsigned char>(f[0])) && f[1] == ':');
}
}  // namespace

const std::string* MakeDirectories::Choose(int32_t line, const std::string& file,
                                           const std::function<bool(const std::string& dir)>& holds) const {
  const Change* c = ChangeAt(line);
  if (!c || c->dir.empty()) return nullptr;
  const std::string& directory = c->dir;
  const std::string* innermost = StackEntry(line, 0);
  const bool single = innermost && *innermost == directory && !StackEntry(line, 1);
  if (file.empty() || AbsoluteName(file) || single) return &directory;
  if (holds(directory)) return &directory;
  // Sub-makes running at once are few: a log that enters without leaving
  // does not make every message look through all it entered. A directory
  // entered again right inside itself is not looked in twice.
  constexpr int32_t kDeepest = 64;
  const std::string* tried = &directory;
  for (int32_t i = 0; i < kDeepest; ++i) {
    const std::string* dir = StackEntry(line, i);
    if (!dir) break;
    if (*dir == *tried) continue;
    if (holds(*dir)) return dir;
    tried = dir;
  }
  return &directory;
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
