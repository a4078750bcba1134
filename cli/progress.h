// The progress line of a long walk: on a terminal only, on standard error,
// once the walk has run for a second: bytes of the log read (one log) or
// logs done (several) and the messages so far. It is erased when the walk
// ends, and before any other line goes to the terminal.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace cli {

// Around fork(): holds the progress line's thread off in the process that
// shows one, and lets it go on in the parent afterwards; nothing otherwise.
void HoldProgressForFork(bool hold);

class Progress {
 public:
  // Null unless standard error is a terminal. `logs`: how many logs the walk
  // has; `name` the one log's name when there is one.
  static std::unique_ptr<Progress> Start(size_t logs, const std::string& name);
  ~Progress();  // stops the line and erases it

  // From the thread that walks (and writes the output).
  void Message() { messages_.fetch_add(1, std::memory_order_relaxed); }
  void LogDone() { logs_done_.fetch_add(1, std::memory_order_relaxed); }
  void Position(size_t done, size_t total) {
    done_.store(done, std::memory_order_relaxed);
    total_.store(total, std::memory_order_relaxed);
  }
  // While standard output is the same terminal, messages are written under
  // Pause: the line is erased first and not drawn again until Resume.
  void Pause();
  void Resume();
  // Holds the drawing thread off (no erasing) while the caller forks: a
  // child must not start with that thread's locks taken, in the allocator
  // above all.
  void Hold() { mutex_.lock(); }
  void Release() { mutex_.unlock(); }

 private:
  Progress(size_t logs, std::string name);
  void Run();
  std::string Text() const;
  void Erase();  // with mutex_ held

  const size_t logs_;
  const std::string name_;
  const std::chrono::steady_clock::time_point started_;
  std::atomic<size_t> messages_{0}, logs_done_{0}, done_{0}, total_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool running_ = false;  // the thread has started and holds or waits on mutex_
  size_t shown_ = 0;  // width of the line on the terminal, 0 when none is
  std::thread thread_;
};

}  // namespace cli
