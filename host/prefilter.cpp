// Prefilter: the run a pattern's matches must hold, found from the shape of
// its top level, and the byte scans that look for it (see prefilter.h).
#include "host/prefilter.h"

#include <cstring>

namespace host::internal {

void Shape::Bytes(const ByteSet& set) {
  if (set['\n']) newline_ = true;
  if (depth_ > 0) return;
  parts().push_back({Kind::kBytes, set});
  alternatives_.back().any_part = true;
}

void Shape::Repeat(char op) {
  if (depth_ > 0) return;
  if (parts().empty()) {
    unknown_ = true;
    return;
  }
  parts().back().repeat = op;
}

void Shape::Zero() { zero_ = true; }

void Shape::LineStart() {
  zero_ = true;
  if (depth_ == 0 && !alternatives_.back().any_part) alternatives_.back().line_start = true;
}

void Shape::Open() {
  if (depth_++ == 0) {
    parts().push_back({Kind::kGroup, ByteSet()});
    alternatives_.back().any_part = true;
  }
}

void Shape::Close() {
  if (depth_ > 0) --depth_;
}

void Shape::Alternation() {
  if (depth_ == 0) alternatives_.emplace_back();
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
constexpr int kCommon = 150;       // a set this frequent or more is looked for in a literal instead
constexpr size_t kMinLiteral = 3;  // the shortest such literal

}  // namespace

Prefilter::Prefilter(const Shape& shape) {
  if (shape.unknown_) return;
  single_line_ = !shape.newline_;
  line_start_ = true;
  for (const Shape::Alternative& alternative : shape.alternatives_)
    line_start_ = line_start_ && alternative.line_start;

  using Runs = std::vector<std::vector<ByteSet>>;
  // The runs: consecutive parts consumed exactly once; a '+' part ends a run
  // and starts the next (its last repetition stands before what follows).
  auto runs_of = [](const std::vector<Shape::Part>& parts) {
    Runs runs(1);
    for (const Shape::Part& p : parts) {
      if (p.kind == Shape::Kind::kGroup || p.repeat == '*' || p.repeat == '?') {
        runs.emplace_back();
        continue;
      }
      runs.back().push_back(p.set);
      if (p.repeat == '+') runs.push_back({p.set});
    }
    return runs;
  };
  // The rarest set of at most kMaxScanned bytes that `fits`, and up to
  // kMaxRun sets of its run around it; its frequency, or -1 when none fits.
  auto rarest = [](const Runs& runs, const auto& fits, Run* chosen) {
    int best = -1;
    for (const auto& run : runs) {
      for (size_t i = 0; i < run.size(); ++i) {
        if (run[i].count() > kMaxScanned || run[i].none() || !fits(run[i])) continue;
        int f = 0;
        for (int c = 0; c < 256; ++c)
          if (run[i][c]) f += Frequency(static_cast<unsigned char>(c));
        if (best >= 0 && f >= best) continue;
        best = f;
        size_t first = i > kMaxRun / 2 ? i - kMaxRun / 2 : 0;
        size_t last = std::min(run.size(), first + kMaxRun);
        chosen->sets.assign(run.begin() + static_cast<std::ptrdiff_t>(first),
                            run.begin() + static_cast<std::ptrdiff_t>(last));
        chosen->anchor = i - first;
      }
    }
    return best;
  };
  auto any = [](const ByteSet&) { return true; };

  if (shape.alternatives_.size() == 1) {
    const std::vector<Shape::Part>& parts = shape.alternatives_[0].parts;
    const Runs runs = runs_of(parts);
    // The prefix: the parts before the first that may be missing or
    // repeated (a repeated one is there once at least).
    for (const Shape::Part& p : parts) {
      if (p.kind == Shape::Kind::kGroup || p.repeat == '*' || p.repeat == '?') break;
      prefix_.push_back(p.set);
      if (p.repeat == '+') break;
    }
    const int frequency = rarest(runs, any, &run_);
    if (frequency < 0) return;
    for (int c = 0; c < 256; ++c)
      if (run_.sets[run_.anchor][c]) bytes_.push_back(static_cast<unsigned char>(c));
    run_length_ = run_.sets.size();
    // A common byte («error»: 'e', 'r' and 'o' are on every line) turns up
    // too often for a scan by itself; the run's longest stretch of single
    // bytes is then looked for whole.
    if (frequency >= kCommon) {
      size_t start = 0;
      for (size_t i = 0; i <= run_.sets.size(); ++i) {
        if (i < run_.sets.size() && run_.sets[i].count() == 1) continue;
        if (i - start >= kMinLiteral && i - start > literal_.size()) {
          literal_.clear();
          for (size_t k = start; k < i; ++k)
            for (int c = 0; c < 256; ++c)
              if (run_.sets[k][c]) literal_ += static_cast<char>(c);
          literal_at_ = start;
        }
        start = i + 1;
      }
    }
    exact_ = !shape.zero_ && runs.size() == 1 && run_.sets.size() == parts.size();
    return;
  }

  // Alternatives: one byte that every alternative's run holds where there
  // is one ("a:b|c:d" scans for ':'), else each alternative's rarest set
  // when together they are few bytes; the cheaper of the two.
  std::vector<Runs> all;
  for (const Shape::Alternative& alternative : shape.alternatives_) all.push_back(runs_of(alternative.parts));
  int best = -1;
  std::vector<Run> chosen;
  for (int c = 0; c < 256; ++c) {
    ByteSet only;
    only.set(c);
    const int f = Frequency(static_cast<unsigned char>(c));
    if (best >= 0 && f >= best) continue;
    std::vector<Run> picks(all.size());
    bool fits = true;
    for (size_t k = 0; k < all.size() && fits; ++k)
      fits = rarest(all[k], [&](const ByteSet& set) { return set == only; }, &picks[k]) >= 0;
    if (!fits) continue;
    best = f;
    chosen = std::move(picks);
  }
  {
    std::vector<Run> picks(all.size());
    ByteSet scanned;
    bool fits = true;
    for (size_t k = 0; k < all.size() && fits; ++k) {
      fits = rarest(all[k], any, &picks[k]) >= 0;
      if (fits) scanned |= picks[k].sets[picks[k].anchor];
    }
    if (fits && scanned.count() <= kMaxScanned) {
      int f = 0;
      for (int c = 0; c < 256; ++c)
        if (scanned[c]) f += Frequency(static_cast<unsigned char>(c));
      if (best < 0 || f < best) {
        best = f;
        chosen = std::move(picks);
      }
    }
  }
  if (best < 0) return;
  alternatives_ = std::move(chosen);
  ByteSet scanned;
  run_length_ = alternatives_[0].sets.size();
  for (const Run& r : alternatives_) {
    scanned |= r.sets[r.anchor];
    run_length_ = std::min(run_length_, r.sets.size());
  }
  for (int c = 0; c < 256; ++c)
    if (scanned[c]) bytes_.push_back(static_cast<unsigned char>(c));
}

bool Prefilter::RunAt(const Run& run, std::string_view text, size_t q) {
  for (size_t i = 0; i < run.sets.size(); ++i)
    if (!run.sets[i][static_cast<unsigned char>(text[q + i])]) return false;
  return true;
}

size_t Prefilter::RunAround(std::string_view text, size_t a, size_t from, size_t to) const {
  if (alternatives_.empty()) return RunAt(run_, text, a - run_.anchor) ? a - run_.anchor : npos;
  const unsigned char byte = static_cast<unsigned char>(text[a]);
  for (const Run& r : alternatives_) {
    if (a < from + r.anchor || a - r.anchor + r.sets.size() > to || !r.sets[r.anchor][byte]) continue;
    if (RunAt(r, text, a - r.anchor)) return a - r.anchor;
  }
  return npos;
}

// The scans look for the anchor set's bytes in windows that double from
// 256 bytes on: a byte of the set that the text lacks is then looked for up
// to a little past the first hit of the others, not to the end of the text
// on every call (which made a search quadratic in the log).
constexpr size_t kFirstWindow = 256, kLastWindow = size_t{1} << 20;

size_t Prefilter::Next(std::string_view text, size_t from, size_t to) const {
  if (!usable() || to > text.size() || to < from || to - from < run_length_) return npos;
  // Scanned bytes lie in [lo, end): for one run, from + anchor up to where
  // the run still fits; with alternatives RunAround checks each run's room.
  const char* data = text.data();
  const bool one = alternatives_.empty();
  const size_t first = one ? from + run_.anchor : from;
  const size_t end = one ? to - run_length_ + run_.anchor + 1 : to;
  auto find = [&](unsigned char byte, size_t lo, size_t hi) {
    const void* at = lo < hi ? std::memchr(data + lo, byte, hi - lo) : nullptr;
    return at ? static_cast<size_t>(static_cast<const char*>(at) - data) : npos;
  };
  if (!literal_.empty()) {
    // The literal of the run at q + literal_at_, for from <= q <= to - run_length_.
    const size_t n = literal_.size();
    size_t lo = from + literal_at_;
    const size_t hi = to - run_length_ + literal_at_ + n;
    while (lo + n <= hi) {
      const void* at = memmem(data + lo, hi - lo, literal_.data(), n);
      if (!at) return npos;
      const size_t q = static_cast<size_t>(static_cast<const char*>(at) - data) - literal_at_;
      if (RunAt(run_, text, q)) return q;
      lo = q + literal_at_ + 1;
    }
    return npos;
  }
  if (bytes_.size() == 1) {
    for (size_t lo = first;;) {
      size_t a = find(bytes_[0], lo, end);
      if (a == npos) return npos;
      if (size_t q = RunAround(text, a, from, to); q != npos) return q;
      lo = a + 1;
    }
  }
  size_t window = kFirstWindow;
  for (size_t lo = first; lo < end; window = std::min(2 * window, kLastWindow)) {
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
      if (size_t q = RunAround(text, a, from, to); q != npos) return q;
      next[k_min] = find(bytes_[k_min], a + 1, hi);
    }
    lo = hi;
  }
  return npos;
}

