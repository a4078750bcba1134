// Turning captured logs into plain text before a walk: byte-order marks,
// UTF-16, terminal escape sequences, per-line prefixes and the prefixes of
// build drivers.
#pragma once
#include <cstddef>
#include <string>

namespace host {

// What decoding changed that a user may want to know.
struct DecodeNotes {
  size_t nuls = 0;            // NUL bytes read as '?'
  size_t first_nul_line = 0;  // 1-based line of the first one
};

// Drops a UTF-8 byte-order mark, decodes UTF-16 (LE or BE, with a
// byte-order mark) into UTF-8, removes ANSI escape sequences (colours,
// cursor moves, window titles), reads a line holding a lone carriage return
// as a terminal shows it (the text after its last lone CR: progress output
// rewriting its line; a log of CRs and no line feed is split on them) and
// reads NUL bytes as '?' (parsers read lines as C strings). Other bytes are kept as they are. Works in place
// when there is no UTF-16 to decode.
std::string DecodeLog(std::string raw, DecodeNotes* notes = nullptr);

// Removes, from the start of every line, the text that the RE2 pattern
// matches there (e.g. CI timestamps). False with *error when the pattern
// does not compile.
bool StripLinePrefix(std::string& text, const std::string& pattern, std::string* error);

// Cuts, from the start of every line, the prefix a build driver puts in
// front of the lines of the tools it runs, so that a tool line behind it
// reads as the tool printed it: ant's task name in brackets behind blanks,
// right-aligned in 12 columns («    [javac] », «     [exec] »; a long name
// without them, «[propertyfile] », and the tasks that run tools without
// them, «[exec] »), MSBuild's node number («1>», «12>», «     3>» in its
// parallel console log, «17:4>» with the project's number), and a build's
// progress in front of a compiler line («[ 45%] a.c:1:2: …», «11% a.c:…»).
// Each line is judged alone, by the driver's exact layout: a driver
// leaves its own lines (targets, summaries, continuation lines) bare, so a
// log of few prefixed lines is still a driver log. Returns the number of
// lines cut.
size_t CutDriverPrefixes(std::string& text);

}  // namespace host
