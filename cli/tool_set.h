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

// A further tool of the set needs this many located lines that the tools
// before it do not explain; a tool with evidence of its own (its code shape
// or its name in the sample) needs kOwnSetLines. Measured over the one-tool
// fixture logs: no further candidate adds more than one such line, and
// none of those has evidence of its own.
constexpr int kSetLines = 3;
constexpr int kOwnSetLines = 1;
// A set holds at most this many tools.
constexpr size_t kMostSetTools = 4;

// One tool of a set: its place in the ranking, and how many sample lines it
// explains that the tools before it do not (for the first, every line its
// reports stand on).
struct SetMember {
  size_t rank = 0;
  int added = 0;
};

// The smallest set of candidates that together explain the sample's message
// lines, found greedily: the best-ranked candidate first, then, while one
// qualifies, the candidate (not stalled, not failed) with the most located
// lines (a plausible file name and a line) that the set does not explain
// yet, better rank first among equals, when it has kSetLines of them, or
// kOwnSetLines with evidence of its own. Empty when no tool is recognised.
std::vector<SetMember> PickToolSet(const std::vector<Evidence>& ranking);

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

// --tool auto: each log walks with the set PickToolSet finds on its sample
// (log.tool the first of it, log.tools all of it when more than one); a note
// on standard error names a set of several once, or the tools the first
// could not be told apart from. A log in whose sample no parser finds a
// message is not walked (it reports nothing), one whose sample cannot be
// read gets that problem. `cut_ci_prefix` as for RankSample.
void DetectToolSets(const Tools& tools, int jobs, const LogWalker& walk, std::vector<LogTask>& logs,
                    bool cut_ci_prefix = false);

}  // namespace cli
