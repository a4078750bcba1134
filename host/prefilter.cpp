// Prefilter: the run a pattern's matches must hold, found from the shape of
// its top level, and the byte scans that look for it (see prefilter.h).
#include "host/prefilter.h"

#include <cstring>

namespace host::internal {

void Shape::Bytes(const ByteSet& set) {
  if (set['\n']) newline_ = true;
  if (depth_ > 0) return;
  parts_.push_back({Kind::kBytes, set});
  any_part_ = true;
}

void Shape::Repeat(char op) {
  if (depth_ > 0) return;
  if (parts_.empty()) {
    unknown_ = true;
    return;
  }
  parts_.back().repeat = op;
}

void Shape::Zero() { zero_ = true; }

void Shape::LineStart() {
  zero_ = true;
  if (depth_ == 0 && !any_part_) line_start_ = true;
}

void Shape::Open() {
  if (depth_++ == 0) {
    parts_.push_back({Kind::kGroup, ByteSet()});
    any_part_ = true;
  }
}

void Shape::Close() {
  if (depth_ > 0) --depth_;
}

void Shape::Alternation() {
  if (depth_ == 0) unknown_ = true;
}

void Shape::Unknown() { unknown_ = true; }

namespace {

// How often a byte turns up in build output, roughly: blanks, lower-case
// letters and digits everywhere, path punctuation often, upper-case letters
// and the other punctuation seldom, control and high bytes hardly ever. The
// scan looks for the rarest set of a run.
int Frequency(unsigned char c) {
  if (c == ' ') return 1000;
  if (std::strchr("eaiotnsrlc", c) && c) return 500;
  if (std::strchr("xjqz", c) && c) return 30;
  if (c >= 'a' && c <= 'z') return 150;
  if (c >= '0' && c <= '9') return 200;
  if (c >= 'A' && c <= 'Z') return 40;
  if (std::strchr("/.-_", c) && c) return 150;
  if (std::strchr(":,()'\"=\t", c) && c) return 60;
  if (c == '\n') return 500;
  if (c < 0x20) return 2;
  if (c >= 0x7f) return 3;
  return 15;  // the other punctuation
}

constexpr size_t kMaxScanned = 3;  // bytes of the set the scan looks for
constexpr size_t kMaxRun = 16;     // sets checked around it

}  // namespace

Prefilter::Prefilter(const Shape& shape) {
  if (shape.unknown_) return;
  single_line_ = !shape.newline_;
  line_start_ = shape.line_start_;

  // The runs: consecutive parts consumed exactly once; a '+' part ends a run
  // and starts the next (its last repetition stands before what follows).
  std::vector<std::vector<ByteSet>> runs(1);
  for (const Shape::Part& p : shape.parts_) {
    if (p.kind == Shape::Kind::kGroup || p.repeat == '*' || p.repeat == '?') {
      runs.emplace_back();
      continue;
    }
    runs.back().push_back(p.set);
    if (p.repeat == '+') runs.push_back({p.set});
  }

  // The prefix: the parts before the first that may be missing or repeated
  // (a repeated one is there once at least).
  for (const Shape::Part& p : shape.parts_) {
    if (p.kind == Shape::Kind::kGroup || p.repeat == '*' || p.repeat == '?') break;
    prefix_.push_back(p.set);
    if (p.repeat == '+') break;
  }

  int best = -1;
  for (const auto& run : runs) {
    for (size_t i = 0; i < run.size(); ++i) {
      if (run[i].count() > kMaxScanned || run[i].none()) continue;
      int f = 0;
      for (int c = 0; c < 256; ++c)
        if (run[i][c]) f += Frequency(static_cast<unsigned char>(c));
      if (best >= 0 && f >= best) continue;
      best = f;
      size_t first = i > kMaxRun / 2 ? i - kMaxRun / 2 : 0;
      size_t last = std::min(run.size(), first + kMaxRun);
      run_.assign(run.begin() + static_cast<std::ptrdiff_t>(first), run.begin() + static_cast<std::ptrdiff_t>(last));
      anchor_ = i - first;
    }
  }
  for (int c = 0; c < 256 && usable(); ++c)
    if (run_[anchor_][c]) bytes_.push_back(static_cast<unsigned char>(c));
  exact_ = usable() && !shape.zero_ && runs.size() == 1 && run_.size() == shape.parts_.size();
}

bool Prefilter::RunAt(std::string_view text, size_t q) const {
  for (size_t i = 0; i < run_.size(); ++i)
    if (!run_[i][static_cast<unsigned char>(text[q + i])]) return false;
  return true;
}

size_t Prefilter::Next(std::string_view text, size_t from, size_t to) const {
  const size_t length = run_.size();
  if (!usable() || to > text.size() || to < from || to - from < length) return npos;
  // Anchor bytes lie in [from + anchor, to - length + anchor + 1).
  const char* data = text.data();
  size_t begin = from + anchor_, end = to - length + anchor_ + 1;
  // The next place of each scanned byte, found by memchr and renewed once
  // passed: a scan for two or three bytes costs one memchr per hit.
  size_t next[kMaxScanned];
  for (size_t k = 0; k < bytes_.size(); ++k) {
    const void* at = std::memchr(data + begin, bytes_[k], end - begin);
    next[k] = at ? static_cast<size_t>(static_cast<const char*>(at) - data) : npos;
  }
  for (;;) {
    size_t k_min = 0;
    for (size_t k = 1; k < bytes_.size(); ++k)
      if (next[k] < next[k_min]) k_min = k;
    size_t a = next[k_min];
    if (a == npos) return npos;
    if (RunAt(text, a - anchor_)) return a - anchor_;
    const void* at = a + 1 < end ? std::memchr(data + a + 1, bytes_[k_min], end - a - 1) : nullptr;
    next[k_min] = at ? static_cast<size_t>(static_cast<const char*>(at) - data) : npos;
  }
}

size_t Prefilter::Previous(std::string_view text, size_t floor, size_t limit) const {
  const size_t length = run_.size();
  if (!usable() || limit > text.size() || limit < floor || limit - floor < length) return npos;
  const char* data = text.data();
  size_t begin = floor + anchor_, end = limit - length + anchor_ + 1;
  // As in Next, from the far end: prev[k] is the last place before the
  // bound, or npos.
  size_t prev[kMaxScanned];
  for (size_t k = 0; k < bytes_.size(); ++k) {
    const void* at = memrchr(data + begin, bytes_[k], end - begin);
    prev[k] = at ? static_cast<size_t>(static_cast<const char*>(at) - data) : npos;
  }
  for (;;) {
    size_t k_max = 0;
    for (size_t k = 1; k < bytes_.size(); ++k)
      if (prev[k] != npos && (prev[k_max] == npos || prev[k] > prev[k_max])) k_max = k;
    size_t a = prev[k_max];
    if (a == npos) return npos;
    if (RunAt(text, a - anchor_)) return a - anchor_;
    const void* at = a > begin ? memrchr(data + begin, bytes_[k_max], a - begin) : nullptr;
    prev[k_max] = at ? static_cast<size_t>(static_cast<const char*>(at) - data) : npos;
  }
}

}  // namespace host::internal
