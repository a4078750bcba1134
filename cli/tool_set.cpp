/*
 * Turns the user's tool choice, or what detection found, into the tools a log is walked with, runs
 * one task per tool and merges what the tasks send back. `WalkWithTools` collects each task's
 * frames in a slot of its own; after `RunTasks` it prints the diagnostics, picks an owner for each
 * reported line, replays the messages and folds the outcomes into one. Tools are held as pointers
 * into the caller's `Tools`, which must outlive the logs and must not be resized meanwhile.
 */
#include "cli/tool_set.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "cli/errors.h"
#include "cli/jobs.h"
#include "cli/text.h"

namespace cli {

std::vector<const Tool*> ChooseTools(const Tools& tools, const ToolChoice& choice) {
  if (choice.detect) return {};
  if (choice.list.empty()) return {&ChooseTool(tools, choice.name)};
  std::vector<const Tool*> chosen;
  for (size_t i = 0; i < choice.list.size(); ++i) {
    const Tool* tool = &ChooseTool(tools, choice.list[i]);
    // Compares addresses, not spellings, so a name and an alias of one tool count as the same.
    // Each accepted name adds one entry, so `chosen[j]` came from `choice.list[j]` and the message
    // can quote both spellings.
    for (size_t j = 0; j < chosen.size(); ++j)
      if (chosen[j] == tool)
        Fail("--tool " + choice.name + ": '" + choice.list[j] + "' and '" + choice.list[i] + "' both name " +
             tool->base + "; list each tool once");
    chosen.push_back(tool);
  }
  return chosen;
}

std::string ToolNames(const std::vector<const Tool*>& tools) {
  std::vector<std::string> names;
  for (const Tool* t : tools) names.push_back(t->base);
  return Join(names, ", ");
}

namespace {

// What one tool's walk sent back.
struct ToolWalk {
  std::vector<Report> reports;
  bool begun = false;
  // Kept apart from `outcome`, whose default code 0 would read as a completed walk.
  bool has_outcome = false;
  LogOutcome outcome;
  TaskEnd end;
};

}  // namespace

LogOutcome WalkWithTools(const LogTask& log, const LogWalker& walk, LogEvents& events) {
  const size_t count = log.tools.size();
  std::vector<ToolWalk> walks(count);
  PoolOptions options;
  options.jobs = static_cast<int>(std::min<size_t>(count, static_cast<size_t>(DefaultJobs())));
  RunTasks(
      count, options,
      [&](size_t i, FrameWriter& writer) {
        LogTask one = log;
        one.tool = log.tools[i];
        // `Walker` sends a task with more than one tool back to `WalkWithTools`; the emptied list
        // makes this copy a walk with one tool.
        one.tools.clear();
        SendWalk(one, walk, writer);
      },
      [&](size_t i, const Frame& frame) {
        Report report;
        switch (ReadWalkFrame(frame, &report, &walks[i].outcome)) {
          case WalkFrame::kBegin: walks[i].begun = true; break;
          case WalkFrame::kMessage: walks[i].reports.push_back(std::move(report)); break;
          case WalkFrame::kOutcome: walks[i].has_outcome = true; break;
          case WalkFrame::kUnknown: break;
        }
      },
      [&](size_t i, const TaskEnd& end) { walks[i].end = end; });

  // What the walks told the user (a prefix cut, a hint), each line once.
  std::unordered_set<std::string> told;
  for (const ToolWalk& w : walks) {
    const std::string& text = w.end.diagnostics;
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      // The line keeps its line feed; a last line without one runs to the end of the text.
      end = end == std::string::npos ? text.size() : end + 1;
      std::string line = text.substr(at, end - at);
      if (told.insert(line).second) std::fwrite(line.data(), 1, line.size(), stderr);
      at = end;
    }
  }
  std::fflush(stderr);

  // Each line's owner: the first tool listed that reports a message there.
  std::unordered_map<int32_t, size_t> owner;
  for (size_t i = 0; i < count; ++i)
    for (const Report& r : walks[i].reports) owner.emplace(r.output_line, i);  // kept: the earliest

  bool begun = false;
  for (const ToolWalk& w : walks) begun = begun || w.begun;
  // With no walk begun, `events` hears nothing and only the outcome tells what happened.
  if (begun) {
    events.Begin();
    // Each walk's messages come in its own order; the merge takes the one
    // on the earliest line next, the first listed among equals.
    std::vector<size_t> next(count, 0);
    while (!events.Stopped()) {
      size_t pick = count;
      for (size_t i = 0; i < count; ++i) {
        if (next[i] >= walks[i].reports.size()) continue;
        if (pick == count || walks[i].reports[next[i]].output_line < walks[pick].reports[next[pick]].output_line)
          pick = i;
      }
      if (pick == count) break;
      // The cursor moves on even when the message is dropped below, or the loop would pick it
      // again forever.
      const Report& r = walks[pick].reports[next[pick]++];
      if (owner[r.output_line] == pick) events.Message(r);
    }
  }

  LogOutcome worst;
  for (size_t i = 0; i < count; ++i) {
    const LogOutcome outcome = WorkerOutcome(walks[i].has_outcome, walks[i].outcome, walks[i].end,
                                             "the " + log.tools[i]->base + " walk of " + log.name);
    if (outcome.code > worst.code) worst.code = outcome.code;
    if (worst.problem.empty()) worst.problem = outcome.problem;
  }
  return worst;
}

void DetectToolSets(const Tools& tools, int jobs, const LogWalker& walk, std::vector<LogTask>& logs,
                    const std::optional<std::string>& strip_prefix) {
  for (LogTask& log : logs) {
    Detection detection;
    // A log that fails here keeps its problem and code, and the loop goes on with the next log.
    if (!DetectLog(log, tools, jobs, walk, strip_prefix, &detection, &log.problem)) {
      log.problem_code = kExitUsage;
      continue;
    }
    const std::vector<Evidence>& ranking = detection.ranking;
    log.tools.clear();
    for (const SetMember& m : detection.set)
      if (const Tool* tool = FindTool(tools, ranking[m.rank].tool)) log.tools.push_back(tool);
    // Points into `tools`, not into `log.tools`, so it stays good when the list is cleared below.
    log.tool = log.tools.empty() ? nullptr : log.tools[0];
    const std::string shown = log.name == "-" ? "standard input" : log.name;
    if (log.tools.size() > 1) {
      std::fprintf(stderr, "doviriva: %s: walked with %s, each explaining message lines the others do not\n",
                   shown.c_str(), ToolNames(log.tools).c_str());
      continue;
    }
    // One tool or none: `log.tool` alone carries the choice, as the list is filled only for
    // several.
    log.tools.clear();
    const Verdict& verdict = detection.verdict;
    // Gcc, first among equals by design, walks without a note.
    // Unsure with no tool to name (the shape of the lines alone): detect says so.
    if (log.tool && verdict.level == Verdict::kUnsure && !verdict.apart.empty() && ranking[0].tool != "Gcc") {
      std::fprintf(stderr, "doviriva: %s: walked with %s, which could not be told apart from %s\n", shown.c_str(),
                   ranking[0].tool.c_str(), Join(verdict.apart, ", ").c_str());
    }
  }
}

}  // namespace cli
