#include "cli/live.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/errors.h"
#include "cli/fd_io.h"
#include "cli/input.h"
#include "cli/interrupt.h"
#include "cli/jobs.h"
#include "cli/pool.h"

namespace cli {

namespace {

using Clock = std::chrono::steady_clock;

// The input quiet this long: the messages at its end are taken as whole.
constexpr auto kQuiet = std::chrono::milliseconds(300);
// A walk waits at least this long after the one before, and nine times as
// long as that one took, so that walks take a tenth of the time at most.
constexpr auto kLeast = std::chrono::milliseconds(20);

// The text so far is in a file the walks read as parse reads a log: the
// followed file itself, or for a pipe an unlinked temporary file this walk
// writes what it reads to. This process keeps none of it in memory.
class LiveWalk {
 public:
  LiveWalk(LogTask log, const LogWalker& walk, Output& out, const std::string& path)
      : log_(std::move(log)), walk_(walk), out_(out) {
    if (!path.empty()) {
      log_.path = path;
      return;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/doviriva-live-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) Fail(std::string("cannot make a temporary file: ") + std::strerror(errno));
    ::unlink(name.c_str());
    spool_ = fd;
    log_.path = "/proc/self/fd/" + std::to_string(fd);
  }
  ~LiveWalk() {
    if (spool_ >= 0) ::close(spool_);
  }

  // New bytes of the text (written to the spool when there is one). No
  // more than a log may hold: past it, the text is its whole lines within
  // the bound (past() says so) and nothing more is added.
  void Add(const char* data, size_t size) {
    if (past_) return;
    if (size > bound_ - size_) {
      size = bound_ - size_;
      past_ = true;
    }
    if (spool_ >= 0 && !WriteAll(spool_, data, size))
      Fail(std::string("cannot keep the log in a temporary file: ") + std::strerror(errno));
    for (size_t i = 0; i < size; ++i)
      if (data[i] == '\n') {
        ++lines_;
        complete_ = size_ + i + 1;
      }
    size_ += size;
    if (past_ && spool_ >= 0) {
      // A line cut in two would read as a message of its own.
      if (::ftruncate(spool_, static_cast<off_t>(complete_)) != 0)
        Fail(std::string("cannot keep the log in a temporary file: ") + std::strerror(errno));
      size_ = complete_;
    }
  }

  bool past() const { return past_; }
  // The bytes of the text kept.
  size_t size() const { return size_; }

  // Walks the text so far when it has new complete lines and the pace
  // allows; `quiet`: no input for a while; `ended`: the input is at its end.
  void MaybeWalk(bool quiet, bool ended) {
    if (size_ == 0) return;  // nothing to walk yet; an empty input is the caller's to tell
    const bool fresh = complete_ != walked_size_ || (quiet && !quiet_walked_) || ended;
    if (!fresh || (!ended && Clock::now() < next_)) return;
    Walk(quiet || ended, ended);
  }

  int code() const { return code_; }
  bool begun() const { return begun_; }
  bool empty() const { return size_ == 0; }

 private:
  void Walk(bool whole_at_end, bool last) {
    const Clock::time_point started = Clock::now();
    walked_size_ = complete_;
    quiet_walked_ = whole_at_end;
    // The walk may read lines that come after these; only the messages
    // within these complete lines are told.
    const int32_t lines = static_cast<int32_t>(lines_);
    size_t seen = 0;
    bool has_outcome = false, holding = false;
    LogOutcome outcome;
    PoolOptions options;
    options.jobs = 1;
    RunTasks(
        1, options, [&](size_t, FrameWriter& writer) { SendWalk(log_, walk_, writer); },
        [&](size_t, const Frame& frame) {
          Report report;
          switch (ReadWalkFrame(frame, &report, &outcome)) {
            case WalkFrame::kBegin:
              if (!begun_) out_.BeginLog(log_.name, log_.tool->base);
              begun_ = true;
              break;
            case WalkFrame::kMessage:
              // The messages told already come first again; one on the last
              // line may still grow, and it and those after it wait.
              if (seen++ < told_ || holding) break;
              if (!last && (report.output_line > lines || (!whole_at_end && report.output_line >= lines))) {
                holding = true;
                break;
              }
              out_.Message(report);
              ++told_;
              break;
            case WalkFrame::kOutcome: has_outcome = true; break;
            case WalkFrame::kUnknown: break;
          }
        },
        [&](size_t, const TaskEnd& end) {
          if (!last) return;
          // What the parser showed the user, once: that of the last walk.
          if (!end.diagnostics.empty()) {
            std::fflush(stdout);
            std::fwrite(end.diagnostics.data(), 1, end.diagnostics.size(), stderr);
            std::fflush(stderr);
          }
          const LogOutcome o = WorkerOutcome(has_outcome, outcome, end, "the walk of " + log_.name);
          if (!o.problem.empty()) {
            Complain(o.problem, o.code);
            out_.Problem(log_.name, log_.tool->base, o.problem);
          }
          code_ = o.code;
        });
    out_.Flush();
    const auto took = Clock::now() - started;
    next_ = Clock::now() + std::max<Clock::duration>(kLeast, 9 * took);
  }

