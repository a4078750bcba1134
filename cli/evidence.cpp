#include "cli/evidence.h"

#include <map>

#include "cli/text.h"

namespace cli {

extern const char kEvidenceTable[];

namespace {

bool AlphaNumeric(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
bool Digit(char c) { return c >= '0' && c <= '9'; }

std::string Trim(const std::string& s) {
  size_t from = s.find_first_not_of(" \t");
  if (from == std::string::npos) return "";
  return s.substr(from, s.find_last_not_of(" \t") - from + 1);
}

// Items split at commas, each trimmed.
std::vector<std::string> Items(const std::string& field, char separator) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at <= field.size()) {
    size_t end = field.find(separator, at);
    if (end == std::string::npos) end = field.size();
    std::string item = Trim(field.substr(at, end - at));
    if (!item.empty()) out.push_back(item);
    at = end + 1;
  }
  return out;
}

// Where a code of `shape` that starts at `at` ends, or npos.
size_t MatchShape(const std::string& text, size_t at, const std::string& shape) {
  for (char s : shape) {
    if (s == '9') {
      if (at >= text.size() || !Digit(text[at])) return std::string::npos;
      while (at < text.size() && Digit(text[at])) ++at;
    } else {
      if (at >= text.size() || text[at] != s) return std::string::npos;
      ++at;
    }
  }
  return at;
}

std::vector<Signature> Read() {
  std::vector<Signature> table;
  for (const std::string& line : Items(kEvidenceTable, '\n')) {
    if (line[0] == '#') continue;
    std::vector<std::string> fields;
    size_t at = 0;
    for (int n = 0; n < 5; ++n) {
      size_t bar = line.find('|', at);
      fields.push_back(Trim(line.substr(at, bar == std::string::npos ? std::string::npos : bar - at)));
      at = bar == std::string::npos ? line.size() : bar + 1;
    }
    Signature s;
    s.tool = fields[0];
    s.codes = Items(fields[1], ' ');
    s.names = Items(fields[2], ',');
    s.words = Items(fields[3], ',');
    s.files = Items(fields[4], ' ');
    table.push_back(std::move(s));
  }
  return table;
}

}  // namespace

const std::vector<Signature>& Signatures() {
  static const std::vector<Signature> table = Read();
  return table;
}

const Signature* SignatureOf(const std::string& tool) {
  static const std::map<std::string, const Signature*> by_tool = [] {
    std::map<std::string, const Signature*> m;
    for (const Signature& s : Signatures()) m[s.tool] = &s;
    return m;
  }();
  auto it = by_tool.find(tool);
  return it == by_tool.end() ? nullptr : it->second;
}

bool HasCodeOfShape(const std::string& text, const std::string& shape) {
  if (shape.empty()) return false;
  // Candidates start where the shape's first literal stands, or at a digit.
  for (size_t at = 0; at < text.size(); ++at) {
    if (shape[0] != '9' && text[at] != shape[0]) continue;
    if (at > 0 && AlphaNumeric(text[at - 1]) && AlphaNumeric(text[at])) continue;
    if (shape[0] == '9' && at > 0 && Digit(text[at - 1])) continue;
    size_t end = MatchShape(text, at, shape);
    if (end == std::string::npos) continue;
    if (end < text.size() && AlphaNumeric(text[end]) && AlphaNumeric(text[end - 1])) continue;
    return true;
  }
  return false;
}

bool HasName(const std::string& lower_text, const std::string& name) {
  const std::string lower = Lower(name);
  for (size_t at = lower_text.find(lower); at != std::string::npos; at = lower_text.find(lower, at + 1)) {
    size_t end = at + lower.size();
    // "clang" is not named in "clang-tidy", nor "dcc" in "dcc32".
    auto word = [](char c) { return AlphaNumeric(c) || c == '-' || c == '_'; };
    bool before = at > 0 && word(lower_text[at - 1]) && AlphaNumeric(lower[0]);
    bool after = end < lower_text.size() && word(lower_text[end]) && AlphaNumeric(lower.back());
    if (!before && !after) return true;
  }
  return false;
}

bool NamesOwnFile(const Signature& signature, const std::string& file) {
  const size_t slash = file.find_last_of("/\\");
  const std::string leaf = slash == std::string::npos ? file : file.substr(slash + 1);
  const size_t dot = leaf.rfind('.');
  const std::string extension = dot == std::string::npos || dot == 0 ? "" : Lower(leaf.substr(dot));
  for (const std::string& own : signature.files)
    if (own[0] == '.' ? own == extension : own == leaf) return true;
  return false;
}

std::string TellingLine(const Signature& s) {
  if (!s.codes.empty()) {
    std::string example;
    for (char c : s.codes[0]) example += c == '9' ? std::string("1234") : std::string(1, c);
    return "a code like " + example;
  }
  if (!s.names.empty()) return "its name or banner «" + s.names[0] + "»";
  if (!s.words.empty()) return "the words «" + s.words[0] + "»";
  return "";
}

}  // namespace cli

namespace cli {

bool SpanHasCode(const Signature& signature, const std::string& span) {
  for (const std::string& shape : signature.codes)
    if (HasCodeOfShape(span, shape)) return true;
  return false;
}

int SamplePoints(const Signature& signature, const std::string& seen, const std::string& lower_seen,
                 bool* named) {
  int points = 0;
  bool has_name = false;
  for (const std::string& name : signature.names)
    if (HasName(lower_seen, name)) {
      has_name = true;
      points += kNamePoints;
      break;
    }
  for (const std::string& word : signature.words)
    if (seen.find(word) != std::string::npos) {
      points += kWordPoints;
      break;
    }
  if (named) *named = has_name;
  return points;
}

}  // namespace cli
