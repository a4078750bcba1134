#include "cli/pool.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <memory>
#include <optional>

#include "cli/errors.h"
#include "cli/interrupt.h"
#include "cli/fd_io.h"
#include "cli/progress.h"
#include "cli/wire.h"

namespace cli {

namespace {

constexpr size_t kChunk = 64 * 1024;
constexpr size_t kFrameHeader = 5;  // kind, 32-bit length

// The child's side: everything it writes to standard output or error goes to
// an unnamed temporary file, read back when the task is done.
struct ChildStreams {
  std::FILE* capture = nullptr;
  off_t read_to = 0;  // what the tasks before wrote ends here
};

ChildStreams SetUpChild() {
  ChildStreams s;
  int null_fd = ::open("/dev/null", O_RDONLY);
  if (null_fd >= 0) {
    ::dup2(null_fd, STDIN_FILENO);
    if (null_fd != STDIN_FILENO) ::close(null_fd);
  }
  s.capture = std::tmpfile();
  if (s.capture) {
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(fileno(s.capture), STDOUT_FILENO);
    ::dup2(fileno(s.capture), STDERR_FILENO);
  }
  return s;
}

std::string ReadCapture(ChildStreams& s) {
  std::string text;
  if (!s.capture) return text;
  std::fflush(stdout);
  std::fflush(stderr);
  off_t size = ::lseek(fileno(s.capture), 0, SEEK_END);
  if (size <= s.read_to) return text;
  text.resize(static_cast<size_t>(size - s.read_to));
  size_t got = 0;
  while (got < text.size()) {
    ssize_t n = ::pread(fileno(s.capture), text.data() + got, text.size() - got, s.read_to + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  text.resize(got);
  s.read_to += static_cast<off_t>(got);
  return text;
}

// Frame kinds the pool itself sends after the task's own frames.
constexpr char kDiagnosticsFrame = '\x01';
constexpr char kDoneFrame = '\x02';


using Clock = std::chrono::steady_clock;

// The pids of the live children, for a signal handler to kill: 0 marks a
// free slot.
volatile sig_atomic_t* g_children = nullptr;
volatile sig_atomic_t g_child_slots = 0;

constexpr int kDeadlySignals[] = {SIGTERM, SIGINT, SIGHUP};

// The handlers that held each deadly signal before the pool's took it
// over; null where that was the default.
void (*volatile g_chained[std::size(kDeadlySignals)])(int) = {};

void KillChildren() {
  for (sig_atomic_t i = 0; i < g_child_slots; ++i)
    if (g_children[i] > 0) ::kill(static_cast<pid_t>(g_children[i]), SIGKILL);
}

// Kills every live child, then ends this process by the signal it got. A
// signal that had a handler goes on to it instead: an interrupt recorded by
// the walk (cli/interrupt.h) after the children are killed, and one that
// `run` passes on to its command with the children left to walk on.
void KillChildrenAndDie(int signal) {
  for (size_t i = 0; i < std::size(kDeadlySignals); ++i) {
    if (kDeadlySignals[i] != signal || !g_chained[i]) continue;
    if (IsInterruptHandler(g_chained[i])) KillChildren();
    g_chained[i](signal);
    return;
  }
  KillChildren();
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  ::raise(signal);  // delivered once the handler returns
}

// While tasks run: the deadly signals kill the children first. A signal
// ignored when the program started (a background job's SIGINT) stays
// ignored; one with a handler of its own reaches it.
class SignalGuard {
 public:
  SignalGuard(volatile sig_atomic_t* slots, size_t count) {
    g_children = slots;
    g_child_slots = static_cast<sig_atomic_t>(count);
    for (size_t i = 0; i < std::size(kDeadlySignals); ++i) {
      struct sigaction handler {};
      handler.sa_handler = KillChildrenAndDie;
      sigemptyset(&handler.sa_mask);
      for (int s : kDeadlySignals) sigaddset(&handler.sa_mask, s);
      ::sigaction(kDeadlySignals[i], nullptr, &previous_[i]);
      const bool own = !(previous_[i].sa_flags & SA_SIGINFO) && previous_[i].sa_handler != SIG_DFL &&
                       previous_[i].sa_handler != SIG_IGN;
      g_chained[i] = own ? previous_[i].sa_handler : nullptr;
      if (previous_[i].sa_handler != SIG_IGN || (previous_[i].sa_flags & SA_SIGINFO))
        ::sigaction(kDeadlySignals[i], &handler, nullptr);
    }
  }
  ~SignalGuard() {
    for (size_t i = 0; i < std::size(kDeadlySignals); ++i) ::sigaction(kDeadlySignals[i], &previous_[i], nullptr);
    g_child_slots = 0;
    g_children = nullptr;
    for (auto& chained : g_chained) chained = nullptr;
  }
  // In a child: the defaults, and no children to kill.
  static void DefaultsInChild() {
    g_child_slots = 0;
    for (int s : kDeadlySignals) ::signal(s, SIG_DFL);
    // A write to a parent that has gone ends the child.
    ::signal(SIGPIPE, SIG_DFL);
  }

 private:
  struct sigaction previous_[std::size(kDeadlySignals)] {};
};

// Failures of fork() or pipe() that a little waiting can mend.
bool ShortOfResources(int error) {
  return error == EAGAIN || error == EMFILE || error == ENFILE || error == ENOMEM;
}

// With no child running, how long to wait before trying again, attempt by
// attempt (about a second in all); then the task runs in this process.
constexpr int kBackOffMs[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512};

// For a task run in this process: standard input is /dev/null while it
// runs (nothing waits for a key), when descriptors allow.
class QuietInput {
 public:
  QuietInput() {
    saved_ = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (saved_ < 0) return;
    int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null_fd < 0 || ::dup2(null_fd, STDIN_FILENO) < 0) {
      if (null_fd >= 0) ::close(null_fd);
      ::close(saved_);
      saved_ = -1;
      return;
    }
    ::close(null_fd);
  }
  ~QuietInput() {
    if (saved_ < 0) return;
    ::dup2(saved_, STDIN_FILENO);
    ::close(saved_);
  }

 private:
  int saved_ = -1;
};

}  // namespace

void FrameWriter::Write(char kind, const std::string& payload) {
  if (sink_) {
    sink_(Frame{kind, payload});
    return;
  }
  pending_ += kind;
  PutU32(pending_, static_cast<uint32_t>(payload.size()));
  pending_ += payload;
  if (pending_.size() >= kChunk) Flush();
}

bool FrameWriter::Flush() {
  if (sink_) return true;
  bool ok = WriteAll(fd_, pending_.data(), pending_.size());
  pending_.clear();
  return ok;
}

namespace {

// A child that ended without saying it completed its task: its exit code.
constexpr int kChildFailed = 70;

using Task = std::function<void(size_t, FrameWriter&)>;
using OnFrame = std::function<void(size_t, const Frame&)>;
using OnEnd = std::function<void(size_t, const TaskEnd&)>;

// A task started and not yet handed on.
struct TaskState {
  std::deque<Frame> waiting;  // frames held until the task is at the head
  TaskEnd end;
  bool finished = false;  // its end is known
};

// A live child and the tasks it runs, one after the other.
struct Child {
  pid_t pid = -1;
  int fd = -1;
  size_t slot = 0;                // its place in the list of live children
  std::vector<size_t> tasks;      // in the order it runs them
  size_t at = 0;                  // tasks[at] is the one it runs now
  std::string incoming;           // bytes not yet cut into frames
  bool eof = false;
  bool reaped = false;
  bool timed_out = false;         // killed because tasks[at] ran out of time
  Clock::time_point started;      // when tasks[at] began
};

// RunTasks's state: children started in index order, at most `jobs` alive
// at a time, each running a batch of tasks in turn, their frames handed on
// in index order. The tasks a child did not get to (it crashed or ran out
// of time on an earlier one) go to a new child.
class Pool {
 public:
  Pool(size_t count, const PoolOptions& options, const Task& task, const OnFrame& on_frame, const OnEnd& on_end)
      : count_(count),
        jobs_(std::max<size_t>(1, std::min(count, options.jobs < 1 ? size_t{1} : static_cast<size_t>(options.jobs)))),
        options_(options),
        task_(task),
        on_frame_(on_frame),
        on_end_(on_end),
        slots_(jobs_, 0) {
    for (size_t i = jobs_; i > 0; --i) free_slots_.push_back(i - 1);
  }

