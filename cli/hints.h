// Timestamps before every line of a log. CI systems can write one before
// each line; the parsers then find nothing. The prefixes of the common CI
// systems, carried by nearly every line, are cut without being asked; other
// timestamp-like prefixes on most lines bring a hint to --strip-prefix when
// nothing was found.
#pragma once
#include <string>
#include <string_view>

namespace cli {

// What the starts of a log's lines look like.
struct LinePrefixes {
  int lines = 0;        // non-empty lines
  int timestamped = 0;  // of them, starting with a timestamp-like prefix
  // The CI system whose timestamp most lines that carry one carry
  // ("GitHub Actions", "GitLab", "Jenkins"), the lines that carry it and
  // the RE2 pattern that cuts it; "" when no line does.
  std::string ci;
  int ci_lines = 0;
  std::string ci_pattern;
};

// Reads the start (a few dozen bytes) of every line of `text`.
LinePrefixes ScanPrefixes(std::string_view text);

// True when nearly every non-empty line (all but one in twenty) carries the
// same CI system's timestamp: then it is cut before the walk. A log where
// only some lines carry one is left alone, since a parser may read the
// others differently with it.
bool CutCiPrefix(const LinePrefixes& prefixes);

// The note that says the prefix was cut, and how to keep it, for the log
// `name` as given.
std::string CutNote(const LinePrefixes& prefixes, const std::string& name);

// When most non-empty lines start with a timestamp-like prefix: the hint
// to --strip-prefix with a pattern that cuts it; else "".
std::string StripPrefixHint(const LinePrefixes& prefixes);

// A log's name in a sentence: "ts.log", "standard input" for "-".
std::string LogName(const std::string& name);

}  // namespace cli
