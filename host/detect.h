// Which tool wrote a log. Every candidate tool walks a bounded sample of the
// log; each is weighed by the evidence its messages give (located messages,
// plausible file names, the share of the sample's lines they account for,
// what only that tool prints: its descriptor's evidence), not by which one
// reports first; the ranking says how sure it is, and the smallest set of
// tools that together explain the sample's message lines is picked from it.
// No state: every function works on what it is given (the C API's
// detections, host/api_detect.cpp, hold one log's each).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/descriptors.h"

namespace host::detect {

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
  bool whole = true;   // the sample is the whole log
  bool utf16 = false;  // sampled by bytes: a UTF-16 log
};

LogSample SampleOfText(const std::string& text);
// False, with the reason in *error ("a.log: No such file or directory"),
// when the file cannot be read. Only the sampled parts are read.
bool SampleOfFile(const std::string& path, LogSample* sample, std::string* error);

// What only one tool prints (its descriptor's evidence).
using Signature = host::Evidence;

// One message a candidate reported on the sample.
struct Report {
  int result = 0;
  std::optional<std::string> file, message, code;
  std::string text;  // the message without its severity word and code
  std::string level;  // "error", "warning" or "note"
  int32_t line = 0, column = 0, output_line = 0;
};

// What one candidate's walk over the sample showed.
struct Evidence {
  std::string tool;
  int messages = 0;    // reports
  int located = 0;     // reports with a file and a line
  int plausible = 0;   // located reports whose file looks like a file name
  int lines = 0;       // distinct sample lines that reports stand on
  int sample_lines = 0;
  bool stalled = false;       // the walk was stopped for making no progress
  bool failed = false;        // the walk could not run or ended abnormally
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

// The sample as the walks saw it (decoded, prefixes cut), with what every
// candidate's weighing reads of it made once: its lines, its lower-case
// copy, its non-empty lines.
struct SeenSample {
  explicit SeenSample(const std::string& seen);
  const std::string& text;
  std::vector<std::string> lines;
  std::string lower;
  int non_empty = 0;
};

// The evidence of one candidate's reports on the sample; `aliases` are the
// tool's further names, `signature` its evidence (null: none).
Evidence Weigh(const std::string& tool, const SeenSample& seen, const std::vector<Report>& reports, bool stalled,
               const std::vector<std::string>& aliases, const Signature* signature);
Evidence Weigh(const std::string& tool, const std::string& seen, const std::vector<Report>& reports, bool stalled,
               const std::vector<std::string>& aliases, const Signature* signature);

// True when two candidates reported the very same messages.
bool SameReports(const std::vector<Report>& a, const std::vector<Report>& b);

// How sure the ranking is: certain when the best has evidence of its own
// (its code shape or its name) and the next is well behind; unsure when the
// next ones are close or report the very same messages (`apart`), with a
// kind of line that would tell them apart (`telling`), or when the best's
// descriptor declares no evidence at all (`shape_only`).
struct Verdict {
  enum Level { kCertain, kLikely, kUnsure } level = kUnsure;
  std::vector<std::string> apart;
  std::vector<std::string> telling;
  // Unsure for the first declares no evidence of its own: only the shape of
  // its lines tells it.
  bool shape_only = false;
};
Verdict Judge(const std::vector<Evidence>& ranking,
              const std::function<const Signature*(const std::string&)>& signature_of);
const char* VerdictName(Verdict::Level level);

// True when the best candidate has evidence enough to walk the log with it.
bool Recognised(const std::vector<Evidence>& ranking);

// True when `text` holds a code of `shape` as a token of its own (no letter
// or digit right before or after it).
bool HasCodeOfShape(const std::string& text, const std::string& shape);
// True when `text` holds `name` with no letter or digit right before or
// after it; case is ignored.
bool HasName(const std::string& lower_text, const std::string& name);
// True when `file` (a path) is one of the signature's source files.
bool NamesOwnFile(const Signature& signature, const std::string& file);
// "a code like C4101": an example of the first code shape, else of a name.
std::string TellingLine(const Signature& signature);

// The points, in hundredths, a tool's own signature adds to its evidence:
// kCodePoints for each message line whose lines hold a code of one of its
// shapes, kFilePoints for each whose file is one of its source files,
// kNamePoints once when the sample names the tool or its banner,
// kWordPoints once when the sample holds one of its words (as printed,
// case and all).
constexpr int kCodePoints = 60;
constexpr int kFilePoints = 40;
constexpr int kNamePoints = 120;
constexpr int kWordPoints = 60;

bool SpanHasCode(const Signature& signature, const std::string& span);
int SamplePoints(const Signature& signature, const std::string& seen, const std::string& lower_seen,
                 bool* named = nullptr);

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

}  // namespace host::detect
