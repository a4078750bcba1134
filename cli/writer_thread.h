// A walk's messages handed from the thread that walks to one that passes
// them on to the walk's events (formatting, writing, framing): the output
// of one message is made while the parser looks for the next. The events see
// the messages in their order, all from the writer thread, after Begin on
// the walking thread; a message reaches them within about 10 ms of being
// found, however slow the walk. Where no thread can be had (a process
// limit), the messages go to the events at once on the walking thread.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <new>
#include <thread>

#include "cli/report.h"
#include "cli/walk.h"
#include "host/doviriva.h"

namespace cli {

class WriterThread {
 public:
  // `threaded` false: the messages go to the events at once, on the
  // walking thread.
  explicit WriterThread(LogEvents& events, bool threaded = true);
  ~WriterThread();  // finishes, dropping what the writer threw
  WriterThread(const WriterThread&) = delete;
  WriterThread& operator=(const WriterThread&) = delete;

  // From the walking thread: where the next report is to be written (its
  // storage reused: the caller sets every field).
  Report* Slot() { return &Mine(head_.load(std::memory_order_relaxed)).report; }
  // The slot written, with the bytes walked up to it when the events want
  // positions: the next slot, or null once the events want nothing more
  // (the walk may end; messages added after that are dropped).
  Report* Add(size_t done, size_t total);
  // Before Add: the slot's report comes without level, code and text (the
  // library defers them, dv_defer_structure); the writer works them out
  // from its output line, `line` (which must stay valid until Finish).
  void StructureLater(const char* line, size_t length) {
    Entry& e = Mine(head_.load(std::memory_order_relaxed));
    e.structure = true;
    e.line = line;
    e.line_length = length;
  }
  // Waits until every message added has reached the events; what the
  // writer threw is thrown here.
  void Finish();

 private:
  struct Entry {
    Report report;
    size_t done = 0, total = 0;
    bool structure = false;  // level, code and text still to be worked out
    const char* line = nullptr;
    size_t line_length = 0;
  };
  static constexpr size_t kSlots = 8192;  // messages in flight at most: memory stays bounded
  static constexpr size_t kWake = 1024;   // the writer is woken every so many messages

  void Run();
  void Pass(Entry& entry);  // to the events
  // The slot of message `n` for the walk to write, made when the first
  // round of the ring reaches it: a short walk touches the memory of the
  // few slots it uses only (from the walking thread alone).
  Entry& Mine(size_t n) {
    const size_t i = n & mask_;
    while (made_ <= i) new (&slots_[made_++]) Entry();
    return slots_[i];
  }

  LogEvents& events_;
  const bool positions_;
  Entry* slots_ = nullptr;  // room for kSlots; made_ of them made
  size_t made_ = 0;
  size_t capacity_ = 1;  // slots in use: kSlots, or 1 without a thread
  size_t mask_ = 0;
  // Messages added (by the walk) and passed on (by the writer) so far; a
  // slot is the walk's again once the writer has passed it.
  // Each on a cache line of its own: the walk writes head_ for every
  // message, and what the writer reads for every message must not share
  // its line.
  alignas(64) std::atomic<size_t> head_{0};
  alignas(64) std::atomic<size_t> tail_{0};
  alignas(64) std::atomic<bool> stopped_{false};  // the events want no more
  alignas(64) std::mutex mutex_;
  std::condition_variable work_cv_, room_cv_;
  bool ending_ = false;     // under mutex_
  std::exception_ptr error_;
  dv_structured* room_ = nullptr;  // the writer's answers of dv_structure
  bool threaded_ = false;
  bool finished_ = false;
  std::thread thread_;
};

}  // namespace cli
