// A walk through the library's host API: the parser called again and again
// over the output buffer, each reported message handed on.
#pragma once
#include <functional>
#include <string>

#include "cli/report.h"
#include "cli/tools.h"
#include "host/doviriva.h"

namespace cli {

enum class WalkEnd {
  kCompleted,   // the parser returned 0
  kStalled,     // the parser made no progress (the library's walk guard)
  kCallFailed,  // the parser could not be called
};

struct WalkOutcome {
  WalkEnd end = WalkEnd::kCompleted;
  std::string detail;  // one line for the user when the walk did not complete
};

// Walks `output` from its start with `tool`'s parser; `emit` receives each
// report.
WalkOutcome Walk(const Tool& tool, dv_buffer output, const std::function<void(const Report&)>& emit);

}  // namespace cli
