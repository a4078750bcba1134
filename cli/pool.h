// A pool of worker processes. Each task runs in a child forked from this
// process, which sends what it found back over a pipe as small frames; the
// parent hands them on in task order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace cli {

// One frame: a kind byte and a payload of any bytes.
struct Frame {
  char kind = 0;
  std::string payload;
};

// Where a task's frames go. In a child, its end of the pipe: frames are
// collected and written in large chunks, Flush writes the rest. For a task
// run in this process, each frame is handed to `sink` as it is written.
class FrameWriter {
 public:
  explicit FrameWriter(int fd) : fd_(fd) {}
  explicit FrameWriter(std::function<void(const Frame&)> sink) : sink_(std::move(sink)) {}
  void Write(char kind, const std::string& payload);
  bool Flush();

 private:
  int fd_ = -1;
  std::function<void(const Frame&)> sink_;
  std::string pending_;
};

// How a task's child ended.
struct TaskEnd {
  bool completed = false;  // the task returned and every frame arrived
  int signal = 0;          // the signal that ended the child, 0 when none
  bool timed_out = false;  // killed because it ran out of time
  std::string diagnostics; // what the child wrote to its standard error
};

struct PoolOptions {
  int jobs = 1;          // children at once
  int64_t timeout_ms = 0;  // a child running longer is killed; 0 = no limit
  // Asked after each hand-on: true ends RunTasks at once, its children
  // killed, the tasks not yet handed on dropped (the output has gone away).
  std::function<bool()> stop;
  // Tasks one child runs in turn, at most (a fork for each small task costs
  // more than the task), and at most about batch_bytes of weigh(i) among
  // them (0: no bound) so that one child's share stays small when the
  // tasks are large. between() runs in the child before each task but its
  // first. The timeout holds for each task on its own.
  size_t batch = 1;
  uint64_t batch_bytes = 0;
  std::function<uint64_t(size_t)> weigh;
  std::function<void()> between;
};

// Runs task(i, writer) for i = 0 .. count-1 in child processes, at most
// options.jobs at a time, each child running up to options.batch tasks one
// after the other. When a child crashes or runs out of time, the task it was
// running ends so, and the tasks of its batch it had not begun run in
// another child. The child's standard input is /dev/null (nothing
// waits for a key), and what it writes to standard output or error is
// collected into TaskEnd::diagnostics. In the parent, on_frame(i, frame) gets
// every frame of task 0, then those of task 1, and so on (frames of a task
// that is not yet the first unfinished one wait in memory), and on_end(i, end)
// follows the last frame of task i.
//
// Every task runs. When the system refuses a process or a pipe for want of
// resources, the task waits until one of the running children ends and is
// tried again; when not a single child can be had, after a short bounded
// back-off, the task runs in this process (its standard input /dev/null, its
// diagnostics straight to standard error, no time limit), and a note says so
// once. Such a walk leaves its parser's state behind in this process.
//
// Children die with this process: each asks the kernel for SIGKILL when its
// parent goes, and SIGTERM, SIGINT or SIGHUP to this process while tasks run
// kill them before it ends by that signal. Under an InterruptScope
// (cli/interrupt.h) the signal kills them and RunTasks returns instead: the
// tasks that completed before it and what the first one that did not had
// sent are handed on, the tasks after it are not.
void RunTasks(size_t count, const PoolOptions& options, const std::function<void(size_t, FrameWriter&)>& task,
              const std::function<void(size_t, const Frame&)>& on_frame,
              const std::function<void(size_t, const TaskEnd&)>& on_end);

// The number of processors this process may run on (at least 1).
int DefaultJobs();

// --jobs: `jobs` itself, DefaultJobs() for 0; a usage error when negative.
int JobsToRun(int jobs);

// The threads each walk may run when up to `jobs` workers walk `logs` logs
// at once: the processors shared among the walks, at least 1.
int ThreadsEach(int jobs, size_t logs);

}  // namespace cli