  void Run() {
    SignalGuard guard(slots_.data(), slots_.size());
    while (head_ < count_) {
      if (Stopped()) return;
      if (Interrupted() && !interrupted_) {
        // No more tasks start; those that run are killed, and what they
        // sent before is still read and handed on, up to the first task
        // that did not complete.
        interrupted_ = true;
        KillRunning();
      }
      if (!interrupted_) StartWhatFits();
      Deliver();
      if (Stopped()) return;
      // Interrupted, once every child has ended and what came is handed
      // on: the tasks never begun are not.
      if (head_ >= count_ || (interrupted_ && std::all_of(children_.begin(), children_.end(), [](const auto& c) {
                                return c->eof && c->reaped;
                              })))
        break;
      ReadOnce();
    }
  }

 private:
  bool Pending() const { return !requeued_.empty() || next_ < count_; }

  // The tasks of the next child: those a failed child left first, then the
  // next ones in order, up to the batch's bounds. A batch never takes more
  // than its share of what is left, so that every child has work.
  std::vector<size_t> NextBatch() {
    std::vector<size_t> batch;
    const size_t most = std::max<size_t>(1, options_.batch);
    const size_t left = requeued_.size() + (count_ - next_);
    const size_t share = std::max<size_t>(1, std::min(most, (left + jobs_ - 1) / jobs_));
    uint64_t bytes = 0;
    while (batch.size() < share && Pending()) {
      size_t i = requeued_.empty() ? next_ : requeued_.front();
      const uint64_t weight = options_.weigh ? options_.weigh(i) : 0;
      if (!batch.empty() && options_.batch_bytes > 0 && bytes + weight > options_.batch_bytes) break;
      bytes += weight;
      batch.push_back(i);
      if (requeued_.empty())
        ++next_;
      else
        requeued_.pop_front();
    }
    return batch;
  }

