// Turning captured logs into plain text before a walk: byte-order marks,
// UTF-16, terminal escape sequences and per-line prefixes.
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
// cursor moves, window titles) and reads NUL bytes as '?' (parsers read
// lines as C strings). Other bytes are kept as they are. Works in place
// when there is no UTF-16 to decode.
std::string DecodeLog(std::string raw, DecodeNotes* notes = nullptr);

// Removes, from the start of every line, the text that the RE2 pattern
// matches there (e.g. CI timestamps). False with *error when the pattern
// does not compile.
bool StripLinePrefix(std::string& text, const std::string& pattern, std::string* error);

}  // namespace host
