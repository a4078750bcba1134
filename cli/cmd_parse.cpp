// `parse`: every log walked on its own, each in a worker process when there
// are several, the messages in the order of the logs.
#include "cli/commands.h"
#include "cli/detect.h"
#include "cli/input.h"
#include "cli/jobs.h"

namespace cli::commands {

int Parse(const ParseArgs& args, const Tools& tools) {
  const Tool* tool = ChooseTool(tools, args.tool);
  const int jobs = JobsToRun(args.jobs);
  PrepareWalks(args.walk);

  StandardInput standard_input;
  std::vector<LogTask> logs;
  for (const std::string& name : args.logs) logs.push_back(LogToWalk(name, tool, standard_input));
  const LogWalker walk = Walker(args.walk);
  if (args.tool.detect) DetectTools(tools, jobs, walk, logs, !args.walk.strip_prefix_given);

  std::unique_ptr<Output> out = OpenOutput(args.output, args.walk.source.has_value());
  int code = WalkLogs(logs, jobs, walk, *out);
  return FinishOutput(*out, args.output, code);
}

}  // namespace cli::commands
