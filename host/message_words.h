// The structured message: the level, code and text a person reads in a
// parser's raw message, from one table per tool family of the words and code
// shapes the tool prints.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace host {

struct Structured {
  const char* level = nullptr;      // "error", "warning" or "note"; null for result 0
  std::optional<std::string> code;  // as printed, without its brackets
  std::string text;                 // what is left for a person to read
};

// The structured form of a message that the parser of `tool` (a base name,
// "Gcc") reported with `result` (1 warning, 2 error, 0 none) and raw text
// `message` (null when it gave none).
Structured Structure(std::string_view tool, int result, const char* message);

}  // namespace host
