#include "cli/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/fd_io.h"

namespace cli {

namespace {

// Signal dispositions of this process while the command runs.
class IgnoreSignals {
 public:
  IgnoreSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &int_);
    sigaction(SIGQUIT, &ignore, &quit_);
    sigaction(SIGPIPE, &ignore, &pipe_);
  }
  ~IgnoreSignals() {
    sigaction(SIGINT, &int_, nullptr);
    sigaction(SIGQUIT, &quit_, nullptr);
    sigaction(SIGPIPE, &pipe_, nullptr);
  }
  // In the child, before exec: the command gets the defaults.
  static void DefaultsInChild() {
    signal(SIGINT, SIG_DFL);
    signal(SIGQUIT, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
  }

 private:
  struct sigaction int_ {}, quit_ {}, pipe_ {};
};

std::string Describe(const std::vector<std::string>& argv) { return argv.empty() ? "" : argv[0]; }

}  // namespace

CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& dir, int pass_fd) {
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

  bool passing = pass_fd >= 0;
  char chunk[65536];
  for (;;) {
    ssize_t n = ::read(out[0], chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.output.append(chunk, static_cast<size_t>(n));
    if (passing) passing = WriteAll(pass_fd, chunk, static_cast<size_t>(n));
  }
  ::close(out[0]);

  int failure[2] = {0, 0};
  ssize_t got;
  while ((got = ::read(report[0], failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (got == static_cast<ssize_t>(sizeof failure)) {
    int error = failure[1];
    if (failure[0] == 0) {
      result.status = 126;
      result.problem = "cannot run " + Describe(argv) + " in " + dir + ": " + std::strerror(error);
    } else {
      result.status = error == ENOENT ? 127 : 126;
      result.problem = "cannot run " + Describe(argv) + ": " + std::strerror(error);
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