  void GiveBack(const std::vector<size_t>& batch) {
    requeued_.insert(requeued_.begin(), batch.begin(), batch.end());
    std::sort(requeued_.begin(), requeued_.end());
  }

  // Starts children while there is room. A batch refused a child waits for a
  // running one to end; with none running it is tried again after a pause
  // (when the system is short of resources), and when that is in vain its
  // first task runs here, where it is the first unfinished task.
  void StartWhatFits() {
    while (Pending() && alive_ < jobs_ && !waiting_for_room_) {
      std::vector<size_t> batch = NextBatch();
      const int error = Start(batch);
      if (error == 0) {
        back_off_ = 0;
        continue;
      }
      GiveBack(batch);
      if (alive_ > 0) {
        waiting_for_room_ = true;  // until a child is reaped
        return;
      }
      if (ShortOfResources(error) && !ran_here_ && back_off_ < std::size(kBackOffMs)) {
        ::usleep(static_cast<useconds_t>(kBackOffMs[back_off_++]) * 1000);
        continue;
      }
      NoteRunningHere(error);
      Deliver();  // every earlier task has ended: hand it on first
      if (Stopped()) return;
      size_t i = requeued_.empty() ? next_++ : requeued_.front();
      if (!requeued_.empty()) requeued_.pop_front();
      RunHere(i);
    }
  }

  // A child for the batch: 0, or the errno of the pipe or fork that failed
  // (nothing is left open then).
  int Start(const std::vector<size_t>& batch) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t parent = ::getpid();
    HoldProgressForFork(true);
    pid_t pid = ::fork();
    if (pid == 0) RunChild(batch, fds, parent);
    HoldProgressForFork(false);
    if (pid < 0) {
      const int error = errno;
      ::close(fds[0]);
      ::close(fds[1]);
      return error;
    }
    ::close(fds[1]);
    auto child = std::make_unique<Child>();
    child->tasks = batch;
    child->started = Clock::now();
    child->pid = pid;
    child->fd = fds[0];
    child->slot = free_slots_.back();
    free_slots_.pop_back();
    slots_[child->slot] = pid;
    for (size_t i : batch) states_[i];
    children_.push_back(std::move(child));
    ++alive_;
    return 0;
  }

  // In the child: each task in turn, each followed by the pool's own frames
  // (done, what the child wrote to its standard output and error meanwhile).
  // A task that throws ends the batch.
  [[noreturn]] void RunChild(const std::vector<size_t>& batch, const int fds[2], pid_t parent) {
    // Dies with the parent; a parent gone before this call is seen here.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(kChildFailed);
    SignalGuard::DefaultsInChild();
    ::close(fds[0]);
    for (const auto& c : children_)
      if (c->fd >= 0) ::close(c->fd);
    ChildStreams streams = SetUpChild();
    FrameWriter writer(fds[1]);
    int code = 0;
    for (size_t k = 0; k < batch.size() && code == 0; ++k) {
      try {
        if (k > 0 && options_.between) options_.between();
        task_(batch[k], writer);
        writer.Write(kDoneFrame, "");
      } catch (...) {
        code = kChildFailed;
      }
      writer.Write(kDiagnosticsFrame, ReadCapture(streams));
      // A task's end goes out at once: the parent times the next from it.
      if (!writer.Flush()) break;
    }
    ::_exit(code);
  }

