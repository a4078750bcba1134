// Logs that several tools wrote (a CI job's cmake, compiler, linker and test
// runner): the set of tools a log is walked with, and one walk with each of
// them, their messages merged in log order.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "cli/detect.h"
#include "cli/tools.h"
#include "cli/walk.h"

namespace cli {

// The tools --tool A,B,... names, in its order; one tool for a single name,
// none for auto. Each name is looked up as ChooseTool does (an unknown one
// is named); two names of the same tool are a usage error.
std::vector<const Tool*> ChooseTools(const Tools& tools, const ToolChoice& choice);

// "CMake, Gcc".
std::string ToolNames(const std::vector<const Tool*>& tools);

// Walks `log` with each of log.tools through `walk`, each in a worker of its
// own (every parser from fresh state), and hands on their messages merged:
// by the log line a message stands on (its output line), the listed order
// among messages on the same line. A line that several tools report is
// reported by the first of them listed, its messages there by the others
// dropped. The outcome is the worst of the walks'; what the walks wrote to
// standard error is passed on, each line once.
LogOutcome WalkWithTools(const LogTask& log, const LogWalker& walk, LogEvents& events);

// --tool auto: each log walks with the set detection picks on its sample
// (log.tool the first of it, log.tools all of it when more than one); a note
// on standard error names a set of several once, or the tools the first
// could not be told apart from. A log in whose sample no parser finds a
// message is not walked (it reports nothing), one whose sample cannot be
// read gets that problem. `strip_prefix` as for DetectLog.
void DetectToolSets(const Tools& tools, int jobs, const LogWalker& walk, std::vector<LogTask>& logs,
                    const std::optional<std::string>& strip_prefix = std::nullopt);

}  // namespace cli
