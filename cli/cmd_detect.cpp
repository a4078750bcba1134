// `detect`: the ranking of every log's sample, best first, with the evidence.
#include <nlohmann/json.hpp>

#include <cstdio>

#include "cli/commands.h"
#include "cli/detect.h"
#include "cli/errors.h"
#include "cli/hints.h"
#include "cli/input.h"
#include "cli/jobs.h"
#include "cli/tool_set.h"

namespace cli::commands {

namespace {

// Limits the text table only; the JSON ranking lists every candidate that scored.
constexpr size_t kShown = 10;

// The whole log is tested first, so a UTF-16 log that was sampled in full gets the first wording.
void PrintSample(const Detection& sample, int sample_lines) {
  if (sample.whole)
    std::printf("sample: the whole log, %d non-empty lines\n", sample_lines);
  else if (sample.utf16)
    std::printf("sample: %d non-empty lines (the log's first %zu KB)\n", sample_lines, kHeadBytes / 1024);
  else
    std::printf("sample: %d non-empty lines (the log's first %d and last %d lines at most)\n", sample_lines,
                kHeadLines, kTailLines);
}

// Relies on the ranking being sorted best first: the verdict goes on row 1, and the loop ends at
// the first score of 0 as nothing after it can be higher.
void PrintRanking(const std::vector<Evidence>& ranking, const std::string& verdict) {
  std::printf("%4s  %-20s %8s %8s %8s %9s %6s %7s\n", "rank", "tool", "score", "messages", "located", "plausible",
              "lines", "share");
  for (size_t i = 0; i < ranking.size() && i < kShown && ranking[i].score > 0; ++i) {
    const Evidence& e = ranking[i];
    // The first note that fits wins: a row with the same messages as the best is not also called
    // tied, and a tied one is not called stalled. The share is a fraction, so 0.25 prints as
    // 25.0%. The string built for the verdict lives until printf returns.
    std::printf("%4zu  %-20s %8.1f %8d %8d %9d %6d %6.1f%%%s\n", i + 1, e.tool.c_str(), e.score, e.messages,
                e.located, e.plausible, e.lines, 100 * e.share(),
                i == 0                                   ? ("  " + verdict).c_str()
                : e.same_as_best                         ? "  same messages as 1"
                : i > 0 && e.score == ranking[0].score ? "  tied with 1"
                : e.stalled                              ? "  stalled"
                                                         : "");
  }
}

// The set's line: "tools: Gcc (6 lines), CMake (+2 lines)".
std::string SetLine(const std::vector<Evidence>& ranking, const std::vector<SetMember>& set) {
  // A member's rank is an index into the ranking, counted from 0, unlike the printed rank. The
  // first count stands bare and later ones take a plus, since they are lines added to the set.
  std::string line = "tools:";
  for (size_t i = 0; i < set.size(); ++i)
    line += std::string(i ? ", " : " ") + ranking[set[i].rank].tool + " (" + (i ? "+" : "") +
            std::to_string(set[i].added) + (set[i].added == 1 ? " line)" : " lines)");
  return line;
}

// One line of JSON per log: the sample, the best tool (null when none was
// recognised), the set of tools --tool auto walks with, the verdict and
// every candidate with evidence, best first.
std::string JsonOf(const std::string& log, const Detection& detection) {
  using Json = nlohmann::ordered_json;
  // ordered_json writes keys in the order they are assigned, so moving a statement below changes
  // the output.
  const std::vector<Evidence>& ranking = detection.ranking;
  Json doc;
  doc["log"] = log;
  // ranking[0] is read only for a recognised log, as the ranking may be empty otherwise. Both
  // branches are made Json so that the conditional has one type.
  doc["tool"] = detection.recognised ? Json(ranking[0].tool) : Json(nullptr);
  // Made an array from the start: with an empty set a default value would be written as null, not
  // [].
  Json tools = Json::array();
  for (const SetMember& m : detection.set) tools.push_back(ranking[m.rank].tool);
  doc["tools"] = tools;
  doc["sample"] = {{"whole", detection.whole},
                   {"utf16", detection.utf16},
                   {"lines", ranking.empty() ? 0 : ranking[0].sample_lines}};
  if (detection.recognised) {
    const Verdict& verdict = detection.verdict;
    doc["verdict"] = {{"level", VerdictName(verdict.level)}, {"apart", verdict.apart}, {"telling", verdict.telling}};
  } else {
    doc["verdict"] = nullptr;
  }
  Json candidates = Json::array();
  // Stops at the same score of 0 as the text table, but without its limit on rows.
  for (size_t i = 0; i < ranking.size() && ranking[i].score > 0; ++i) {
    const Evidence& e = ranking[i];
    // Ranks count from 1 as in the table. The best entry never counts as tied with itself.
    candidates.push_back({{"rank", i + 1},
                          {"tool", e.tool},
                          {"score", e.score},
                          {"messages", e.messages},
                          {"located", e.located},
                          {"plausible", e.plausible},
                          {"lines", e.lines},
                          {"share", e.share()},
                          {"same_as_best", e.same_as_best},
                          {"tied_with_best", i > 0 && e.score == ranking[0].score},
                          {"stalled", e.stalled},
                          {"failed", e.failed},
                          {"own", e.own},
                          {"located_lines", e.located_lines},
                          {"in_set", e.in_set},
                          {"set_lines", e.set_lines}});
  }
  doc["ranking"] = candidates;
  // An indent of -1 keeps the document on one line. Bytes that are not valid UTF-8, which a log's
  // name may hold, are replaced instead of making dump throw.
  return doc.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace

int Detect(const DetectArgs& args, const Tools& tools) {
  const int jobs = JobsToRun(args.jobs);
  PrepareWalks(args.walk);
  const LogWalker walk = Walker(args.walk);
  // Declared outside the loop so that all the logs share one holder of standard input.
  StandardInput standard_input;
  int code = kExitOk;
  for (size_t n = 0; n < args.logs.size(); ++n) {
    const LogTask log = LogToWalk(args.logs[n], nullptr, standard_input);
    Detection detection;
    std::string problem;
    // A log that fails does not end the run: with JSON it still gets a line of its own holding the
    // problem, and the loop goes on to the next log.
    if (!DetectLog(log, tools, jobs, walk, GivenPrefix(args.walk), &detection, &problem)) {
      if (args.json) {
        const nlohmann::json doc{{"log", log.name}, {"problem", problem}};
        std::printf("%s\n", doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
      }
      // Flushed first so that the results already printed come out ahead of the complaint.
      std::fflush(stdout);
      // The maximum keeps an earlier, higher code from being lowered by a later log.
      code = std::max(code, Complain(problem, kExitUsage));
      continue;
    }
    const std::vector<Evidence>& ranking = detection.ranking;
    // The note's return value is dropped, so it leaves the exit code alone.
    if (!detection.ci.empty()) {
      std::fflush(stdout);
      Complain(CutNote(detection.ci, detection.ci_lines, detection.lines, log.name), kExitOk);
    }
    if (args.json) {
      std::fputs(JsonOf(log.name, detection).c_str(), stdout);
      continue;
    }
    // Only the text output renames "-"; the JSON keeps the name as given.
    const std::string shown = log.name == "-" ? "standard input" : log.name;
    if (n > 0) std::printf("\n");
    if (!detection.recognised) {
      // Messages found, but none weighs: their file names look like none.
      int found = 0;
      // Counts parsers, not messages: entries with 4, 0 and 1 messages give 2.
      for (const Evidence& e : ranking) found += e.messages > 0;
      if (found == 0)
        std::printf("%s: no tool recognised (no parser found a message in the sample)\n", shown.c_str());
      else
        std::printf("%s: no tool recognised (%d parser%s found messages in the sample, in no file that looks like one)\n",
                    shown.c_str(), found, found == 1 ? "" : "s");
      if (std::string hint = StripPrefixHint(detection.sample.data(), detection.sample.size()); !hint.empty()) {
        std::fflush(stdout);
        Complain(shown + ": " + hint, kExitOk);
      }
    }
    else
      std::printf("%s: %s\n", shown.c_str(), ranking[0].tool.c_str());
    // A set of one would only repeat the tool named on the line above.
    if (detection.set.size() > 1) std::printf("%s\n", SetLine(ranking, detection.set).c_str());
    PrintSample(detection, ranking.empty() ? 0 : ranking[0].sample_lines);
    if (detection.recognised) {
      const Verdict& verdict = detection.verdict;
      std::string line = std::string("verdict: ") + VerdictName(verdict.level);
      // The lead-in goes before the first name and a comma before the rest: for tool X and the
      // names A and B this adds "; could not tell X apart from A, B".
      for (size_t i = 0; i < verdict.apart.size(); ++i)
        line += (i == 0 ? "; could not tell " + ranking[0].tool + " apart from " : ", ") + verdict.apart[i];
      for (size_t i = 0; i < verdict.telling.size(); ++i)
        line += (i == 0 ? "; a line with " : ", or ") + verdict.telling[i];
      // Said only when no rival was named, since the names already explain the doubt.
      if (verdict.level == Verdict::kUnsure && verdict.apart.empty())
        line += "; nothing in the log is " + ranking[0].tool + "'s own, only the shape of its lines";
      PrintRanking(ranking, line);
    }
  }
  return FinishStandardOutput(code);
}

}  // namespace cli::commands
