// Walks in worker processes. The library keeps one host and parser state per
// process, so independent walks (many logs, or every candidate parser of one
// log) each run in a child forked from a process that has loaded the library
// but not walked yet: every walk starts from fresh parser state. A child sends
// what it found back over a pipe as small frames; the parent hands them on in
// task order.
#pragma once
#include <string>
#include <vector>

#include "cli/output.h"
#include "cli/pool.h"
#include "cli/report.h"
#include "cli/walk.h"
#include "cli/wire.h"

namespace cli {

// Lets the pool give a worker several small logs in turn (PoolOptions::batch).
void BatchSmallWalks(const std::vector<LogTask>& logs, PoolOptions* options);

// A walk in a worker, as frames: SendWalk walks the log in the child and
// sends its beginning, its messages and its outcome; ReadWalkFrame tells the
// parent what one of those frames holds.
enum class WalkFrame { kBegin, kMessage, kOutcome, kUnknown };
void SendWalk(const LogTask& log, const LogWalker& walk, FrameWriter& writer);
WalkFrame ReadWalkFrame(const Frame& frame, Report* report, LogOutcome* outcome);
// A worker's walk as the parent tells it: the outcome it sent when it
// completed, else how it ended; `walk` names it ("the walk of a.log").
LogOutcome WorkerOutcome(bool has_outcome, const LogOutcome& outcome, const TaskEnd& end, const std::string& walk);

// Walks every log: in this process when there is one, else each in a worker
// process, `jobs` at a time. `out` receives BeginLog, the messages and EndLog
// of each log that could be read, in the order of `logs`; a log's problem
// goes to standard error as "doviriva: <problem>" at its turn, and the other
// logs still run. Once a write to `out` has failed (a reader that went away),
// the walks stop. Returns the highest exit code of all logs.
int WalkLogs(const std::vector<LogTask>& logs, int jobs, const LogWalker& walk, Output& out);

}  // namespace cli
