/*
 * Opens a log as a library detection and takes a sample and a prefix from it. The sample is then
 * walked with each candidate parser in worker processes, which send their messages back as frames.
 * The collected messages go into the same detection, one candidate at a time, and only after the
 * last of them is it ranked. Ranking, verdict and tool set are finally copied into a plain
 * Detection, so the caller keeps nothing that depends on the library's handle.
 */
#include "cli/detect.h"

#include <algorithm>

#include "cli/jobs.h"
#include "host/doviriva.h"

namespace cli {

const char* VerdictName(Verdict::Level level) {
  return level == Verdict::kCertain ? "certain" : level == Verdict::kLikely ? "likely" : "unsure";
}

bool PlausibleFileName(const std::string& name) { return dv_looks_like_file(name.c_str()) != 0; }

namespace {

// Owns the library's handle, so that the early returns of DetectLog free it as the normal end
// does.
struct Detected {
  dv_detection* d = nullptr;
  ~Detected() { dv_detection_free(d); }
};

// The candidates' reports as records the library copies.
std::vector<dv_record> RecordsOf(const std::vector<Report>& reports) {
  // The records borrow the strings of `reports`, which must stay unchanged until the library has
  // taken them. An absent file, message or code and an empty level become null; an empty text
  // stays an empty string.
  std::vector<dv_record> records;
  for (const Report& r : reports) {
    dv_record record{};
    record.result = r.result;
    record.file = r.file ? r.file->c_str() : nullptr;
    record.line = r.line;
    record.column = r.column;
    record.message = r.message ? r.message->c_str() : nullptr;
    record.output_line = r.output_line;
    record.code = r.code ? r.code->c_str() : nullptr;
    record.text = r.text.c_str();
    record.level = r.level.empty() ? nullptr : r.level.c_str();
    records.push_back(record);
  }
  return records;
}

}  // namespace

bool DetectLog(const LogTask& log, const Tools& tools, int jobs, const LogWalker& walk,
               const std::optional<std::string>& strip_prefix, Detection* out, std::string* problem) {
  Detected detected;
  const std::string path = log.path.empty() ? log.name : log.path;
  detected.d = log.text ? dv_detection_of_text(log.text->data(), log.text->size()) : dv_detection_of_file(path.c_str());
  dv_detection* d = detected.d;
  if (!d) {
    // The reason, with the log's own name in front.
    std::string error = dv_last_error();
    // With path "/tmp/x" and name "make all", "/tmp/x: no access" becomes "make all: no access".
    // An error that does not begin with the path is left as it is.
    if (!log.path.empty() && error.compare(0, log.path.size(), log.path) == 0) error.replace(0, log.path.size(), log.name);
    *problem = "cannot read the log " + error;
    return false;
  }
  if (strip_prefix && dv_detection_cut(d, strip_prefix->c_str()) != DV_OK) {
    *problem = dv_last_error();
    return false;
  }
  size_t length = 0;
  const char* bytes = dv_detection_sample(d, &length);
  // Copied by length, so zero bytes in the log survive. The tasks below point at this string,
  // which therefore has to outlive RunTasks.
  const std::string sample(bytes, length);
  const std::string prefix = dv_detection_prefix(d);

  // A report is ranked by its shape alone (the library reads its findings
  // for the counts); report kinds are not walked here.
  std::vector<const Tool*> candidates;
  // For a report the candidate list stays empty: no worker walks anything and the ranking rests on
  // the detection alone.
  if (!dv_detection_report(d))
    for (const Tool& t : tools)
      if (t.kind != ToolKind::kReport && dv_parser_available(t.base.c_str())) candidates.push_back(&t);
  // One slot per candidate, by index: workers may finish in any order, yet the results reach the
  // library in the order of `tools`.
  std::vector<std::vector<Report>> reports(candidates.size());
  std::vector<LogOutcome> outcomes(candidates.size());
  std::vector<bool> ended(candidates.size(), false);
  PoolOptions options;
  options.jobs = jobs;
  options.timeout_ms = 20000;  // a candidate that takes this long on a bounded sample is not the one
  // Each worker walks several candidates in turn (a fork costs more than a
  // candidate's walk of the sample), each from fresh parser state.
  if (ShippedParsers()) {
    options.batch = 32;
    options.between = [] { dv_reset(); };
  }
  RunTasks(
      candidates.size(), options,
      [&](size_t i, FrameWriter& writer) {
        // This part runs in the worker, so its result leaves through the frame writer; the two
        // callbacks after it fill the vectors.
        LogTask task;
        task.name = log.name;
        task.tool = candidates[i];
        task.text = &sample;
        task.strip_prefix = prefix;
        SendWalk(task, walk, writer);
      },
      [&](size_t i, const Frame& frame) {
        Report report;
        LogOutcome outcome;
        switch (ReadWalkFrame(frame, &report, &outcome)) {
          case WalkFrame::kMessage: reports[i].push_back(std::move(report)); break;
          case WalkFrame::kOutcome: outcomes[i] = outcome; break;
          default: break;
        }
      },
      [&](size_t i, const TaskEnd& end) { ended[i] = end.completed; });
  for (size_t i = 0; i < candidates.size(); ++i) {
    const std::vector<dv_record> records = RecordsOf(reports[i]);
    // The two flags are independent: a walk with a non-zero outcome code that also did not
    // complete carries both.
    const int how = (outcomes[i].code != 0 ? DV_WALK_STALLED : 0) | (ended[i] ? 0 : DV_WALK_FAILED);
    dv_detection_add(d, candidates[i]->base.c_str(), records.data(), records.size(), how);
  }
  dv_detection_rank(d);

  Detection& r = *out;
  // Cleared first, since the lists below are appended to and `out` may hold an earlier result.
  r = Detection{};
  r.whole = dv_detection_whole(d);
  r.utf16 = dv_detection_utf16(d);
  r.sample = sample;
  for (int i = 0; i < dv_detection_count(d); ++i) {
    dv_candidate c;
    dv_detection_candidate(d, i, &c);
    Evidence e;
    e.tool = c.tool;
    e.messages = c.messages;
    e.located = c.located;
    e.plausible = c.plausible;
    e.lines = c.lines;
    e.sample_lines = c.sample_lines;
    e.stalled = c.stalled;
    e.failed = c.failed;
    e.same_as_best = c.same_as_best;
    e.score = c.score;
    e.own = c.own;
    e.located_lines = c.located_lines;
    e.in_set = c.in_set;
    e.set_lines = c.set_lines;
    r.ranking.push_back(std::move(e));
  }
  const int verdict = dv_detection_verdict(d);
  r.recognised = verdict != DV_NOT_RECOGNISED;
  // A log that was not recognised also ends up as kUnsure here, so `recognised` has to be looked
  // at before the level.
  r.verdict.level = verdict == DV_CERTAIN ? Verdict::kCertain : verdict == DV_LIKELY ? Verdict::kLikely : Verdict::kUnsure;
  for (int n = 0; const char* tool = dv_detection_apart(d, n); ++n) r.verdict.apart.push_back(tool);
  for (int n = 0; const char* line = dv_detection_telling(d, n); ++n) r.verdict.telling.push_back(line);
  // The set ends at the first negative rank. Each rank indexes r.ranking, which must be filled by
  // now.
  for (int n = 0; dv_detection_set(d, n) >= 0; ++n) {
    const size_t rank = static_cast<size_t>(dv_detection_set(d, n));
    r.set.push_back({rank, r.ranking[rank].set_lines});
  }
  if (const char* ci = dv_detection_ci_cut(d, &r.ci_lines, &r.lines)) r.ci = ci;
  return true;
}

}  // namespace cli
