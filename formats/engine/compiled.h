// The compiled form of a format file, shared by the loader and the walker.
#pragma once
#include <re2/re2.h>
#include <re2/set.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/engine/format.h"

namespace formats {

// Capture indexes of the named groups a pattern holds; -1 when absent.
struct Groups {
  int file = -1, line = -1, column = -1, end_line = -1, end_column = -1;
  int level = -1, code = -1, text = -1, caret = -1, dir = -1;
};

struct Pattern {
  std::unique_ptr<RE2> re;
  Groups groups;
  int captures = 0;     // number of capturing groups
  bool named = false;   // it has a named group
};

// A line that belongs to the message open above it.
struct ThenRule {
  Pattern pattern;
  bool replace = false;  // its groups replace values taken from earlier lines
  bool append = false;   // its text is added to the message's text
  bool ends = false;     // the message ends with this line
  int within = 0;        // only on the first `within` lines after the message line (0: any)
  bool not_message = false;  // never a line that a message pattern matches
  // Never a line whose next lines match these, one line each, in order:
  // that line opens a message of its own (rustc's "help:" at the margin
  // with its "-->" place and an excerpt of the source below it).
  std::vector<std::unique_ptr<RE2>> not_before;
  // The message's level when none of its lines gives a level word (a
  // compiler's secondary place, which has no word of its own, is a note).
  std::optional<Level> level;
  std::string code_prefix;   // put before the code this line gives
  bool parent_code = false;  // its code goes to the message a child note belongs to
};

struct MessageRule {
  Pattern pattern;
  std::optional<Level> level;  // when the line gives no level word the table knows
  Status status = Status::kNone;
  // A code printed at the end of the text ("... [-Wformat=]"): its group
  // `code` is the code, and the part it matched is cut from the text.
  std::unique_ptr<RE2> code_at_end;
  std::vector<ThenRule> then;
  std::unique_ptr<RE2::Set> then_set;  // all `then` patterns, in order
  // A note of the message right above it: that message is reported after
  // its notes have been read, so that a line of theirs can give its code.
  bool child = false;
};

struct DirectoryRule {
  Pattern pattern;
  bool enter = true;  // false: leaves the directory entered last
};

struct HeaderRule {
  Pattern pattern;
  std::unique_ptr<RE2> until;  // a line that ends the header's scope, or null
  // Above 0: the line after the header is the source line that the caret
  // lines below point into, which the tool laid out with tabs to stops of
  // this width; a caret's column is the character of that line it stands
  // under, not the place of the caret in its own line.
  int excerpt_tabs = 0;
};

// A run of lines that are never messages (a closing summary that repeats
// the messages above it): from a line `from` matches through the next line
// `until` matches, or to the end of the log when there is no `until`.
struct SkipRule {
  std::unique_ptr<RE2> from, until;
};

// What a pattern of the top-level set stands for.
enum class TopKind { kNever, kSkip, kUntil, kDirectory, kHeader, kMessage };

struct ReportSpec;  // report.h

struct Compiled {
  std::string name, description, sample, origin;
  std::vector<std::string> aliases;
  // The tools whose lines a driver's log carries, read by their own
  // readers (the host walks them beside the format).
  std::vector<std::string> delegates;
  Evidence evidence;
  int column_base = 1;
  Level default_level = Level::kError;
  std::vector<std::pair<std::string, Level>> levels;  // lower-case tool word -> level
  std::vector<std::unique_ptr<RE2>> never;
  std::vector<SkipRule> skips;
  std::vector<DirectoryRule> directories;
  std::vector<HeaderRule> headers;
  std::vector<MessageRule> messages;
  // Every top-level pattern in one set, so that a line that is none of them
  // costs one pass; top_rules[i] says what the set's i-th pattern is.
  std::unique_ptr<RE2::Set> top;
  std::vector<std::pair<TopKind, int>> top_rules;
  // The same patterns as one expression over many lines at once (never
  // across a line end), which finds the next line any of them matches
  // without a call per line; null when it does not compile.
  std::unique_ptr<RE2> finder;
  // A report kind: where its findings and their fields are; null for a
  // text format.
  std::shared_ptr<const ReportSpec> report;
};

// Options every format pattern is compiled with: bytes (Latin-1), so that a
// log line that is not valid UTF-8 still matches; no logging.
RE2::Options PatternOptions();

}  // namespace formats
