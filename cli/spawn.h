// Runs a build command for `doviriva run`: no shell, the command's standard
// output and error through one pipe (so their order is kept), passed on as
// they come and captured for the walk.
#pragma once
#include <string>
#include <vector>

namespace cli {

struct CommandResult {
  bool started = false;  // the program could be executed
  int status = 0;        // its exit code, 128 + n when signal n ended it;
                         // 127 (not found) or 126 (not runnable) when not started
  std::string output;    // everything it wrote, standard output and error as one stream
  std::string problem;   // one line when it could not be started
};

// Runs argv[0] (looked up on PATH when it has no '/') with its arguments in
// directory `dir`, standard input inherited. Its output is written to
// pass_fd as it arrives (pass_fd < 0: not passed on); writing stops quietly
// when pass_fd is closed, capturing goes on. While the command runs this
// process ignores SIGINT and SIGQUIT, so that an interrupt from the terminal
// ends the command and its status is still reported.
CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& dir, int pass_fd);

}  // namespace cli
