#include "cli/writer_thread.h"

#include <chrono>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace cli {

namespace {

constexpr size_t kKeep = 4096;  // bytes a slot's string keeps between messages

void Trim(std::string& s) {
  if (s.capacity() > kKeep) std::string().swap(s);
}

void Trim(std::optional<std::string>& s) {
  if (s) Trim(*s);
}

// A slot keeps its room for the next message, unless a long one left much
// of it: what is in flight stays small.
void Trim(Report& r) {
  Trim(r.file);
  Trim(r.message);
  Trim(r.code);
  Trim(r.text);
  Trim(r.directory);
}

}  // namespace

WriterThread::WriterThread(LogEvents& events, bool threaded)
    : events_(events),
      positions_(events.WantsPosition()),
      // Not made yet: a large block's pages are the system's until written.
      slots_(static_cast<Entry*>(::operator new(sizeof(Entry) * (threaded ? kSlots : 1)))),
      room_(dv_structured_new()) {
  if (!threaded) return;  // one slot, passed on as it is added
  try {
    mask_ = kSlots - 1;
    capacity_ = kSlots;
    thread_ = std::thread([this] { Run(); });
    threaded_ = true;
  } catch (const std::system_error&) {
    mask_ = 0;  // no thread to be had
    capacity_ = 1;
  }
}

WriterThread::~WriterThread() {
  try {
    Finish();
  } catch (...) {
  }
  dv_structured_free(room_);
  for (size_t i = 0; i < made_; ++i) slots_[i].~Entry();
  ::operator delete(slots_);
}

void WriterThread::Pass(Entry& entry) {
  if (entry.structure) {
    Report& r = entry.report;
    const char *level = nullptr, *code = nullptr, *text = nullptr;
    dv_structure(room_, r.tool.c_str(), r.result, r.message ? r.message->c_str() : nullptr, entry.line,
                 entry.line_length, &level, &code, &text);
    r.level = level ? level : "";
    if (code)
      r.code = code;
    else
      r.code.reset();
    r.text = text ? text : "";
    entry.structure = false;
  }
  try {
    events_.Message(entry.report);
    if (positions_) events_.Position(entry.done, entry.total);
    if (events_.Stopped()) stopped_.store(true, std::memory_order_relaxed);
  } catch (...) {
    error_ = std::current_exception();
    stopped_.store(true, std::memory_order_relaxed);
  }
}

Report* WriterThread::Add(size_t done, size_t total) {
  const size_t head = head_.load(std::memory_order_relaxed);
  Entry& entry = Mine(head);
  entry.done = done;
  entry.total = total;
  if (!threaded_) {
    Pass(entry);
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    return stopped_.load(std::memory_order_relaxed) ? nullptr : Slot();
  }
  head_.store(head + 1, std::memory_order_release);
  if ((head + 1) % kWake == 0) work_cv_.notify_one();
  // The next slot must have been passed on.
  if (head + 1 - tail_.load(std::memory_order_acquire) == capacity_) {
    std::unique_lock<std::mutex> lock(mutex_);
    work_cv_.notify_one();
    room_cv_.wait(lock, [&] { return head + 1 - tail_.load(std::memory_order_acquire) < capacity_; });
  }
  return stopped_.load(std::memory_order_relaxed) ? nullptr : Slot();
}

void WriterThread::Finish() {
  if (finished_) return;
  finished_ = true;
  if (!threaded_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  work_cv_.notify_one();
  thread_.join();
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void WriterThread::Run() {
  size_t tail = 0;
  for (;;) {
    const size_t head = head_.load(std::memory_order_acquire);
    while (tail < head) {
      // After a stop or an error the slots only go back.
      Entry& entry = slots_[tail & mask_];
      if (!stopped_.load(std::memory_order_relaxed)) Pass(entry);
      entry.structure = false;
      Trim(entry.report);
      ++tail;
      if (tail % kWake == 0 || tail == head) {
        tail_.store(tail, std::memory_order_release);
        std::lock_guard<std::mutex> lock(mutex_);  // the walk may be about to wait for room
        room_cv_.notify_one();
      }
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (ending_ && tail == head_.load(std::memory_order_acquire)) return;
    // Woken when the walk passes a multiple of kWake messages (the head in
    // a block the tail has not reached), at the end, and when the walk waits
    // for room; a slow walk's messages are taken up within 10 ms.
    work_cv_.wait_for(lock, std::chrono::milliseconds(10), [&] {
      return ending_ || head_.load(std::memory_order_acquire) / kWake > tail / kWake;
    });
  }
}

}  // namespace cli
