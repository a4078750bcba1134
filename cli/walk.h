// A walk: the parser called again and again over the output buffer, each
// reported message handed on, with guards against a parser that makes no
// progress.
#pragma once
#include <functional>
#include <string>

#include "cli/report.h"
#include "cli/tools.h"

namespace cli {

// A walk stops when this many calls in a row report exactly what the call
// before them did (result, record and output cursor).
constexpr int kStallRepeats = 3;

enum class WalkEnd {
  kCompleted,   // the parser returned 0
  kStalled,     // kStallRepeats identical reports in a row
  kTooLong,     // more calls than the output can hold messages
  kCallFailed,  // the host could not call the parser
};

struct WalkOutcome {
  WalkEnd end = WalkEnd::kCompleted;
  std::string detail;  // one line for the user when the walk did not complete
};

// Walks `output` from its start with `tool`'s parser; `emit` receives each
// report (result 1 or 2, or any other nonzero result).
WalkOutcome Walk(const Tool& tool, BufferHandle output, const std::function<void(const Report&)>& emit);

}  // namespace cli
