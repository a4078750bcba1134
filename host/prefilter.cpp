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

// The scans look for the anchor set's bytes in windows that double from
// 256 bytes on: a byte of the set that the text lacks is then looked for up
// to a little past the first hit of the others, not to the end of the text
// on every call (which made a search quadratic in the log).
constexpr size_t kFirstWindow = 256, kLastWindow = size_t{1} << 20;

size_t Prefilter::Next(std::string_view text, size_t from, size_t to) const {
  const size_t length = run_.size();
  if (!usable() || to > text.size() || to < from || to - from < length) return npos;
  // Anchor bytes lie in [from + anchor, to - length + anchor + 1).
  const char* data = text.data();
  const size_t end = to - length + anchor_ + 1;
  auto find = [&](unsigned char byte, size_t lo, size_t hi) {
    const void* at = lo < hi ? std::memchr(data + lo, byte, hi - lo) : nullptr;
    return at ? static_cast<size_t>(static_cast<const char*>(at) - data) : npos;
  };
  if (bytes_.size() == 1) {
    for (size_t lo = from + anchor_;;) {
      size_t a = find(bytes_[0], lo, end);
      if (a == npos) return npos;
      if (RunAt(text, a - anchor_)) return a - anchor_;
      lo = a + 1;
    }
  }
  size_t window = kFirstWindow;
  for (size_t lo = from + anchor_; lo < end; window = std::min(2 * window, kLastWindow)) {
    const size_t hi = std::min(end, lo + window);
    // The next place of each byte within the window, renewed once passed.
    size_t next[kMaxScanned];
    for (size_t k = 0; k < bytes_.size(); ++k) next[k] = find(bytes_[k], lo, hi);
    for (;;) {
      size_t k_min = 0;
      for (size_t k = 1; k < bytes_.size(); ++k)
        if (next[k] < next[k_min]) k_min = k;
      size_t a = next[k_min];
      if (a == npos) break;
      if (RunAt(text, a - anchor_)) return a - anchor_;
      next[k_min] = find(bytes_[k_min], a + 1, hi);
    }
    lo = hi;
  }
  return npos;
}

size_t Prefilter::Previous(std::string_view text, size_t floor, size_t limit) const {
  const size_t length = run_.size();
  if (!usable() || limit > text.size() || limit < floor || limit - floor < length) return npos;
  const char* data = text.data();
  const size_t begin = floor + anchor_;
  // As in Next, from the far end: places before hi, at or after lo.
  auto find = [&](unsigned char byte, size_t lo, size_t hi) {
    const void* at = lo < hi ? memrchr(data + lo, byte, hi - lo) : nullptr;
    return at ? static_cast<size_t>(static_cast<const char*>(at) - data) : npos;
  };
  size_t window = kFirstWindow;
  for (size_t hi = limit - length + anchor_ + 1; hi > begin; window = std::min(2 * window, kLastWindow)) {
    const size_t lo = bytes_.size() == 1 || hi - begin <= window ? begin : hi - window;
    size_t prev[kMaxScanned];
    for (size_t k = 0; k < bytes_.size(); ++k) prev[k] = find(bytes_[k], lo, hi);
    for (;;) {
      size_t k_max = 0;
      for (size_t k = 1; k < bytes_.size(); ++k)
        if (prev[k] != npos && (prev[k_max] == npos || prev[k] > prev[k_max])) k_max = k;
      size_t a = prev[k_max];
      if (a == npos) break;
      if (RunAt(text, a - anchor_)) return a - anchor_;
      prev[k_max] = find(bytes_[k_max], lo, a);
    }
    hi = lo;
  }
  return npos;
}

}  // namespace host::internal
