// Report kinds: a finding's fields into a Message, and the look at the start
// of a file that tells which report kind it is.
#include "formats/engine/report.h"

#include <re2/re2.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "formats/engine/compiled.h"
#include "formats/engine/report_fill.h"

namespace formats {

namespace {

// A whole number at the start of the value ("12", "12.0"); 0 for none.
int32_t NumberOf(const std::optional<std::string>& v) {
  if (!v) return 0;
  const char* s = v->c_str();
  while (*s == ' ') ++s;
  if (*s < '0' || *s > '9') return 0;
  char* end = nullptr;
  long long n = std::strtoll(s, &end, 10);
  return n > 0 && n <= INT32_MAX ? static_cast<int32_t>(n) : 0;
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return std::tolower(ch); });
  return s;
}

int Hex(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// "file:///src/a%20b.c" is /src/a b.c ("file:///C:/x.c" is C:/x.c); with
// `uris`, every name is a URI reference whose %XX stand for bytes.
std::string FileName(const std::string& name, bool uris) {
  std::string_view s = name;
  bool uri = uris;
  if (s.size() > 5 && (s.substr(0, 5) == "file:" || s.substr(0, 5) == "FILE:")) {
    uri = true;
    s.remove_prefix(5);
    if (s.substr(0, 2) == "//") {
      s.remove_prefix(2);
      if (s.substr(0, 9) == "localhost") s.remove_prefix(9);
    }
    if (s.size() >= 3 && s[0] == '/' && s[2] == ':' && std::isalpha(static_cast<unsigned char>(s[1])))
      s.remove_prefix(1);
  }
  if (!uri) return name;
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() + 0 && Hex(s[i + 1]) >= 0 && Hex(s[i + 2]) >= 0) {
      out += static_cast<char>(Hex(s[i + 1]) * 16 + Hex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

bool FillFinding(const Compiled& c, const FieldGetter& get, Message* m) {
  const ReportSpec& spec = *c.report;
  for (const Drop& d : spec.drops) {
    std::optional<std::string> v = get(d.field);
    if (!v) {
      if (d.missing) return false;
      continue;
    }
    if (std::find(d.values.begin(), d.values.end(), *v) != d.values.end()) return false;
  }
  *m = Message();
  // Values as the report holds them but for the blanks and line ends
  // around them (XML text stands on lines of its own).
  auto text_of = [&](const Field& f, std::string* out) {
    if (!f.given()) return;
    if (std::optional<std::string> v = get(f)) {
      const size_t first = v->find_first_not_of(" \t\r\n");
      if (first == std::string::npos) return;
      *out = v->substr(first, v->find_last_not_of(" \t\r\n") - first + 1);
    }
  };
  auto number_of = [&](const Field& f, int base, int32_t* out) {
    if (!f.given()) return;
    std::optional<std::string> v = get(f);
    const int32_t n = NumberOf(v);
    // Counted from 0: 0 is the first line or column.
    const bool zero = v && v->find_first_not_of(' ') != std::string::npos && (*v)[v->find_first_not_of(' ')] == '0';
    if (base == 0 && (n > 0 || zero) && n < INT32_MAX)
      *out = n + 1;
    else
      *out = n;
  };
  text_of(spec.file, &m->file);
  number_of(spec.line, spec.line_base, &m->line);
  number_of(spec.column, spec.column_base, &m->column);
  number_of(spec.end_line, spec.line_base, &m->end_line);
  number_of(spec.end_column, spec.column_base, &m->end_column);
  std::string level_word;
  text_of(spec.level, &level_word);
  text_of(spec.code, &m->code);
  text_of(spec.text, &m->text);
  text_of(spec.help, &m->help);
  text_of(spec.help_uri, &m->help_uri);
  text_of(spec.tool, &m->tool);
  text_of(spec.tool_version, &m->tool_version);
  text_of(spec.tool_uri, &m->tool_uri);
  text_of(spec.rule_id.given() ? spec.rule : Field(), &m->rule);
  text_of(spec.fingerprints, &m->fingerprints);
  text_of(spec.partial_fingerprints, &m->partial_fingerprints);
  text_of(spec.related, &m->related);
  // A field that holds several ("a.go:7:2: text") fills those still empty.
  for (const Split& s : spec.splits) {
    std::optional<std::string> v = get(s.from);
    if (!v) continue;
    const RE2& re = *s.pattern;
    std::vector<re2::StringPiece> groups(re.NumberOfCapturingGroups() + 1);
    if (!re.Match(*v, 0, v->size(), RE2::ANCHOR_BOTH, groups.data(), static_cast<int>(groups.size()))) continue;
    for (const auto& [name, index] : re.NamedCapturingGroups()) {
      const re2::StringPiece g = groups[index];
      if (g.empty()) continue;
      const std::string value(g.data(), g.size());
      if (name == "file" && m->file.empty()) m->file = value;
      if (name == "line" && !m->line) m->line = NumberOf(value);
      if (name == "column" && !m->column) m->column = NumberOf(value);
      if (name == "end_line" && !m->end_line) m->end_line = NumberOf(value);
      if (name == "end_column" && !m->end_column) m->end_column = NumberOf(value);
      if (name == "level" && level_word.empty()) level_word = value;
      if (name == "code" && m->code.empty()) m->code = value;
      if (name == "text" && m->text.empty()) m->text = value;
    }
  }
  m->level = c.default_level;
  if (!level_word.empty()) {
    const std::string w = Lower(level_word);
    bool known = false;
    for (const auto& [word, level] : c.levels)
      if (word == w) {
        m->level = level;
        known = true;
        break;
      }
    if (!known && w == "error") m->level = Level::kError;
    if (!known && w == "warning") m->level = Level::kWarning;
    if (!known && w == "note") m->level = Level::kNote;
  }
  if (m->end_line && m->end_line < m->line) m->end_line = 0;
  m->file = FileName(m->file, spec.uris);
  return true;
}

namespace {

bool Blank(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; }

// The JSON string starting at `i` (its opening quote), unescaped as far as
// names need; `i` ends past its closing quote. False when it is cut short.
bool ReadString(std::string_view s, size_t& i, std::string* out) {
  ++i;
  out->clear();
  while (i < s.size()) {
    char ch = s[i++];
    if (ch == '"') return true;
    if (ch == '\\' && i < s.size()) {
      char e = s[i++];
      out->push_back(e == 'n' ? '\n' : e == 't' ? '\t' : e);
      continue;
    }
    out->push_back(ch);
  }
  return false;
}

// The member names of the object at `i` (its '{'), at its own depth only.
void KeysOf(std::string_view s, size_t i, std::vector<std::string>* keys) {
  int depth = 0;
  bool expect_key = false;
  std::string str;
  for (; i < s.size(); ++i) {
    char ch = s[i];
    if (ch == '"') {
      if (!ReadString(s, i, &str)) return;
      --i;
      if (depth == 1 && expect_key) {
        size_t j = i + 1;
        while (j < s.size() && Blank(s[j])) ++j;
        if (j < s.size() && s[j] == ':') keys->push_back(str);
      }
      expect_key = false;
      continue;
    }
    if (ch == '{' || ch == '[') {
      ++depth;
      expect_key = ch == '{' && depth == 1;
    } else if (ch == '}' || ch == ']') {
      if (--depth <= 0) return;
    } else if (ch == ',' && depth == 1) {
      expect_key = true;
    }
  }
}

}  // namespace

ReportShape ShapeOf(std::string_view s) {
  ReportShape shape;
  size_t i = 0;
  if (s.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
  // Lines of text before the report (a "# package" line of go vet) do not
  // hide it: the first line that opens a JSON value or an element counts.
  for (int lines = 0; i < s.size() && lines < 20;) {
    while (i < s.size() && Blank(s[i])) ++i;
    if (i >= s.size()) break;
    if (s[i] == '{' || s[i] == '[' || s[i] == '<') break;
    size_t eol = s.find('\n', i);
    i = eol == std::string_view::npos ? s.size() : eol + 1;
    ++lines;
  }
  if (i >= s.size()) return shape;
  if (s[i] == '<') {
    // Past the declaration, comments and the doctype to the root element.
    while (i < s.size()) {
      size_t lt = s.find('<', i);
      if (lt == std::string_view::npos || lt + 1 >= s.size()) return shape;
      char next = s[lt + 1];
      if (next == '?' || next == '!') {
        size_t gt = s.find('>', lt);
        if (gt == std::string_view::npos) return shape;
        i = gt + 1;
        continue;
      }
      size_t end = lt + 1;
      while (end < s.size() && !Blank(s[end]) && s[end] != '>' && s[end] != '/') ++end;
      shape.xml = true;
      shape.root = std::string(s.substr(lt + 1, end - lt - 1));
      if (size_t colon = shape.root.find(':'); colon != std::string::npos) shape.root.erase(0, colon + 1);
      return shape;
    }
    return shape;
  }
  shape.json = true;
  if (s[i] == '[') {
    shape.array = true;
    ++i;
    while (i < s.size() && Blank(s[i])) ++i;
    if (i >= s.size() || s[i] != '{') return shape;
  }
  KeysOf(s, i, &shape.keys);
  return shape;
}

int Recognises(const ReportSpec& spec, const ReportShape& shape) {
  if (shape.xml) {
    if (spec.kind != ReportKind::kXml) return 0;
    return std::find(spec.xml_roots.begin(), spec.xml_roots.end(), shape.root) != spec.xml_roots.end() ? 1 : 0;
  }
  if (!shape.json || spec.kind != ReportKind::kJson) return 0;
  const auto& wanted = shape.array ? spec.json_element_keys : spec.json_keys;
  if (wanted.empty()) return 0;
  for (const auto& alternatives : wanted)
    if (std::none_of(alternatives.begin(), alternatives.end(), [&](const std::string& k) {
          return std::find(shape.keys.begin(), shape.keys.end(), k) != shape.keys.end();
        }))
      return 0;
  return static_cast<int>(wanted.size());
}

bool Format::report() const { return c_->report != nullptr; }

int Format::Recognises(std::string_view sample) const {
  return c_->report ? formats::Recognises(*c_->report, ShapeOf(sample)) : 0;
}

const Format* Catalog::RecogniseReport(std::string_view sample) const {
  const ReportShape shape = ShapeOf(sample);
  const Format* best = nullptr;
  int best_score = 0;
  for (const Format& f : formats_) {
    if (!f.report()) continue;
    const int score = formats::Recognises(*f.c_->report, shape);
    if (score > best_score) {
      best = &f;
      best_score = score;
    }
  }
  return best;
}

}  // namespace formats
