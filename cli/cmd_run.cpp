// `run`: the command first, its output passed on as it comes, then a walk of
// what it printed. The exit status is the command's own when it failed, else
// that of the walk.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "cli/commands.h"
#include "cli/detect.h"
#include "cli/errors.h"
#include "cli/input.h"
#include "cli/interrupt.h"
#include "cli/jobs.h"
#include "cli/live.h"
#include "cli/spawn.h"
#include "cli/text.h"
#include "cli/tool_set.h"
#include "host/doviriva.h"

namespace cli::commands {

namespace {

// The absolute directory the command runs in; a usage error when there is
// none.
std::string CommandDir(const std::string& cwd) {
  const std::string given = cwd.empty() ? "." : cwd;
  std::error_code ec;
  std::string dir = std::filesystem::absolute(given, ec).lexically_normal().string();
  if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (ec || !std::filesystem::is_directory(given, ec)) Fail("--cwd " + cwd + ": no such directory");
  return dir;
}

// The walk options of a command's output: relative names are relative to
// where it ran.
WalkOptions CommandWalk(const RunArgs& args, const std::string& dir, const OutputChoice& output) {
  WalkOptions walk = args.walk;
  if (!walk.exec_dir) walk.exec_dir = dir;
  walk.contexts = output.kind == OutputKind::kSarif;
  if (walk.threads == 0) walk.threads = DefaultJobs();
  return walk;
}

// The command runs on a thread of its own, its output through a pipe that
// is walked as it comes (and passed on to standard error as before).
int RunLive(const RunArgs& args, const Tool* tool, const std::string& dir, OutputChoice output) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) Fail(std::string("cannot make a pipe: ") + std::strerror(errno));
  output.stream = true;
  std::unique_ptr<Output> out = OpenOutput(output, args.walk.source.has_value());
  const WalkOptions walk = CommandWalk(args, dir, output);
  dv_set_current_dir(dir.c_str());
  CommandResult command;
  std::thread runner([&] {
    command = RunCommand(args.command, args.cwd.empty() ? "" : dir, fds[1], false, LogBound());
    ::close(fds[1]);
  });
  LiveSource source;
  source.fd = fds[0];
  source.echo_fd = STDERR_FILENO;
  LogTask log;
  log.name = Join(args.command, " ");
  log.tool = tool;
  log.command_output = true;
  const LogWalker walker = Walker(walk);
  int code = WalkLive(source, log, walker, *out);
  // Whatever the walk did, the command is waited for; its output read on to
  // its end so that it never blocks on a full pipe.
  char rest[1 << 16];
  while (::read(fds[0], rest, sizeof rest) > 0) {
  }
  runner.join();
  ::close(fds[0]);
  if (!command.started) return Complain(command.problem, command.status);
  if (!command.note.empty()) Complain("note: " + command.note, kExitOk);
  if (code == kLiveEmpty) {
    const std::string nothing;
    log.text = &nothing;
    code = WalkLogs({log}, 1, walker, *out);
  }
  code = FinishOutput(*out, output, code);
  // Stopped at the bound, its status is this program's doing.
  return command.status != 0 && !command.past_bound ? command.status : code;
}

}  // namespace

int Run(const RunArgs& args, const Tools& tools) {
  const std::vector<const Tool*> chosen = ChooseTools(tools, args.tool);
  PrepareWalks(args.walk);
  const std::string dir = CommandDir(args.cwd);
  // The output opens before the command runs: a baseline that cannot be
  // read fails first.
  OutputChoice output = args.output;
  output.name_tools = chosen.size() > 1;
  std::unique_ptr<Output> out = OpenOutput(output, args.walk.source.has_value());

  std::fflush(stdout);
  // One tool and a format that streams: each message as soon as it is whole.
  const bool live = chosen.size() == 1 && !args.tool.detect &&
                    (output.kind == OutputKind::kGnu || output.kind == OutputKind::kJson ||
                     output.kind == OutputKind::kGithub || output.kind == OutputKind::kRdjsonl);
  if (live) return RunLive(args, chosen[0], dir, output);
  CommandResult command = RunCommand(args.command, args.cwd.empty() ? "" : dir, STDERR_FILENO, true, LogBound());
  if (!command.started) return Complain(command.problem, command.status);
  if (!command.note.empty()) Complain("note: " + command.note, kExitOk);

  // Relative names in the output are relative to where the command ran.
  WalkOptions walk = args.walk;
  if (!walk.exec_dir) walk.exec_dir = dir;
  walk.contexts = output.kind == OutputKind::kSarif;
  if (walk.threads == 0) walk.threads = DefaultJobs();
  dv_set_current_dir(dir.c_str());
  LogTask log;
  log.name = Join(args.command, " ");
  log.tool = chosen.empty() ? nullptr : chosen[0];
  if (chosen.size() > 1) log.tools = chosen;
  log.command_output = true;
  // The output as a file, read as parse reads a log; in memory when it
  // could not be kept in one.
  if (command.output_path.empty())
    log.text = &command.output;
  else
    log.path = command.output_path;
  if (command.past_bound) log.past_bound = PastBound(log, command.kept);
  std::vector<LogTask> logs{log};
  const LogWalker walker = Walker(walk);
  if (args.tool.detect) {
    DetectToolSets(tools, DefaultJobs(), walker, logs, GivenPrefix(walk));
    // Several tools found: the output again, naming them (nothing was written yet).
    if (logs[0].tools.size() > 1) {
      output.name_tools = true;
      out = OpenOutput(output, args.walk.source.has_value());
    }
  }
  InterruptScope interrupts;
  int code = WalkLogs(logs, 1, walker, *out);
  // --fail-on can fail a build that succeeded, never pass one that failed.
  code = EndIfInterrupted(FinishOutput(*out, output, code));
  return command.status != 0 && !command.past_bound ? command.status : code;
}

}  // namespace cli::commands
