// Which tool wrote a log: the library's detection (dv_detection_*), with
// every candidate walked here in a fresh worker process of its own, `jobs`
// at a time, with the buffers and settings of a real walk.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cli/tools.h"
#include "cli/walk.h"

namespace cli {

// The sample's bounds, as the library takes it (for what `detect` prints).
constexpr size_t kHeadBytes = 256 * 1024;
constexpr int kHeadLines = 2000;
constexpr int kTailLines = 500;

// What one candidate's walk over the sample showed (dv_candidate).
struct Evidence {
  std::string tool;
  int messages = 0;
  int located = 0;
  int plausible = 0;
  int lines = 0;
  int sample_lines = 0;
  bool stalled = false;
  bool failed = false;
  bool same_as_best = false;
  double score = 0;
  bool own = false;
  int located_lines = 0;
  bool in_set = false;
  int set_lines = 0;
  double share() const { return sample_lines ? static_cast<double>(lines) / sample_lines : 0; }
};

struct Verdict {
  enum Level { kCertain, kLikely, kUnsure } level = kUnsure;
  std::vector<std::string> apart;
  std::vector<std::string> telling;
};
const char* VerdictName(Verdict::Level level);

// One tool of the set that explains the log: its rank, and the sample lines
// it explains that the tools before it do not.
struct SetMember {
  size_t rank = 0;
  int added = 0;
};

struct Detection {
  bool whole = true;   // the sample is the whole log
  bool utf16 = false;  // sampled by bytes
  std::string sample;  // the sample's bytes, as read
  std::vector<Evidence> ranking;  // best first
  bool recognised = false;        // the best has evidence
  Verdict verdict;                // when recognised
  std::vector<SetMember> set;
  // The CI timestamp cut before the walks, on how many of how many lines;
  // "" when none was.
  std::string ci;
  int ci_lines = 0, lines = 0;
};

// Detects the tool of `log` among `tools`. `strip_prefix`: --strip-prefix
// when given (then no CI timestamp is cut by itself). False, with the
// problem ("cannot read the log a.log: ..."), when the log cannot be read.
bool DetectLog(const LogTask& log, const Tools& tools, int jobs, const LogWalker& walk,
               const std::optional<std::string>& strip_prefix, Detection* detection, std::string* problem);

// True when the name looks like a file name as tools print them.
bool PlausibleFileName(const std::string& name);

}  // namespace cli
