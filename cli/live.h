// A log walked while it is being written: standard input on a pipe, or a
// file followed as it grows (parse --follow). Each time new lines have come
// (and no more often than the walks' own time allows), the text so far is
// walked afresh in a worker process, as a log of that text would be, and
// the messages not reported yet are reported once they are whole: once a
// line follows their last, or the input has been quiet for a moment, or it
// has ended. The last walk is the walk of the whole log, so what is
// reported is what a walk of the finished log reports.
#pragma once
#include <string>

#include "cli/output.h"
#include "cli/walk.h"

namespace cli {

struct LiveSource {
  int fd = -1;             // read as it grows
  bool follow = false;     // a file that grows: its end is no end until the writer closes it
  std::string path;        // the followed file (for its writer's close)
  double timeout_s = 10;   // --follow-timeout: no growth for this long ends the walk
  int echo_fd = -1;        // what is read is passed on here as it comes (run's standard error); -1: not
};

// True when `fd` is a pipe or a FIFO (standard input on `make | doviriva`).
bool IsPipe(int fd);

// What WalkLive returns for an input that ended without a byte: nothing was
// walked, and the caller walks the empty log as before (which says so).
constexpr int kLiveEmpty = -1;

// Walks `log` (its text read from `source`) with `walk`, handing each
// message to `out` as soon as it is whole and flushing `out` after each
// walk. Returns the exit code of the last walk, or kLiveEmpty.
int WalkLive(const LiveSource& source, LogTask log, const LogWalker& walk, Output& out);

}  // namespace cli
