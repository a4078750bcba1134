// Timestamps before the lines of a log (host/line_prefixes.h).
#include "host/line_prefixes.h"

#include <re2/re2.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

namespace host {

namespace {

// How much of a line's start is read: the longest prefix matched is well
// below it, and the bound keeps the scan linear in the log.
constexpr size_t kPrefixBytes = 64;

struct CiStamp {
  const char* ci;
  const char* pattern;  // anchored at the line's start by the scan
};

// GitLab's runner adds its stream (two hex digits, O or E, '+' on a
// continued line) after a six-digit fraction; GitHub Actions writes seven
// digits; Jenkins' timestamper in pipelines puts the time in brackets, and
// in freestyle jobs the bare time of day (with milliseconds where a build's
// logger adds its own). Only the stamp and the one blank behind it are
// cut: the blanks after it are the line's own (ant's padding).
constexpr CiStamp kCiStamps[] = {
    {"GitLab", R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z [0-9a-f]{2}[OE]\+? ?)"},
    {"GitHub Actions", R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{7}Z )"},
    {"Jenkins", R"(\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(?:\.\d+)?Z\] )"},
    {"time-of-day", R"(\d\d:\d\d:\d\d(?:\.\d{3})? )"},
};

// A time of day, with a date before it or not, in brackets or not, and a
// blank after it: "12:34:56 ", "[2024-01-02 03:04:05,123] ". One blank: the
// blanks after it are the line's own (a driver's padding).
constexpr char kTimestamp[] =
    R"(\[?(?:\d{4}-\d\d-\d\d[T ])?\d\d:\d\d:\d\d(?:[.,]\d+)?(?:Z|[+-]\d\d:?\d\d)?\]?\s)";

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

LinePrefixes ScanPrefixes(std::string_view text) {
  static const RE2 kAnyStamp(std::string("^") + kTimestamp);
  static const std::vector<std::unique_ptr<RE2>> kCi = [] {
    std::vector<std::unique_ptr<RE2>> patterns;
    for (const CiStamp& s : kCiStamps) patterns.push_back(std::make_unique<RE2>(std::string("^") + s.pattern));
    return patterns;
  }();
  LinePrefixes p;
  int counts[std::size(kCiStamps)] = {};
  for (size_t at = 0; at < text.size();) {
    size_t lf = text.find('\n', at);
    if (lf == std::string_view::npos) lf = text.size();
    std::string_view line = text.substr(at, lf - at);
    at = lf + 1;
    size_t first = 0;
    while (first < line.size() && Blank(line[first])) ++first;
    if (first == line.size()) continue;
    ++p.lines;
    // Every stamp starts with '[' or a digit: other lines are not matched
    // at all (a log of millions of lines is scanned after a walk that found
    // nothing).
    if (line[0] != '[' && (line[0] < '0' || line[0] > '9')) continue;
    const re2::StringPiece start(line.data(), std::min(line.size(), kPrefixBytes));
    if (RE2::PartialMatch(start, kAnyStamp)) ++p.timestamped;
    for (size_t i = 0; i < std::size(kCiStamps); ++i)
      if (RE2::PartialMatch(start, *kCi[i])) {
        ++counts[i];
        break;
      }
  }
  for (size_t i = 0; i < std::size(kCiStamps); ++i)
    if (counts[i] > p.ci_lines) {
      p.ci = kCiStamps[i].ci;
      p.ci_lines = counts[i];
      p.ci_pattern = kCiStamps[i].pattern;
    }
  return p;
}

bool CutCiPrefix(const LinePrefixes& prefixes) {
  return prefixes.ci_lines > 0 && prefixes.ci_lines * 20 >= prefixes.lines * 19;
}

std::string HintPattern(const LinePrefixes& prefixes) {
  if (prefixes.lines == 0 || prefixes.timestamped * 2 <= prefixes.lines) return "";
  // The CI system's own pattern when its timestamp is the one most lines carry.
  return prefixes.ci_lines * 2 > prefixes.lines ? prefixes.ci_pattern : kTimestamp;
}

}  // namespace host