size_t Prefilter::Previous(std::string_view text, size_t floor, size_t limit) const {
  if (!usable() || limit > text.size() || limit < floor || limit - floor < run_length_) return npos;
  const char* data = text.data();
  const bool one = alternatives_.empty();
  const size_t begin = one ? floor + run_.anchor : floor;
  // As in Next, from the far end: places before hi, at or after lo.
  auto find = [&](unsigned char byte, size_t lo, size_t hi) {
    const void* at = lo < hi ? memrchr(data + lo, byte, hi - lo) : nullptr;
    return at ? static_cast<size_t>(static_cast<const char*>(at) - data) : npos;
  };
  size_t window = kFirstWindow;
  for (size_t hi = one ? limit - run_length_ + run_.anchor + 1 : limit; hi > begin;
       window = std::min(2 * window, kLastWindow)) {
    const size_t lo = bytes_.size() == 1 || hi - begin <= window ? begin : hi - window;
    size_t prev[kMaxScanned];
    for (size_t k = 0; k < bytes_.size(); ++k) prev[k] = find(bytes_[k], lo, hi);
    for (;;) {
      size_t k_max = 0;
      for (size_t k = 1; k < bytes_.size(); ++k)
        if (prev[k] != npos && (prev[k_max] == npos || prev[k] > prev[k_max])) k_max = k;
      size_t a = prev[k_max];
      if (a == npos) break;
      if (size_t q = RunAround(text, a, floor, limit); q != npos) return q;
      prev[k_max] = find(bytes_[k_max], lo, a);
    }
    hi = lo;
  }
  return npos;
}

}  // namespace host::internal
