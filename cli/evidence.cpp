/*
 * Turns the library's per-tool descriptors into a table of signatures and tests log text against
 * it. The table is built on the first call that needs it and stays unchanged, so the lookup by
 * tool name can hold pointers into it. Code shapes and program names are matched as separate
 * tokens, with boundary checks that depend on the characters at the edges of the match, while
 * words are plain substring searches. SamplePoints weighs names and words over a whole sample.
 * SpanHasCode and NamesOwnFile answer for one span of text and one file name, and leave the points
 * to their caller.
 */
#include "cli/evidence.h"

#include <map>

#include "cli/text.h"
#include "host/doviriva.h"

namespace cli {

namespace {

// Plain ASCII ranges, whatever the locale: a byte of a multi-byte UTF-8 letter is not alphanumeric
// here, so it counts as a token boundary in the checks below.
bool AlphaNumeric(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
bool Digit(char c) { return c >= '0' && c <= '9'; }

// Where a code of `shape` that starts at `at` ends, or npos.
size_t MatchShape(const std::string& text, size_t at, const std::string& shape) {
  // Walks the shape and the text together without backtracking. With "LNK9" on "LNK2019:" from 0,
  // the three letters match one by one, the 9 takes all of "2019", and 7 is returned, the position
  // of the colon. As a run takes every digit there is, a shape with a 9 right after another 9
  // cannot match.
  for (char s : shape) {
    if (s == '9') {
      // A run needs at least one digit: "C9" does not match "C:" or a "C" that ends the text.
      if (at >= text.size() || !Digit(text[at])) return std::string::npos;
      while (at < text.size() && Digit(text[at])) ++at;
    } else {
      // Literals are compared with case, so "c4101" has no code of shape "C9".
      if (at >= text.size() || text[at] != s) return std::string::npos;
      ++at;
    }
  }
  // One past the last matched character, which may equal text.size(); the caller checks that
  // before it reads there.
  return at;
}

// Every tool's evidence, as its descriptor in the library gives it.
std::vector<Signature> Read() {
  std::vector<Signature> table;
  // Items are asked for by rising index until the library returns null, which ends the list; a
  // null at index 0 gives an empty one. Each item is copied into a string of the table's own.
  auto list = [](int tool, int which) {
    std::vector<std::string> out;
    for (int n = 0; const char* item = dv_tool_item(tool, which, n); ++n) out.push_back(item);
    return out;
  };
  for (int i = 0; i < dv_tool_count(); ++i) {
    Signature s;
    s.tool = dv_tool_name(i);
    s.codes = list(i, DV_CODES);
    s.names = list(i, DV_NAMES);
    s.words = list(i, DV_WORDS);
    s.files = list(i, DV_FILES);
    // A tool without evidence of any kind gets no entry, which is why SignatureOf can return null
    // for a tool the library knows.
    if (!s.codes.empty() || !s.names.empty() || !s.words.empty() || !s.files.empty()) table.push_back(std::move(s));
  }
  return table;
}

}  // namespace

const std::vector<Signature>& Signatures() {
  // A function-local static: the first call builds it, and the language makes other threads wait
  // for that. The vector must not change afterwards, because SignatureOf keeps addresses of its
  // elements.
  static const std::vector<Signature> table = Read();
  return table;
}

const Signature* SignatureOf(const std::string& tool) {
  // Built once from Signatures(), whose table lives until the program exits, so the returned
  // pointers stay valid and the caller does not own them. If two entries had the same tool name,
  // the later one would be found.
  static const std::map<std::string, const Signature*> by_tool = [] {
    std::map<std::string, const Signature*> m;
    for (const Signature& s : Signatures()) m[s.tool] = &s;
    return m;
  }();
  auto it = by_tool.find(tool);
  return it == by_tool.end() ? nullptr : it->second;
}

// Tries every position as a start and accepts the first match that stands as a token. In "error
// C4101:" with "C9", the C at 6 follows a blank, the match ends at 11 before the colon, and the
// result is true. A refused candidate only moves the search on, so a later code in the same text
// is still found.
bool HasCodeOfShape(const std::string& text, const std::string& shape) {
  // Must come first: the loop reads shape[0], and an empty shape would match with no characters,
  // leaving no last character for the check at the end of the match.
  if (shape.empty()) return false;
  // Candidates start where the shape's first literal stands, or at a digit.
  for (size_t at = 0; at < text.size(); ++at) {
    if (shape[0] != '9' && text[at] != shape[0]) continue;
    // Refuses a start inside a longer token, such as the C of "XC4101". The check applies only
    // when the code itself starts with a letter or digit: "#1532-D" may follow a letter directly,
    // as '#' already separates the two.
    if (at > 0 && AlphaNumeric(text[at - 1]) && AlphaNumeric(text[at])) continue;
    if (shape[0] == '9' && at > 0 && Digit(text[at - 1])) continue;
    size_t end = MatchShape(text, at, shape);
    if (end == std::string::npos) continue;
    // The same rule at the other end: "W9" matches the "W3" of "W3C" but is refused because a C
    // follows. text[end - 1] is the last matched character, so a shape that ends in punctuation
    // may have anything after it.
    if (end < text.size() && AlphaNumeric(text[end]) && AlphaNumeric(text[end - 1])) continue;
    return true;
  }
  return false;
}

// The text must already be in lower case, since only the name is lowered here; this spares
// lowering a large sample again for each name. The name must not be empty, because its last
// character is read.
bool HasName(const std::string& lower_text, const std::string& name) {
  const std::string lower = Lower(name);
  for (size_t at = lower_text.find(lower); at != std::string::npos; at = lower_text.find(lower, at + 1)) {
    size_t end = at + lower.size();
    // "clang" is not named in "clang-tidy", nor "dcc" in "dcc32".
    auto word = [](char c) { return AlphaNumeric(c) || c == '-' || c == '_'; };
    // '-' and '_' count as parts of a word here, unlike in HasCodeOfShape, but only next to a name
    // whose own edge is a letter or digit. "gcc" is therefore refused in "gcc-12", while "g++" is
    // accepted in "g++-12", because it ends in '+'.
    bool before = at > 0 && word(lower_text[at - 1]) && AlphaNumeric(lower[0]);
    bool after = end < lower_text.size() && word(lower_text[end]) && AlphaNumeric(lower.back());
    if (!before && !after) return true;
  }
  return false;
}

bool NamesOwnFile(const Signature& signature, const std::string& file) {
  // Both separators are accepted whatever the platform, since a log may come from another system:
  // "src\Unit1.PAS" gives the leaf "Unit1.PAS".
  const size_t slash = file.find_last_of("/\\");
  const std::string leaf = slash == std::string::npos ? file : file.substr(slash + 1);
  const size_t dot = leaf.rfind('.');
  // The extension keeps its dot and is lowered, so "Unit1.PAS" gives ".pas". A leaf whose only dot
  // comes first, such as ".py", has no extension and does not count as a Python source.
  const std::string extension = dot == std::string::npos || dot == 0 ? "" : Lower(leaf.substr(dot));
  // An entry that starts with a dot is compared with the lowered extension, so it has to be
  // written in lower case in the table. Other entries must equal the whole leaf, case included:
  // "docker/Dockerfile" matches "Dockerfile", "dockerfile" does not.
  for (const std::string& own : signature.files)
    if (own[0] == '.' ? own == extension : own == leaf) return true;
  return false;
}

// Picks the first kind of evidence present, in the order codes, names, words. A signature that has
// source files alone gives an empty string, which the caller has to expect.
std::string TellingLine(const Signature& s) {
  if (!s.codes.empty()) {
    std::string example;
    // Each 9 of the shape becomes "1234" and the rest is kept: "C9" gives "C1234" and "#9-D" gives
    // "#1234-D".
    for (char c : s.codes[0]) example += c == '9' ? std::string("1234") : std::string(1, c);
    return "a code like " + example;
  }
  if (!s.names.empty()) return "its name or banner «" + s.names[0] + "»";
  if (!s.words.empty()) return "the words «" + s.words[0] + "»";
  return "";
}

}  // namespace cli

namespace cli {

// Tells whether there is a code, not how many: the first shape that matches ends the search, so a
// span with several codes counts once.
bool SpanHasCode(const Signature& signature, const std::string& span) {
  for (const std::string& shape : signature.codes)
    if (HasCodeOfShape(span, shape)) return true;
  return false;
}

// `lower_seen` must be `seen` in lower case: names are looked for in the first, words in the
// second with their case kept. The result is 0, 60, 120 or 180, as each kind adds its points at
// most once.
int SamplePoints(const Signature& signature, const std::string& seen, const std::string& lower_seen,
                 bool* named) {
  int points = 0;
  bool has_name = false;
  for (const std::string& name : signature.names)
    if (HasName(lower_seen, name)) {
      has_name = true;
      points += kNamePoints;
      // One name is enough: a sample that holds both "gcc" and "cc1" adds 120 points, not 240.
      break;
    }
  // A bare substring search without token boundaries, because the entries include fragments such
  // as "[-W" that have none.
  for (const std::string& word : signature.words)
    if (seen.find(word) != std::string::npos) {
      points += kWordPoints;
      break;
    }
  // Reports a name match alone; points that come from a word leave it false. It is written in both
  // cases, so the caller need not set it beforehand.
  if (named) *named = has_name;
  return points;
}

}  // namespace cli
