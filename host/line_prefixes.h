// Timestamps before every line of a log. CI systems can write one before
// each line; the parsers then find nothing. The prefixes of the common CI
// systems, carried by nearly every line, are cut without being asked (a load
// with DV_CUT_CI, detection); other timestamp-like prefixes on most lines
// give the pattern that would cut them, for a hint when nothing was found.
#pragma once
#include <string>
#include <string_view>

namespace host {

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

// When most non-empty lines start with a timestamp-like prefix: the RE2
// pattern that cuts it (the CI system's own when its stamp is the one most
// lines carry); else "".
std::string HintPattern(const LinePrefixes& prefixes);

}  // namespace host
