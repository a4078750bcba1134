// --baseline: an earlier json or sarif output of this program; only the
// messages whose fingerprints it does not hold are reported.
#pragma once
#include <memory>
#include <set>
#include <string>

#include "cli/output.h"

namespace cli {

// The fingerprints of an earlier output, each "<print>:<n>". A usage error
// when the file cannot be read or is neither json nor sarif output.
std::multiset<std::string> ReadBaseline(const std::string& path, const OutputOptions& options);

// `inner` (which counts) gets only the messages new since the baseline;
// compared() and the tally tell how many were new, unchanged and fixed (in
// the baseline, gone now).
std::unique_ptr<Output> FilterByBaseline(std::unique_ptr<Output> inner, std::multiset<std::string> baseline,
                                         const OutputOptions& options);

}  // namespace cli
