#include "host/search_ahead.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "host/parts.h"

namespace host::internal {

namespace {

constexpr size_t kPiece = size_t{1} << 21;  // 2 MB of text a piece
constexpr size_t kAhead = 8;                // pieces the helpers may run ahead of the walk
constexpr size_t kJobs = 4;                 // patterns searched ahead at once
constexpr unsigned kHelpers = 3;            // threads a pattern at most

enum State : int { kTodo = 0, kTaken = 1, kDone = 2 };

struct Piece {
  size_t begin = 0, end = 0;
  std::atomic<int> state{kTodo};
  std::vector<AheadHit> hits;  // written by whoever took the piece, read once it is done
};

// One pattern over one buffer. Helpers take the pieces in order, never more
// than kAhead ahead of the piece the walk reads; the walk searches a piece
// itself when no helper has taken it. A piece well behind the walk gives
// its matches back (a search from there finds them again).
class Job {
 public:
  Job(const void* key, uint64_t buffer, std::string_view text, PieceSearch search)
      : key_(key), buffer_(buffer), text_(text), search_(std::move(search)) {
    std::vector<size_t> begins{0};
    for (size_t at = kPiece; at < text.size(); at += kPiece) {
      const void* lf = std::memchr(text.data() + at, '\n', text.size() - at);
      if (!lf) break;
      size_t next = static_cast<size_t>(static_cast<const char*>(lf) - text.data()) + 1;
      if (next >= text.size()) break;
      if (next > begins.back()) begins.push_back(next);
      at = std::max(at, next);
    }
    count_ = begins.size();
    pieces_ = std::make_unique<Piece[]>(count_);
    for (size_t i = 0; i < count_; ++i) {
      pieces_[i].begin = begins[i];
      pieces_[i].end = i + 1 < count_ ? begins[i + 1] : text.size();
    }
    const unsigned cores = ThreadBudget();
    const unsigned helpers = std::min<unsigned>(kHelpers, cores > 1 ? cores - 1 : 0);
    for (unsigned i = 0; i < helpers && count_ > 1; ++i) {
      try {
        helpers_.emplace_back([this] { Help(); });
      } catch (const std::system_error&) {
        break;  // no more threads to be had: the walk searches the rest itself
      }
    }
  }

  ~Job() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    walk_cv_.notify_all();
    for (std::thread& t : helpers_) t.join();
  }

  bool Is(const void* key, uint64_t buffer) const { return key == key_ && buffer == buffer_; }

  bool Find(size_t from, AheadHit* hit) {
    // The piece holding `from`: the last that begins at or before it.
    size_t lo = 0, hi = count_;
    while (hi - lo > 1) {
      size_t mid = (lo + hi) / 2;
      (pieces_[mid].begin <= from ? lo : hi) = mid;
    }
    for (size_t i = lo; i < count_; ++i) {
      MoveTo(i);
      Piece& p = pieces_[i];
      Ready(p);
      auto it = std::lower_bound(p.hits.begin(), p.hits.end(), from,
                                 [](const AheadHit& h, size_t at) { return h.start < at; });
      if (it != p.hits.end()) {
        *hit = *it;
        // The walk reads the next match's line soon: no helper's reading
        // brought it into this core's cache.
        if (it + 1 != p.hits.end()) {
          const char* next = text_.data() + it[1].start;
          for (size_t off = 0; off < 192 && it[1].start + off < text_.size(); off += 64) __builtin_prefetch(next + off);
        }
        return true;
      }
    }
    return false;
  }

 private:
  void Compute(Piece& p) {
    search_(text_, p.begin, p.end, &p.hits);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      p.state.store(kDone, std::memory_order_release);
    }
    done_cv_.notify_all();
  }

  // The walk's piece searched, by a helper or here.
  void Ready(Piece& p) {
    int state = p.state.load(std::memory_order_acquire);
    if (state == kDone) return;
    int todo = kTodo;
    if (state == kTodo && p.state.compare_exchange_strong(todo, kTaken)) return Compute(p);
    std::unique_lock<std::mutex> lock(mutex_);
    done_cv_.wait(lock, [&] { return p.state.load(std::memory_order_acquire) == kDone; });
  }

  void MoveTo(size_t i) {
    if (i <= walk_.load(std::memory_order_relaxed)) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      walk_.store(i, std::memory_order_relaxed);
    }
    walk_cv_.notify_all();
    // One piece behind is kept: a search may start a little before the last.
    for (; released_ + 1 < i; ++released_) {
      Piece& p = pieces_[released_];
      if (p.state.load(std::memory_order_acquire) != kDone) continue;
      std::vector<AheadHit>().swap(p.hits);
      p.state.store(kTodo, std::memory_order_release);
    }
  }

  void Help() {
    for (;;) {
      const size_t i = next_.fetch_add(1, std::memory_order_relaxed);
      if (i >= count_) return;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        walk_cv_.wait(lock, [&] { return stop_ || i < walk_.load(std::memory_order_relaxed) + kAhead; });
        if (stop_) return;
      }
      if (i < walk_.load(std::memory_order_relaxed)) continue;  // the walk is past it
      int todo = kTodo;
      if (pieces_[i].state.compare_exchange_strong(todo, kTaken)) Compute(pieces_[i]);
    }
  }

  const void* const key_;
  const uint64_t buffer_;
  const std::string_view text_;
  const PieceSearch search_;
  std::unique_ptr<Piece[]> pieces_;
  size_t count_ = 0;
  std::atomic<size_t> next_{0};  // the next piece a helper takes
  std::atomic<size_t> walk_{0};  // the piece the walk reads
  size_t released_ = 0;          // pieces before it gave their matches back (walk only)
  std::mutex mutex_;
  std::condition_variable done_cv_, walk_cv_;
  bool stop_ = false;  // under mutex_
  std::vector<std::thread> helpers_;
};

struct Ahead {
  bool allowed = false;
  long answers = 0;
  std::vector<std::unique_ptr<Job>> jobs;
};

Ahead& TheAhead() {
  static Ahead ahead;
  return ahead;
}

}  // namespace

bool SearchAheadFind(const void* key, uint64_t buffer, std::string_view text, size_t from,
                     const std::function<PieceSearch()>& make, AheadHit* hit, bool* found) {
  Ahead& a = TheAhead();
  if (!a.allowed) return false;
  Job* job = nullptr;
  for (auto& j : a.jobs)
    if (j->Is(key, buffer)) job = j.get();
  if (!job) {
    if (a.jobs.size() >= kJobs) return false;
    a.jobs.push_back(std::make_unique<Job>(key, buffer, text, make()));
    job = a.jobs.back().get();
  }
  *found = job->Find(from, hit);
  ++a.answers;
  return true;
}

void AllowSearchAhead(bool on) {
  if (!on) StopSearchAhead();
  TheAhead().allowed = on;
}

void StopSearchAhead() { TheAhead().jobs.clear(); }

long SearchAheadAnswers() { return TheAhead().answers; }

}  // namespace host::internal
