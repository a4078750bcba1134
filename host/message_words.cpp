// The structured message of a parser's report.
#include "host/message_words.h"

namespace host {

namespace {

// Blanks and the separators that stand between a location or a severity word
// and the message itself.
bool IsLeadingSeparator(std::string_view s, size_t i) {
  char c = s[i];
  if (c == ' ' || c == '\t' || c == ':' || c == ';' || c == ',') return true;
  // A dash is a separator only as a word of its own ("- text"), not as the
  // start of an option ("-lfoo").
  return c == '-' && (i + 1 == s.size() || s[i + 1] == ' ' || s[i + 1] == '\t');
}

std::string TrimLeading(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsLeadingSeparator(s, i)) ++i;
  return std::string(s.substr(i));
}

const char* LevelOfResult(int result) {
  if (result == 0) return nullptr;
  return result == 1 ? "warning" : "error";
}

}  // namespace

Structured Structure(std::string_view /*tool*/, int result, const char* message) {
  Structured s;
  s.level = LevelOfResult(result);
  s.text = TrimLeading(message ? std::string_view(message) : std::string_view());
  return s;
}

}  // namespace host
