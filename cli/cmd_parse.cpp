// `parse`: every log walked on its own, each in a worker process when there
// are several, the messages in the order of the logs.
#include "cli/commands.h"
#include "cli/detect.h"
#include "cli/input.h"
#include "cli/jobs.h"
#include "cli/tool_set.h"

namespace cli::commands {

int Parse(const ParseArgs& args, const Tools& tools) {
  const std::vector<const Tool*> chosen = ChooseTools(tools, args.tool);
  const int jobs = JobsToRun(args.jobs);
  PrepareWalks(args.walk);

  StandardInput standard_input;
  std::vector<LogTask> logs;
  for (const std::string& name : args.logs) {
    logs.push_back(LogToWalk(name, chosen.empty() ? nullptr : chosen[0], standard_input));
    if (chosen.size() > 1) logs.back().tools = chosen;
  }
  WalkOptions walk_options = args.walk;
  walk_options.contexts = args.output.format == OutputKind::kSarif || args.output.new_context_field;
  if (walk_options.threads == 0) walk_options.threads = ThreadsEach(jobs, logs.size());
  const LogWalker walk = Walker(walk_options);
  if (args.tool.detect) DetectToolSets(tools, jobs, walk, logs, !args.walk.strip_prefix_given);

  OutputChoice output = args.output;
  for (const LogTask& log : logs) output.name_tools = output.name_tools || log.tools.size() > 1;
  std::unique_ptr<Output> out = OpenOutput(output, args.walk.source.has_value());
  int code = WalkLogs(logs, jobs, walk, *out);
  return FinishOutput(*out, output, code);
}

}  // namespace cli::commands
