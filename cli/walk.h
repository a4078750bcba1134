// One log's walk through the library's C API: its buffers made, the parser
// called again and again over the output, each message handed on with the
// directory its relative file names are relative to.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/paths.h"
#include "cli/report.h"
#include "cli/tools.h"

namespace cli {

// How every log is walked: the host's other buffers, the setting calls, the
// directory the build ran in and the prefix cut from every line. parse, run
// and detect take the same options.
struct WalkOptions {
  std::optional<std::string> source;    // --source: linked to the output
  std::optional<std::string> other;     // --other: the host's other buffer
  std::vector<std::string> buffers;     // --buffer: further open buffers, in order
  std::vector<std::string> settings;    // --set NAME[=VALUE], in order
  std::optional<std::string> exec_dir;  // --exec-dir
  std::string strip_prefix;             // --strip-prefix; "" cuts nothing
  bool strip_prefix_given = false;      // --strip-prefix was given (even as "")
  // --path-map: where a relative name is looked for among several make
  // directories, their names as the map makes them.
  PathMap path_map;
  // Each report says whether a line between it and the message before it
  // opens a new context ("a.c: In function ..."): SARIF relates messages by
  // it. Off, those lines are not read.
  bool contexts = true;
  // --threads: threads each walk may run at once (reading, loading in parts,
  // searching ahead, writing); 1 walks on the one thread. 0: the processors,
  // shared among the logs walked at once.
  int threads = 0;
  // --max-log-bytes: the most bytes of a log read, of a file, standard
  // input or a command's output; 0: the library's bound (half of the
  // machine's memory).
  size_t max_log_bytes = 0;
};

// --strip-prefix when it was given (even as ""); else none.
inline std::optional<std::string> GivenPrefix(const WalkOptions& options) {
  return options.strip_prefix_given ? std::optional<std::string>(options.strip_prefix) : std::nullopt;
}

// One log to walk.
struct LogTask {
  std::string name;                   // as given ("-" for standard input)
  const Tool* tool = nullptr;         // the parser to walk it with; null: --tool auto found none
  std::vector<const Tool*> tools;     // when more than one: walked with each, `tool` the first
  const std::string* text = nullptr;  // its text when not read from a file (standard input, a command's output)
  std::string path;                   // the file to read when it is not `name` (a command's output)
  bool command_output = false;        // `name` is the command whose output this is (run)
  // The prefix its load cuts, when detection chose it (a candidate's walk
  // of a sample); unset: --strip-prefix, or a CI timestamp the library cuts.
  std::optional<std::string> strip_prefix;
  // Set when the text was longer than a log may be and only its whole
  // lines within the bound were kept: the walk of those ends with it.
  std::string past_bound;
  std::string problem;                // set when the log cannot be walked at all (not walked then)
  int problem_code = 0;               // exit code for that problem
};

// What a walk of one log tells its caller, in the process that walks it.
class LogEvents {
 public:
  virtual ~LogEvents() = default;
  // The log has been read and its walk begins.
  virtual void Begin() = 0;
  virtual void Message(const Report& report) = 0;
  // True when nothing more is wanted (the output has gone away): the walk
  // ends after the message at hand.
  virtual bool Stopped() const { return false; }
  // For a progress line: when true, Position follows each message with the
  // bytes of the log walked so far (up to the message's line) and its size.
  virtual bool WantsPosition() const { return false; }
  virtual void Position(size_t done, size_t total) {
    (void)done;
    (void)total;
  }
};

// The outcome of one log: its exit code (0 when the walk completed) and, when
// not 0, the one line that names the problem.
struct LogOutcome {
  int code = 0;
  std::string problem;
};

using LogWalker = std::function<LogOutcome(const LogTask& log, LogEvents& events)>;

// Before the first log, once: the side files checked, the settings applied
// (they hold for every log), the prefix checked.
void PrepareWalks(const WalkOptions& options);

// Walks one log in this process: output, source, other and further buffers
// in that order, then the parser over the output. A log without a tool is
// not walked.
LogOutcome WalkLog(const WalkOptions& options, const LogTask& log, LogEvents& events);

// WalkLog with these options, for the walks of many logs or candidates.
LogWalker Walker(const WalkOptions& options);

}  // namespace cli
