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
  if (size <= 0) return text;
  text.resize(static_cast<size_t>(size));
  size_t got = 0;
  while (got < text.size()) {
    ssize_t n = ::pread(fileno(s.capture), text.data() + got, text.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  text.resize(got);
  return text;
}

// Frame kinds the pool itself sends after the task's own frames.
constexpr char kDiagnosticsFrame = '\x01';
constexpr char kDoneFrame = '\x02';

struct Running {
  size_t index = 0;
  pid_t pid = -1;
  int fd = -1;
  size_t slot = 0;               // its place in the list of live children
  std::string incoming;          // bytes not yet cut into frames
  std::deque<Frame> waiting;     // frames held until the task is at the head
  TaskEnd end;
  bool eof = false;
  bool reaped = false;
  std::chrono::steady_clock::time_point started;
};

using Clock = std::chrono::steady_clock;

// The pids of the live children, for a signal handler to kill: 0 marks a
// free slot.
volatile sig_atomic_t* g_children = nullptr;
volatile sig_atomic_t g_child_slots = 0;

constexpr int kDeadlySignals[] = {SIGTERM, SIGINT, SIGHUP};

// Kills every live child, then ends this process by the signal it got.
void KillChildrenAndDie(int signal) {
  for (sig_atomic_t i = 0; i < g_child_slots; ++i)
    if (g_children[i] > 0) ::kill(static_cast<pid_t>(g_children[i]), SIGKILL);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  ::raise(signal);  // delivered once the handler returns
}

// While tasks run: the deadly signals kill the children first. A signal
// ignored when the program started (a background job's SIGINT) stays
// ignored.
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
      if (previous_[i].sa_handler != SIG_IGN) ::sigaction(kDeadlySignals[i], &handler, nullptr);
    }
  }
  ~SignalGuard() {
    for (size_t i = 0; i < std::size(kDeadlySignals); ++i) ::sigaction(kDeadlySignals[i], &previous_[i], nullptr);
    g_child_slots = 0;
    g_children = nullptr;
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

// RunTasks's state: children started in index order, at most `jobs` alive
// at a time, their frames handed on in index order.
class Pool {
 public:
  Pool(size_t count, const PoolOptions& options, const Task& task, const OnFrame& on_frame, const OnEnd& on_end)
      : count_(count),
        jobs_(std::max<size_t>(1, std::min(count, options.jobs < 1 ? size_t{1} : static_cast<size_t>(options.jobs)))),
        timeout_ms_(options.timeout_ms),
        stop_(options.stop),
        task_(task),
        on_frame_(on_frame),
        on_end_(on_end),
        slots_(jobs_, 0) {
    for (size_t i = jobs_; i > 0; --i) free_slots_.push_back(i - 1);
  }

  void Run() {
    SignalGuard guard(slots_.data(), slots_.size());
    while (head_ < count_) {
      StartWhatFits();
      Deliver();
      if (Stopped()) return;
      if (head_ >= count_) break;
      ReadOnce();
    }
  }

 private:
  // Starts tasks while there is room. A task refused a child waits for a
  // running one to end; with none running it is tried again after a pause
  // (when the system is short of resources), and when that is in vain runs
  // here, where it is the first unfinished task.
  void StartWhatFits() {
    while (next_ < count_ && alive_ < jobs_ && !waiting_for_room_) {
      const int error = Start(next_);
      if (error == 0) {
        back_off_ = 0;
        ++next_;
        continue;
      }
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
      RunHere(next_++);
    }
  }

  // A child for task `index`: 0, or the errno of the pipe or fork that
  // failed (nothing is left open then).
  int Start(size_t index) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t parent = ::getpid();
    HoldProgressForFork(true);
    pid_t pid = ::fork();
    if (pid == 0) RunChild(index, fds, parent);
    HoldProgressForFork(false);
    if (pid < 0) {
      const int error = errno;
      ::close(fds[0]);
      ::close(fds[1]);
      return error;
    }
    ::close(fds[1]);
    Running& r = running_[index];
    r.index = index;
    r.started = Clock::now();
    r.pid = pid;
    r.fd = fds[0];
    r.slot = free_slots_.back();
    free_slots_.pop_back();
    slots_[r.slot] = pid;
    ++alive_;
    return 0;
  }

  // In the child: the task, then the pool's own frames (done, what the
  // child wrote to its standard output and error).
  [[noreturn]] void RunChild(size_t index, const int fds[2], pid_t parent) {
    // Dies with the parent; a parent gone before this call is seen here.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(kChildFailed);
    SignalGuard::DefaultsInChild();
    ::close(fds[0]);
    for (auto& [i, r] : running_)
      if (r.fd >= 0) ::close(r.fd);
    ChildStreams streams = SetUpChild();
    FrameWriter writer(fds[1]);
    int code = 0;
    try {
      task_(index, writer);
      writer.Write(kDoneFrame, "");
    } catch (...) {
      code = kChildFailed;
    }
    writer.Write(kDiagnosticsFrame, ReadCapture(streams));
    writer.Flush();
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
    Running& r = running_[index];
    r.index = index;
    r.started = Clock::now();
    r.eof = r.reaped = true;
    FrameWriter writer([&](const Frame& f) {
      if (f.kind == kDoneFrame)
        r.end.completed = true;
      else if (f.kind == kDiagnosticsFrame)
        r.end.diagnostics = f.payload;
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

  // Cuts whole frames off the incoming bytes; the pool's own frames fill in
  // the task's end.
  static void Cut(Running& r) {
    size_t at = 0;
    while (r.incoming.size() - at >= kFrameHeader) {
      uint32_t n = GetU32(r.incoming.data() + at + 1);
      if (r.incoming.size() - at - kFrameHeader < n) break;
      Frame f{r.incoming[at], r.incoming.substr(at + kFrameHeader, n)};
      at += kFrameHeader + n;
      if (f.kind == kDoneFrame)
        r.end.completed = true;
      else if (f.kind == kDiagnosticsFrame)
        r.end.diagnostics = std::move(f.payload);
      else
        r.waiting.push_back(std::move(f));
    }
    r.incoming.erase(0, at);
  }

  void Reap(Running& r) {
    if (r.reaped) return;
    const int status = Wait(r);
    if (WIFSIGNALED(status)) {
      r.end.signal = WTERMSIG(status);
      r.end.completed = false;
    } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
      r.end.completed = false;
    }
  }

  // Waits for the child to end and reaps it: its slot is free then, and a
  // task refused a child may try again. The slot is cleared while the ended
  // child still holds its pid, so that no other process can have it yet.
  int Wait(Running& r) {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(r.pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    slots_[r.slot] = 0;
    int status = 0;
    while (::waitpid(r.pid, &status, 0) < 0 && errno == EINTR) {
    }
    r.reaped = true;
    free_slots_.push_back(r.slot);
    --alive_;
    waiting_for_room_ = false;
    return status;
  }

  // Hands on what the head task has, and finished head tasks in turn.
  void Deliver() {
    while (head_ < count_ && !Stopped()) {
      auto it = running_.find(head_);
      if (it == running_.end()) return;
      Running& r = it->second;
      while (!r.waiting.empty()) {
        Frame f = std::move(r.waiting.front());
        r.waiting.pop_front();
        on_frame_(head_, f);
      }
      if (!(r.eof && r.reaped)) return;
      TaskEnd end = std::move(r.end);
      running_.erase(it);
      on_end_(head_, end);
      ++head_;
    }
  }

  // True once the caller wants no more; the children are killed then.
  bool Stopped() {
    if (!stopped_ && stop_ && stop_()) {
      stopped_ = true;
      KillAll();
    }
    return stopped_;
  }

  void KillAll() {
    for (auto& [i, r] : running_) {
      if (r.reaped) continue;
      ::kill(r.pid, SIGKILL);
      if (r.fd >= 0) ::close(r.fd);
      r.fd = -1;
      r.eof = true;
      Wait(r);
    }
  }

  // How long poll may wait: until the first child still reading runs out
  // of time; -1 (for ever) without a time limit.
  int PollWait(const std::vector<Running*>& owners) const {
    int wait_ms = -1;
    if (timeout_ms_ <= 0) return wait_ms;
    Clock::time_point now = Clock::now();
    for (Running* r : owners) {
      if (r->end.timed_out) continue;
      const Clock::time_point deadline = r->started + std::chrono::milliseconds(timeout_ms_);
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
      int ms = left < 0 ? 0 : static_cast<int>(left);
      wait_ms = wait_ms < 0 ? ms : std::min(wait_ms, ms);
    }
    return wait_ms;
  }

  // Reads what the child sent; at its end of file the child is reaped.
  void Read(Running& r) {
    char buffer[kChunk];
    ssize_t n = ::read(r.fd, buffer, sizeof buffer);
    if (n > 0) {
      r.incoming.append(buffer, static_cast<size_t>(n));
      Cut(r);
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      ::close(r.fd);
      r.fd = -1;
      r.eof = true;
      Reap(r);
    }
  }

  void KillIfOverdue(Running& r) {
    if (!r.eof && timeout_ms_ > 0 && !r.end.timed_out &&
        Clock::now() - r.started >= std::chrono::milliseconds(timeout_ms_)) {
      r.end.timed_out = true;
      ::kill(r.pid, SIGKILL);
    }
  }

  // One wait on the children still sending, and what it brought. A wait the
  // system cannot make now (no memory) is made again after a pause.
  void ReadOnce() {
    std::vector<pollfd> fds;
    std::vector<Running*> owners;
    for (auto& [i, r] : running_)
      if (!r.eof) {
        fds.push_back({r.fd, POLLIN, 0});
        owners.push_back(&r);
      }
    if (fds.empty()) return;  // started tasks that ended here: deliver them

    int ready = ::poll(fds.data(), fds.size(), PollWait(owners));
    if (ready < 0) {
      if (errno != EINTR) ::usleep(10 * 1000);
      return;
    }
    for (size_t k = 0; k < fds.size(); ++k) {
      Running& r = *owners[k];
      if (fds[k].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) Read(r);
      KillIfOverdue(r);
    }
  }

  const size_t count_;
  const size_t jobs_;
  const int64_t timeout_ms_;
  const std::function<bool()>& stop_;
  const Task& task_;
  const OnFrame& on_frame_;
  const OnEnd& on_end_;
  std::map<size_t, Running> running_;  // started and not yet handed on, by index
  std::vector<sig_atomic_t> slots_;     // the pids of live children, 0 for a free slot
  std::vector<size_t> free_slots_;
  size_t next_ = 0;                    // next task to start
  size_t head_ = 0;                    // next task to hand on
  size_t alive_ = 0;                   // children not yet reaped
  bool waiting_for_room_ = false;      // a task was refused a child; retried when one ends
  size_t back_off_ = 0;                // pauses made with no child running
  bool ran_here_ = false;              // a task ran in this process: no more pauses
  bool stopped_ = false;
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
