// What the user is told about timestamps before a log's lines: the note
// that a CI system's timestamp was cut (the library cuts it: DV_CUT_CI,
// detection), and the hint to --strip-prefix when most lines start with
// another timestamp and nothing was found.
#pragma once
#include <cstddef>
#include <string>

namespace cli {

// The note that the CI system's timestamp was cut from `lines_cut` of
// `lines` lines, and how to keep it, for the log `name` as given.
std::string CutNote(const std::string& ci, int lines_cut, int lines, const std::string& name);

// When most non-empty lines of the text start with a timestamp-like
// prefix: the hint to --strip-prefix with a pattern that cuts it; else "".
std::string StripPrefixHint(const char* text, size_t length);

// A log's name in a sentence: "ts.log", "standard input" for "-".
std::string LogName(const std::string& name);

}  // namespace cli
