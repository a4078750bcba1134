// Turning captured logs into plain text before a walk: byte-order marks,
// UTF-16, terminal escape sequences and per-line prefixes.
#pragma once
#include <string>

namespace host {

// Drops a UTF-8 byte-order mark, decodes UTF-16 (LE or BE, with a
// byte-order mark) into UTF-8, and removes ANSI escape sequences (colours,
// cursor moves, window titles). Other bytes are kept as they are.
std::string DecodeLog(std::string raw);

// Removes, from the start of every line, the text that the RE2 pattern
// matches there (e.g. CI timestamps). False with *error when the pattern
// does not compile.
bool StripLinePrefix(std::string& text, const std::string& pattern, std::string* error);

}  // namespace host
