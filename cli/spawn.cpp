#include "cli/spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "cli/fd_io.h"

namespace cli {

namespace {

// The command's process while it runs, for the signal handler.
volatile sig_atomic_t command_pid = 0;

// SIGTERM and SIGHUP sent to this process alone (a CI runner cancelling
// the job, a closed terminal) are passed on to the command, which would be
// left running otherwise; its output is still walked as it ends.
// Once the command has ended, the signal is this process's own again.
void PassOn(int sig) {
  if (command_pid > 0) {
    ::kill(static_cast<pid_t>(command_pid), sig);
    return;
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// Signal dispositions of this process while the command runs. An interrupt
// from the terminal reaches the command by itself (it is in the terminal's
// process group): here it is ignored.
class IgnoreSignals {
 public:
  IgnoreSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &int_);
    sigaction(SIGQUIT, &ignore, &quit_);
    sigaction(SIGPIPE, &ignore, &pipe_);
    struct sigaction pass {};
    pass.sa_handler = PassOn;
    sigemptyset(&pass.sa_mask);
    pass.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &pass, &term_);
    sigaction(SIGHUP, &pass, &hup_);
  }
  ~IgnoreSignals() {
    sigaction(SIGINT, &int_, nullptr);
    sigaction(SIGQUIT, &quit_, nullptr);
    sigaction(SIGPIPE, &pipe_, nullptr);
    sigaction(SIGTERM, &term_, nullptr);
    sigaction(SIGHUP, &hup_, nullptr);
    command_pid = 0;
  }
  // In the child, before exec: the command gets the defaults.
  static void DefaultsInChild() {
    signal(SIGINT, SIG_DFL);
    signal(SIGQUIT, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
  }

 private:
  struct sigaction int_ {}, quit_ {}, pipe_ {}, term_ {}, hup_ {};
};

// After the command has ended, its output is read on while it comes; a
// process it left behind holding the output (`make; daemon &`) would keep
// it open for ever: reading stops once nothing came for kQuiet, or kLast
// after the end whatever comes.
constexpr auto kQuiet = std::chrono::milliseconds(500);
constexpr auto kLast = std::chrono::seconds(5);

std::string Describe(const std::vector<std::string>& argv) { return argv.empty() ? "" : argv[0]; }

// The file execvp ran for `program`: the name itself when it holds a '/',
// else the first on PATH that exists; "" when none does.
std::string Resolve(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  for (size_t at = 0; at <= dirs.size();) {
    size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(at, end - at);
    std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
    if (::access(candidate.c_str(), F_OK) == 0) return candidate;
    at = end + 1;
  }
  return "";
}

// Why exec failed, in the words of what the user sees: a directory is no
// program, and a script whose interpreter is missing fails as if the
// script were.
std::string WhyNotRun(const std::string& program, int error) {
  const std::string file = Resolve(program);
  struct stat st {};
  if (!file.empty() && ::stat(file.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return "is a directory";
    if (error == ENOENT) {
      char head[256] = {0};
      const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
      const ssize_t n = fd >= 0 ? ::read(fd, head, sizeof head - 1) : -1;
      if (fd >= 0) ::close(fd);
      if (n > 2 && head[0] == '#' && head[1] == '!') {
        std::string line(head + 2, static_cast<size_t>(n - 2));
        line = line.substr(0, line.find('\n'));
        const size_t first = line.find_first_not_of(" \t");
        const std::string interpreter =
            first == std::string::npos ? "" : line.substr(first, line.find_first_of(" \t", first) - first);
        return "its interpreter " + interpreter + " (its #! line) was not found";
      }
    }
  }
  return std::strerror(error);
}

// Where the command's output is kept: a temporary file, so that the walk
// reads it as `parse` reads a log (one copy in memory), or memory when no
// file can be made or the disk fills up.
class Capture {
 public:
  Capture() {
    const char* tmp = std::getenv("TMPDIR");
    std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/doviriva-run-XXXXXX";
    // mkostemp fills in the X's in place, hence the writable buffer. Once unlinked, the file lives
    // on through its descriptor.
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return;
    ::unlink(name.c_str());
    file_ = OwnedFd(fd);
    // The walk opens the file again by this name.
    path_ = "/proc/self/fd/" + std::to_string(fd);
    // Without a usable /proc the name could not be opened by a reader, so memory takes over from
    // the start.
    if (::access(path_.c_str(), R_OK) != 0) ToMemory();
  }

  void Append(const char* data, size_t size) {
    if (file_.get() >= 0 && !WriteAll(file_.get(), data, size)) ToMemory();
    if (file_.get() < 0) memory_.append(data, size);
  }

  // The first `size` bytes kept, the rest let go.
  void Truncate(size_t size) {
    if (file_.get() >= 0) {
      if (::ftruncate(file_.get(), static_cast<off_t>(size)) != 0) ToMemory();
    }
    if (file_.get() < 0 && memory_.size() > size) memory_.resize(size);
  }

  void Into(CommandResult& result) {
    result.output = std::move(memory_);
    if (file_.get() < 0) return;
    result.output_path = path_;
    // The move keeps the descriptor's number, so the /proc name in output_path still leads to the
    // file.
    result.capture = std::move(file_);
  }

 private:
  // What the file holds so far, read back; from here on memory only.
  void ToMemory() {
    if (file_.get() < 0) return;
    off_t size = ::lseek(file_.get(), 0, SEEK_END);
    memory_.resize(size > 0 ? static_cast<size_t>(size) : 0);
    size_t got = 0;
    while (got < memory_.size()) {
      // The explicit offset lets a short read go on at `got`; after an error or an early end the
      // buffer is cut to what was read.
      ssize_t n = ::pread(file_.get(), memory_.data() + got, memory_.size() - got, static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    memory_.resize(got);
    file_ = OwnedFd();
  }

  OwnedFd file_;
  std::string path_;
  std::string memory_;
};

}  // namespace

OwnedFd& OwnedFd::operator=(OwnedFd&& other) noexcept {
  // Without this test a self-assignment would close the descriptor and then forget it.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

OwnedFd::~OwnedFd() {
  if (fd_ >= 0) ::close(fd_);
}

CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& dir, int pass_fd, bool keep,
                         size_t bound) {
  CommandResult result;
  if (argv.empty()) {
    result.status = 127;
    result.problem = "no command to run";
    return result;
  }
  int out[2], report[2];
  if (::pipe(out) != 0) {
    result.status = 126;
    result.problem = std::string("cannot create a pipe: ") + std::strerror(errno);
    return result;
  }
  // The child writes the errno of a failed chdir or exec here; a successful
  // exec closes it empty.
  if (::pipe2(report, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    result.status = 126;
    result.problem = std::string("cannot create a pipe: ") + std::strerror(errno);
    return result;
  }

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  IgnoreSignals ignoring;
  pid_t pid = ::fork();
  if (pid == 0) {
    IgnoreSignals::DefaultsInChild();
    ::close(out[0]);
    ::close(report[0]);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(out[1], STDERR_FILENO);
    if (out[1] != STDOUT_FILENO && out[1] != STDERR_FILENO) ::close(out[1]);
    int step = 0;  // 0 chdir, 1 exec
    if (dir.empty() || ::chdir(dir.c_str()) == 0) {
      step = 1;
      ::execvp(args[0], args.data());
    }
    int failure[2] = {step, errno};
    WriteAll(report[1], reinterpret_cast<const char*>(failure), sizeof failure);
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(report[1]);
  if (pid < 0) {
    ::close(out[0]);
    ::close(report[0]);
    result.status = 126;
    result.problem = std::string("cannot start ") + Describe(argv) + ": " + std::strerror(errno);
    return result;
  }

  command_pid = pid;
  bool passing = pass_fd >= 0;
  std::optional<Capture> capture;
  if (keep) capture.emplace();
  char chunk[65536];
  int status = 0;
  bool ended = false;
  using Clock = std::chrono::steady_clock;
  Clock::time_point ended_at{}, last_data{}, stopped_at{};
  size_t read_total = 0;  // bytes taken, bound + 1 at most
  size_t whole = 0;       // bytes kept up to the last line feed
  bool past = false, killed = false;
  for (;;) {
    if (!ended && ::waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      ended_at = last_data = Clock::now();
    }
    // Stopped at the bound and still running: killed.
    if (past && !ended && !killed && Clock::now() - stopped_at >= kLast) {
      ::kill(pid, SIGKILL);
      killed = true;
    }
    if (ended) {
      const Clock::time_point now = Clock::now();
      if (now - last_data >= kQuiet || now - ended_at >= kLast) {
        result.note = "a process the command started still holds its output open: walked what it printed up to " +
                      std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now - ended_at).count()) +
                      " ms after it ended";
        break;
      }
    }
    pollfd ready{out[0], POLLIN, 0};
    const int polled = ::poll(&ready, 1, ended ? 50 : 200);
    if (polled < 0 && errno != EINTR) break;
    if (polled <= 0) continue;
    ssize_t n = ::read(out[0], chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    last_data = Clock::now();
    // Past the bound the command is stopped, and what it prints on is read
    // and let go.
    size_t take = past ? 0 : std::min(static_cast<size_t>(n), bound + 1 - read_total);
    if (!past && read_total + take > bound) {
      past = true;
      stopped_at = Clock::now();
      ::kill(pid, SIGTERM);
    }
    const size_t keep_now = std::min(take, bound - std::min(bound, read_total));
    if (capture && keep_now) {
      capture->Append(chunk, keep_now);
      if (const void* lf = memrchr(chunk, '\n', keep_now))
        whole = read_total + static_cast<size_t>(static_cast<const char*>(lf) - chunk) + 1;
    }
    read_total += take;
    if (passing && take) passing = WriteAll(pass_fd, chunk, take);
    // The line that says so comes on a line of its own.
    if (passing && past && take && chunk[take - 1] != '\n') passing = WriteAll(pass_fd, "\n", 1);
  }
  ::close(out[0]);
  if (capture) {
    if (past) capture->Truncate(whole);
    capture->Into(result);
  }
  result.past_bound = past;
  result.kept = whole;

  int failure[2] = {0, 0};
  ssize_t got;
  while ((got = ::read(report[0], failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);

  while (!ended && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (got == static_cast<ssize_t>(sizeof failure)) {
    int error = failure[1];
    if (failure[0] == 0) {
      result.status = 126;
      result.problem = "cannot run " + Describe(argv) + " in " + dir + ": " + std::strerror(error);
    } else {
      result.status = error == ENOENT ? 127 : 126;
      result.problem = "cannot run " + Describe(argv) + ": " + WhyNotRun(argv[0], error);
    }
    return result;
  }
  result.started = true;
  if (WIFEXITED(status))
    result.status = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    result.status = 128 + WTERMSIG(status);
  return result;
}

}  // namespace cli
