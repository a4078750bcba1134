#include "cli/progress.h"

#include <unistd.h>

#include <cstdio>

#include "cli/errors.h"
#include "cli/fd_io.h"

namespace cli {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kQuietFor = std::chrono::seconds(1);           // a short walk shows nothing
constexpr auto kEvery = std::chrono::milliseconds(250);       // redrawn at most this often

// The one line shown, for Complain: erased and held off while another line
// is written to standard error. Only in the process that shows it (workers
// forked from it have a copy of the pointer).
Progress* g_shown = nullptr;
pid_t g_owner = 0;

void PauseShown(bool pause) {
  if (!g_shown || getpid() != g_owner) return;
  if (pause)
    g_shown->Pause();
  else
    g_shown->Resume();
}

}  // namespace

void HoldProgressForFork(bool hold) {
  if (!g_shown || getpid() != g_owner) return;
  if (hold)
    g_shown->Hold();
  else
    g_shown->Release();
}

namespace {

// "1234 of 5678 bytes", "12.3 of 45.6 KB" or "12.3 of 456.7 MB": in the
// unit of the whole.
std::string Amount(size_t done, size_t total) {
  if (total < 10 * 1024) return std::to_string(done) + " of " + std::to_string(total) + " bytes";
  const bool mb = total >= 10 * 1024 * 1024;
  const double unit = mb ? 1024.0 * 1024.0 : 1024.0;
  char text[64];
  std::snprintf(text, sizeof text, "%.1f of %.1f %s", static_cast<double>(done) / unit,
                static_cast<double>(total) / unit, mb ? "MB" : "KB");
  return text;
}

}  // namespace

std::unique_ptr<Progress> Progress::Start(size_t logs, const std::string& name) {
  if (logs == 0 || !isatty(STDERR_FILENO)) return nullptr;
  std::unique_ptr<Progress> progress(new Progress(logs, name));
  progress->thread_ = std::thread([p = progress.get()] { p->Run(); });
  {
    // Until the thread waits under the mutex it may be in the allocator
    // (starting up), where Hold could not keep it out of a fork's way.
    std::unique_lock<std::mutex> lock(progress->mutex_);
    progress->wake_.wait(lock, [p = progress.get()] { return p->running_; });
  }
  g_shown = progress.get();
  g_owner = getpid();
  pause_progress = PauseShown;
  return progress;
}

Progress::Progress(size_t logs, std::string name) : logs_(logs), name_(std::move(name)), started_(Clock::now()) {}

Progress::~Progress() {
  pause_progress = nullptr;
  g_shown = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
  Erase();
}

void Progress::Pause() {
  mutex_.lock();
  Erase();
}

void Progress::Resume() { mutex_.unlock(); }

std::string Progress::Text() const {
  const size_t messages = messages_.load(std::memory_order_relaxed);
  std::string text = "doviriva: ";
  if (logs_ == 1) {
    const size_t total = total_.load(std::memory_order_relaxed);
    text += (name_ == "-" ? "standard input" : name_) + ": ";
    if (total > 0) text += Amount(done_.load(std::memory_order_relaxed), total) + ", ";
  } else {
    text += std::to_string(logs_done_.load(std::memory_order_relaxed)) + " of " + std::to_string(logs_) + " logs, ";
  }
  text += std::to_string(messages) + (messages == 1 ? " message" : " messages");
  // A line the terminal wraps could not be erased with a carriage return.
  constexpr size_t kWidth = 79;
  if (text.size() > kWidth) text = text.substr(0, kWidth - 3) + "...";
  return text;
}

// Blanks over the line, the cursor back at its start.
void Progress::Erase() {
  if (shown_ == 0) return;
  const std::string blank = "\r" + std::string(shown_, ' ') + "\r";
  WriteAll(STDERR_FILENO, blank.data(), blank.size());
  shown_ = 0;
}

void Progress::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  running_ = true;
  wake_.notify_all();
  if (wake_.wait_until(lock, started_ + kQuietFor, [this] { return stopping_; })) return;
  while (!stopping_) {
    const std::string text = Text();
    std::string line = "\r" + text;
    if (text.size() < shown_) line += std::string(shown_ - text.size(), ' ');
    WriteAll(STDERR_FILENO, line.data(), line.size());
    shown_ = text.size() > shown_ ? text.size() : shown_;
    wake_.wait_for(lock, kEvery, [this] { return stopping_; });
  }
}

}  // namespace cli
