// `parse`: every log walked on its own, each in a worker process when there
// are several, the messages in the order of the logs.
#include "cli/commands.h"
#include "cli/detect.h"
#include "cli/input.h"
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "cli/errors.h"
#include "cli/interrupt.h"
#include "cli/jobs.h"
#include "cli/live.h"
#include "cli/tool_set.h"

namespace cli::commands {

namespace {

// The formats whose lines stream (the others are documents, written at the end).
bool Streams(OutputKind format) {
  return format == OutputKind::kGnu || format == OutputKind::kJson || format == OutputKind::kGithub ||
         format == OutputKind::kRdjsonl;
}

// The one log walked while it is written: standard input on a pipe (in a
// format that streams), or --follow LOG.
int ParseLive(const ParseArgs& args, const Tool* tool) {
  LiveSource source;
  if (args.follow) {
    source.fd = ::open(args.logs[0].c_str(), O_RDONLY | O_CLOEXEC);
    if (source.fd < 0) Fail(args.logs[0] + ": " + std::strerror(errno));
    source.follow = true;
    source.path = args.logs[0];
    source.timeout_s = args.follow_timeout;
  } else {
    source.fd = STDIN_FILENO;
  }
  LogTask log;
  log.name = args.logs[0];
  log.tool = tool;
  WalkOptions walk_options = args.walk;
  walk_options.contexts = args.output.kind == OutputKind::kSarif || args.output.new_context_field;
  if (walk_options.threads == 0) walk_options.threads = ThreadsEach(1, 1);
  const LogWalker walk = Walker(walk_options);
  OutputChoice output = args.output;
  output.stream = true;
  std::unique_ptr<Output> out = OpenOutput(output, args.walk.source.has_value());
  InterruptScope interrupts;
  int code = WalkLive(source, log, walk, *out);
  if (source.follow) ::close(source.fd);
  if (code == kLiveEmpty) {
    const std::string nothing;
    log.text = &nothing;
    code = WalkLogs({log}, 1, walk, *out);
  }
  return EndIfInterrupted(FinishOutput(*out, output, code));
}

}  // namespace

int Parse(const ParseArgs& args, const Tools& tools) {
  const std::vector<const Tool*> chosen = ChooseTools(tools, args.tool);
  const int jobs = JobsToRun(args.jobs);
  PrepareWalks(args.walk);
  if (args.follow && (chosen.size() != 1 || args.tool.detect))
    Fail("--follow: walks with one tool (--tool NAME), not a list or auto");
  const bool live_input = args.logs.size() == 1 && args.logs[0] == "-" && IsPipe(STDIN_FILENO) &&
                          Streams(args.output.kind) && chosen.size() == 1 && !args.tool.detect;
  if (args.follow || live_input) return ParseLive(args, chosen[0]);

  StandardInput standard_input;
  std::vector<LogTask> logs;
  for (const std::string& name : args.logs) {
    logs.push_back(LogToWalk(name, chosen.empty() ? nullptr : chosen[0], standard_input));
    if (chosen.size() > 1) logs.back().tools = chosen;
  }
  WalkOptions walk_options = args.walk;
  walk_options.contexts = args.output.kind == OutputKind::kSarif || args.output.new_context_field;
  if (walk_options.threads == 0) walk_options.threads = ThreadsEach(jobs, logs.size());
  const LogWalker walk = Walker(walk_options);
  if (args.tool.detect) DetectToolSets(tools, jobs, walk, logs, GivenPrefix(args.walk));

  OutputChoice output = args.output;
  for (const LogTask& log : logs) output.name_tools = output.name_tools || log.tools.size() > 1;
  std::unique_ptr<Output> out = OpenOutput(output, args.walk.source.has_value());
  // An interrupt ends the walk after a whole message and the output closes
  // as a document that says so.
  InterruptScope interrupts;
  int code = WalkLogs(logs, jobs, walk, *out);
  return EndIfInterrupted(FinishOutput(*out, output, code));
}

}  // namespace cli::commands
