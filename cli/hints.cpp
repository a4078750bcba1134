/*
 * Words the messages about timestamps at the start of log lines: one for a prefix that was cut,
 * one that suggests an option to cut it. The functions return text and print nothing, so the
 * caller decides where it goes.
 */
#include "cli/hints.h"

#include "host/doviriva.h"

namespace cli {

// The counts are taken as given: with 40 and 50 the note says "40 of 50 lines". The name goes
// through LogName, so "-" reads as standard input.
std::string CutNote(const std::string& ci, int lines_cut, int lines, const std::string& name) {
  return "the log " + LogName(name) + ": " + std::to_string(lines_cut) + " of " + std::to_string(lines) +
         " lines start with a " + ci + " timestamp, cut before the walk (--strip-prefix '' keeps it)";
}

// The library finds the pattern and fills both counts through the pointers. An empty result means
// no pattern was found and there is nothing to suggest.
std::string StripPrefixHint(const char* text, size_t length) {
  int timestamped = 0, lines = 0;
  const char* pattern = dv_timestamp_pattern(text, length, &timestamped, &lines);
  if (!pattern) return "";
  // The pattern stands in single quotes so that a shell passes it on unexpanded when the user
  // copies the option.
  return std::to_string(timestamped) + " of its " + std::to_string(lines) +
         " lines start with a timestamp: --strip-prefix '" + pattern + "' cuts it from every line";
}

// "-" is the command-line spelling of standard input; every other name is returned as it is.
std::string LogName(const std::string& name) { return name == "-" ? "standard input" : name; }

}  // namespace cli
