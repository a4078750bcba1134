// The structured message: the level, code and text a person reads in a
// parser's report, worked out from one table per tool family of the severity
// words and code shapes the tool prints (message_words.cpp).
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct Structured {
  const char* level = nullptr;      // "error", "warning" or "note"; null for result 0
  std::optional<std::string> code;  // as printed, without its brackets
  std::string text;                 // what is left for a person to read
};

// The structured form of a message that the parser of `tool` (a base name,
// "Gcc") reported with `result` (1 warning, 2 error, 0 none) and raw text
// `message` (null when it gave none). `line` is the output line the parser
// stopped on: where the message is found in it, the words before it (a
// severity word and code that the parser cut off) count too. A tool without
// a table entry gets the result's level and the message without its leading
// punctuation and blanks.
Structured Structure(std::string_view tool, int result, const char* message, std::string_view line = {});
// The same into *out, its strings keeping their room from one message to
// the next.
void Structure(std::string_view tool, int result, const char* message, std::string_view line, Structured* out);

// The family table a tool belongs to ("GNU" for Gcc), or null; and every
// tool the tables name, in table order.
const char* FamilyOf(std::string_view tool);
std::vector<std::string_view> FamilyMembers();

}  // namespace host