  static void NoteRunningHere(int error) {
    static bool noted = false;
    if (noted) return;
    noted = true;
    std::fflush(stdout);
    Complain(std::string("cannot start a worker process (") + std::strerror(error) +
                 "); walking in this process instead",
             kExitOk);
  }

  // Task `index` in this process, its frames handed on as they come: it is
  // the first unfinished task, since nothing else runs.
  void RunHere(size_t index) {
    ran_here_ = true;
    TaskState& t = states_[index];
    t.finished = true;
    FrameWriter writer([&](const Frame& f) {
      if (f.kind == kDoneFrame)
        t.end.completed = true;
      else if (f.kind == kDiagnosticsFrame)
        t.end.diagnostics = f.payload;
      else
        on_frame_(index, f);
    });
    QuietInput quiet;
    try {
      task_(index, writer);
      writer.Write(kDoneFrame, "");
    } catch (...) {
    }
  }

  // Cuts whole frames off the incoming bytes. They belong to the task the
  // child runs now; the pool's diagnostics frame ends it, and the next task
  // of the batch begins.
  void Cut(Child& c) {
    size_t at = 0;
    while (c.incoming.size() - at >= kFrameHeader && c.at < c.tasks.size()) {
      uint32_t n = GetU32(c.incoming.data() + at + 1);
      if (c.incoming.size() - at - kFrameHeader < n) break;
      Frame f{c.incoming[at], c.incoming.substr(at + kFrameHeader, n)};
      at += kFrameHeader + n;
      TaskState& t = states_[c.tasks[c.at]];
      if (f.kind == kDoneFrame) {
        t.end.completed = true;
      } else if (f.kind == kDiagnosticsFrame) {
        t.end.diagnostics = std::move(f.payload);
        t.finished = true;
        ++c.at;
        c.started = Clock::now();
        // A task that threw ends its child's batch: the tasks after it were
        // not begun, and go to another child.
        if (!t.end.completed) GiveBackRest(c);
      } else {
        t.waiting.push_back(std::move(f));
      }
    }
    c.incoming.erase(0, at);
  }

  // The child is gone: the task it was running ends as the child did, and
  // those it did not begin go to another child.
  void Reap(Child& c) {
    if (c.reaped) return;
    const int status = Wait(c);
    if (c.at >= c.tasks.size()) return;
    TaskState& t = states_[c.tasks[c.at]];
    t.end.completed = false;
    t.end.timed_out = c.timed_out;
    if (WIFSIGNALED(status)) t.end.signal = WTERMSIG(status);
    t.finished = true;
    ++c.at;
    GiveBackRest(c);
  }

  // The tasks of the child's batch from c.at on, which it will not run, go
  // to another child.
  void GiveBackRest(Child& c) {
    std::vector<size_t> rest(c.tasks.begin() + static_cast<std::ptrdiff_t>(c.at), c.tasks.end());
    c.at = c.tasks.size();
    GiveBack(rest);
  }