  LogTask log_;
  const LogWalker& walk_;
  Output& out_;
  int spool_ = -1;        // the temporary file a pipe's text is kept in
  const size_t bound_ = LogBound();
  bool past_ = false;     // more came than a log may hold
  size_t size_ = 0;       // bytes so far
  size_t complete_ = 0;   // bytes up to the end of the last complete line
  size_t lines_ = 0;      // complete lines
  size_t walked_size_ = static_cast<size_t>(-1);
  bool quiet_walked_ = false;  // the last walk took the messages at the end as whole
  size_t told_ = 0;            // messages handed on
  bool begun_ = false;
  int code_ = 0;
  Clock::time_point next_ = Clock::now();
};

}  // namespace

bool IsPipe(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
}

int WalkLive(const LiveSource& source, LogTask log, const LogWalker& walk, Output& out) {
  const std::string log_name = log.name;
  const std::string tool_name = log.tool ? log.tool->base : "";
  const bool command_output = log.command_output;
  LiveWalk live(std::move(log), walk, out, source.follow ? source.path : "");
  // A followed file: its writer's close ends it.
  int watch = -1;
  if (source.follow && !source.path.empty()) {
    watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch >= 0 && ::inotify_add_watch(watch, source.path.c_str(), IN_CLOSE_WRITE | IN_MODIFY) < 0) {
      ::close(watch);
      watch = -1;
    }
  }
  char chunk[1 << 16];
  Clock::time_point last_data = Clock::now();
  bool closed = false;  // the followed file's writer closed it
  int echo_fd = source.echo_fd;
  auto read_some = [&](bool* ended) {
    const ssize_t n = ::read(source.fd, chunk, sizeof chunk);
    if (n > 0) {
      live.Add(chunk, static_cast<size_t>(n));
      if (echo_fd >= 0 && !WriteAll(echo_fd, chunk, static_cast<size_t>(n))) echo_fd = -1;  // gone: stop quietly
      return true;
    }
    if (n == 0) *ended = true;
    if (n < 0 && errno != EINTR && errno != EAGAIN) Fail(std::string("cannot read the log: ") + std::strerror(errno));
    return false;
  };
  for (;;) {
    bool got = false, ended = false;
    if (!source.follow) {
      // A pipe: what has come, as it comes.
      // While more has come already, it is read first (for at most a
      // second): a walk is for when the writer pauses.
      pollfd p{source.fd, POLLIN, 0};
      const Clock::time_point reading = Clock::now();
      while (!ended && ::poll(&p, 1, got ? 0 : 50) > 0 && read_some(&ended)) {
        got = true;
        if (Clock::now() - reading > std::chrono::seconds(1)) break;
      }
    } else {
      // A file: the writer's close seen first, so that what it wrote before
      // is read after; then everything up to the file's end.
      if (watch >= 0) {
        alignas(inotify_event) char events[4096];
        for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;)
          for (char* p = events; p < events + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            if (e->mask & IN_CLOSE_WRITE) closed = true;
            p += sizeof(inotify_event) + e->len;
          }
      }
      bool at_end = false;
      while (!at_end && read_some(&at_end)) got = true;
      ended = closed;
    }
    const Clock::time_point now = Clock::now();
    if (got) last_data = now;
    // Past the bound: the last walk now, of what was kept.
    if (live.past()) ended = true;
    if (source.follow &&
        now - last_data >= std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(source.timeout_s)))
      ended = true;
    live.MaybeWalk(now - last_data >= kQuiet, ended);
    if (ended || out.write_error() != 0 || Interrupted()) break;
    if (source.follow && !got) {
      pollfd p{watch, POLLIN, 0};
      ::poll(&p, watch >= 0 ? 1 : 0, 50);
    }
  }
  if (watch >= 0) ::close(watch);
  if (live.begun()) out.EndLog();
  if (int signal = Interrupted()) {
    // What was told stays told; the rest of the input is not walked.
    const std::string problem = InterruptedWalk(log_name);
    Complain(problem, kExitOk);
    if (live.begun()) out.Problem(log_name, tool_name, problem);
    return 128 + signal;
  }
  if (live.past() && !source.follow) {
    // A followed file is read by each walk, which says where it stopped.
    LogTask log_task;
    log_task.name = log_name;
    log_task.command_output = command_output;
    const std::string problem = PastBound(log_task, live.size());
    Complain(problem, kExitOk);
    out.Problem(log_name, tool_name, problem);
    return std::max(live.code(), kExitUsage);
  }
  return live.empty() ? kLiveEmpty : live.code();
}

}  // namespace cli
