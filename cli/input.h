// Reading a log for a walk: its bytes, decoded as a captured log, a per-line
// prefix removed, and notes for the user about input the parsers cannot
// read in full.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The longest line rest a parser reads (GetLineText's maximum).
constexpr size_t kMaxLineRead = 0x7fff;

// Reads the file at `path` ("-": standard input) as bytes. False with
// *error naming the problem: "cannot read the log a.log: Permission denied".
bool ReadLogBytes(const std::string& path, std::string* bytes, std::string* error);

// False with *error ("the pattern '(' does not compile: missing )") when
// the --strip-prefix pattern does not compile.
bool CheckStripPrefix(const std::string& pattern, std::string* error);

// The text a walk sees: byte-order mark dropped, UTF-16 decoded, terminal
// escapes removed, then the prefix that `strip_prefix` matches (when not
// empty) cut from every line, and NUL bytes read as '?'. `notes` receives
// one line for each thing the user should know: an empty log, NUL bytes,
// lines longer than a parser reads.
std::string PrepareLog(std::string bytes, const std::string& name, const std::string& strip_prefix,
                       std::vector<std::string>* notes);

// The notes for a log's text as the walk sees it, `nuls` NUL bytes (the
// first on line `first_nul_line`) having been read as '?'.
void NoteLog(std::string_view text, size_t nuls, size_t first_nul_line, const std::string& name,
             std::vector<std::string>* notes);

}  // namespace cli
