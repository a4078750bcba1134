// Which tool wrote a log: every parser walks a bounded sample of it, each in
// a fresh worker process, and the candidates are ranked by the evidence their
// messages give (located messages, plausible file names, the share of the
// sample's lines they account for), not by which one reports first.
#pragma once
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "cli/hints.h"
#include "cli/report.h"
#include "cli/tools.h"
#include "cli/walk.h"

namespace cli {

// The sample: the first kHeadLines lines of the log (at most kHeadBytes), and
// when the log goes on beyond them its last kTailLines lines (at most
// kTailBytes), where a failed build puts its errors. A log that starts with a
// UTF-16 byte-order mark is sampled by its first kHeadBytes bytes only.
constexpr size_t kHeadBytes = 256 * 1024;
constexpr int kHeadLines = 2000;
constexpr size_t kTailBytes = 64 * 1024;
constexpr int kTailLines = 500;

struct LogSample {
  std::string text;
  bool whole = true;  // the sample is the whole log
  bool utf16 = false; // sampled by bytes: a UTF-16 log
};

LogSample SampleOfText(const std::string& text);
// False, with the reason in *error ("a.log: No such file or directory"),
// when the file cannot be read. Only the sampled parts are read.
bool SampleOfFile(const std::string& path, LogSample* sample, std::string* error);

// What one candidate's walk over the sample showed.
struct Evidence {
  std::string tool;
  int messages = 0;    // reports
  int located = 0;     // reports with a file and a line
  int plausible = 0;   // located reports whose file looks like a file name
  int lines = 0;       // distinct sample lines that reports stand on
  int sample_lines = 0;
  bool stalled = false;    // the walk was stopped for making no progress
  bool failed = false;     // the walk could not run or ended abnormally
  bool same_as_best = false;  // reported exactly what the best candidate did: the formats agree here
  double score = 0;
  bool own = false;  // a code of the tool's own shape, or its name, is in the sample
  // The sample lines (first line 1) that reports stand on, ascending; and
  // the located reports with a plausible file name, each as the line it
  // stands on and the place it names ("a.c:12", the file's last part).
  std::vector<int> report_lines;
  std::vector<std::pair<int, std::string>> located_lines;
  // Share of the sample's non-empty lines that reports stand on, 0..1.
  double share() const { return sample_lines ? static_cast<double>(lines) / sample_lines : 0; }
};

// A file name as tools print them: no blanks or quotes, and a name part
// ending in an extension of one to six letters or digits (".c", ".swift"),
// or a build file named without one ("Dockerfile", "BUILD").
bool PlausibleFileName(const std::string& name);

// The evidence of one candidate's reports on `seen`, the sample as the
// walk saw it (decoded, prefixes cut); `aliases` are the tool's further
// names.
Evidence Weigh(const std::string& tool, const std::string& seen, const std::vector<Report>& reports,
               const LogOutcome& outcome, const std::vector<std::string>& aliases = {});

// Every tool in `tools` walks `sample` (named `name`) through `walk`, each in
// its own worker, `jobs` at a time, and is weighed on `seen`; the result is
// ranked best first. Equal scores rank Gcc first, then in table order.
std::vector<Evidence> Rank(const std::string& name, const std::string& sample, const std::string& seen,
                           const Tools& tools, int jobs, const LogWalker& walk);

// How sure the ranking is: certain when the best has evidence of its own
// (its code shape or its name) and the next is well behind; unsure when the
// next ones are close or report the very same messages (`apart`), with a
// kind of line that would tell them apart (`telling`).
struct Verdict {
  enum Level { kCertain, kLikely, kUnsure } level = kUnsure;
  std::vector<std::string> apart;
  std::vector<std::string> telling;
};
Verdict Judge(const std::vector<Evidence>& ranking);
const char* VerdictName(Verdict::Level level);

// True when the best candidate has evidence enough to walk the log with it.
bool Recognised(const std::vector<Evidence>& ranking);

// The part of a log that detection looks at: false, with the problem, when
// it cannot be read.
bool SampleOf(const LogTask& log, LogSample* sample, std::string* problem);

// Every parser walks the sample of the log `name` through `walk`, each in a
// fresh worker, `jobs` at a time, with the buffers and settings of a real
// walk; the evidence is weighed on the text the walks see.
// With `cut_ci_prefix` (no --strip-prefix given), a CI system's timestamp
// that nearly every line of the sample carries is cut first, as the walks
// cut it; `cut`, when given, tells what was seen (CutCiPrefix says whether
// it was cut).
std::vector<Evidence> RankSample(const std::string& name, const std::string& sample, const Tools& tools, int jobs,
                                 const LogWalker& walk, bool cut_ci_prefix = false, LinePrefixes* cut = nullptr);

}  // namespace cli
