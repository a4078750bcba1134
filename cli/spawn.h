// Runs a build command for `doviriva run`: no shell, the command's standard
// output and error through one pipe (so their order is kept), passed on as
// they come and captured for the walk.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cli {

// A file descriptor closed with its owner.
class OwnedFd {
 public:
  OwnedFd() = default;
  explicit OwnedFd(int fd) : fd_(fd) {}
  OwnedFd(OwnedFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  OwnedFd& operator=(OwnedFd&& other) noexcept;
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd();
  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

struct CommandResult {
  bool started = false;  // the program could be executed
  int status = 0;        // its exit code, 128 + n when signal n ended it;
                         // 127 (not found) or 126 (not runnable) when not started
  // Everything it wrote, standard output and error as one stream: in an
  // unlinked temporary file, read by the name output_path while this result
  // lives; in `output` when no such file could be made or written.
  std::string output_path;
  std::string output;
  std::string problem;   // one line when it could not be started
  std::string note;      // one line when its output was not read to its end
  OwnedFd capture;       // the temporary file
  // It printed more than the bound: it was stopped (SIGTERM, SIGKILL 5 s
  // later), and the output kept is its whole lines within the bound.
  bool past_bound = false;
  size_t kept = 0;  // past_bound: the bytes kept
};

// Runs argv[0] (looked up on PATH when it has no '/') with its arguments in
// directory `dir`, standard input inherited. Its output is written to
// pass_fd as it arrives (pass_fd < 0: not passed on); writing stops quietly
// when pass_fd is closed, capturing goes on. While the command runs this
// process ignores SIGINT and SIGQUIT, so that an interrupt from the terminal
// ends the command and its status is still reported.
//
// `keep`: the output is captured (else only passed on). Once the command
// has printed more than `bound` bytes it is stopped; at most bound + 1
// bytes are passed on (so that the reader sees it went past) and the
// capture holds the whole lines within the bound.
CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& dir, int pass_fd, bool keep = true,
                         size_t bound = SIZE_MAX - 1);

}  // namespace cli