  // Waits for the child to end and reaps it: its slot is free then, and a
  // batch refused a child may try again. The slot is cleared while the ended
  // child still holds its pid, so that no other process can have it yet.
  int Wait(Child& c) {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(c.pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    slots_[c.slot] = 0;
    int status = 0;
    while (::waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
    }
    c.reaped = true;
    free_slots_.push_back(c.slot);
    --alive_;
    waiting_for_room_ = false;
    return status;
  }

  // Hands on what the head task has, and finished head tasks in turn.
  void Deliver() {
    while (head_ < count_ && !Stopped()) {
      auto it = states_.find(head_);
      if (it == states_.end()) return;
      TaskState& t = it->second;
      while (!t.waiting.empty()) {
        Frame f = std::move(t.waiting.front());
        t.waiting.pop_front();
        on_frame_(head_, f);
      }
      if (!t.finished) return;
      TaskEnd end = std::move(t.end);
      states_.erase(it);
      on_end_(head_, end);
      ++head_;
      if (interrupted_ && !end.completed) {
        // The interrupted task: the tasks after it are not handed on.
        stopped_ = true;
        KillAll();
        return;
      }
    }
    children_.erase(std::remove_if(children_.begin(), children_.end(),
                                   [](const std::unique_ptr<Child>& c) { return c->eof && c->reaped; }),
                    children_.end());
  }

  // The children still running killed; their pipes are read on to their end.
  void KillRunning() {
    for (auto& c : children_)
      if (!c->reaped) ::kill(c->pid, SIGKILL);
  }

  // True once the caller wants no more; the children are killed then.
  bool Stopped() {
    if (!stopped_ && options_.stop && options_.stop()) {
      stopped_ = true;
      KillAll();
    }
    return stopped_;
  }

  void KillAll() {
    for (auto& c : children_) {
      if (c->reaped) continue;
      ::kill(c->pid, SIGKILL);
      if (c->fd >= 0) ::close(c->fd);
      c->fd = -1;
      c->eof = true;
      Wait(*c);
    }
  }

  // How long poll may wait: until the first child's current task runs out
  // of time; -1 (for ever) without a time limit.
  int PollWait(const std::vector<Child*>& owners) const {
    int wait_ms = -1;
    if (options_.timeout_ms <= 0) return wait_ms;
    Clock::time_point now = Clock::now();
    for (Child* c : owners) {
      if (c->timed_out) continue;
      const Clock::time_point deadline = c->started + std::chrono::milliseconds(options_.timeout_ms);
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
      int ms = left < 0 ? 0 : static_cast<int>(left);
      wait_ms = wait_ms < 0 ? ms : std::min(wait_ms, ms);
    }
    return wait_ms;
  }

  // Reads what the child sent; at its end of file the child is reaped.
  void Read(Child& c) {
    char buffer[kChunk];
    ssize_t n = ::read(c.fd, buffer, sizeof buffer);
    if (n > 0) {
      c.incoming.append(buffer, static_cast<size_t>(n));
      Cut(c);
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      ::close(c.fd);
      c.fd = -1;
      c.eof = true;
      Reap(c);
    }
  }

  void KillIfOverdue(Child& c) {
    if (!c.eof && options_.timeout_ms > 0 && !c.timed_out && c.at < c.tasks.size() &&
        Clock::now() - c.started >= std::chrono::milliseconds(options_.timeout_ms)) {
      c.timed_out = true;
      ::kill(c.pid, SIGKILL);
    }
  }

  // One wait on the children still sending, and what it brought. A wait the
  // system cannot make now (no memory) is made again after a pause.
  void ReadOnce() {
    std::vector<pollfd> fds;
    std::vector<Child*> owners;
    for (auto& c : children_)
      if (!c->eof) {
        fds.push_back({c->fd, POLLIN, 0});
        owners.push_back(c.get());
      }
    if (fds.empty()) return;  // started tasks that ended here: deliver them

    int ready = ::poll(fds.data(), fds.size(), PollWait(owners));
    if (ready < 0) {
      if (errno != EINTR) ::usleep(10 * 1000);
      return;
    }
    for (size_t k = 0; k < fds.size(); ++k) {
      Child& c = *owners[k];
      if (fds[k].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) Read(c);
      KillIfOverdue(c);
    }
  }

  const size_t count_;
  const size_t jobs_;
  const PoolOptions& options_;
  const Task& task_;
  const OnFrame& on_frame_;
  const OnEnd& on_end_;
  std::map<size_t, TaskState> states_;          // started and not yet handed on, by index
  std::vector<std::unique_ptr<Child>> children_;  // started and not yet done with
  std::deque<size_t> requeued_;                 // tasks a failed child did not begin, ascending
  std::vector<sig_atomic_t> slots_;             // the pids of live children, 0 for a free slot
  std::vector<size_t> free_slots_;
  size_t next_ = 0;                    // next task not yet given to a child
  size_t head_ = 0;                    // next task to hand on
  size_t alive_ = 0;                   // children not yet reaped
  bool waiting_for_room_ = false;      // a batch was refused a child; retried when one ends
  size_t back_off_ = 0;                // pauses made with no child running
  bool ran_here_ = false;              // a task ran in this process: no more pauses
  bool stopped_ = false;
  bool interrupted_ = false;           // an interrupt came (cli/interrupt.h)
};

}  // namespace

void RunTasks(size_t count, const PoolOptions& options, const std::function<void(size_t, FrameWriter&)>& task,
              const std::function<void(size_t, const Frame&)>& on_frame,
              const std::function<void(size_t, const TaskEnd&)>& on_end) {
  Pool(count, options, task, on_frame, on_end).Run();
}

int ThreadsEach(int jobs, size_t logs) {
  const size_t at_once = std::max<size_t>(1, std::min<size_t>(static_cast<size_t>(std::max(jobs, 1)), logs));
  return std::max(1, DefaultJobs() / static_cast<int>(at_once));
}

int DefaultJobs() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

int JobsToRun(int jobs) {
  if (jobs < 0) Fail("--jobs wants a positive number, not " + std::to_string(jobs));
  return jobs > 0 ? jobs : DefaultJobs();
}

}  // namespace cli
