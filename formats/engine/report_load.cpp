// Loading a report kind: the keys of a format file with `report`, each path
// parsed once, each pattern compiled once; a refusal names the key's place.
#include <re2/re2.h>

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "formats/engine/compiled.h"
#include "formats/engine/report.h"

namespace formats {
namespace {

// Being [[noreturn]], it lets callers such as ParseLevel end on a refusal without a return value,
// and lets code after a check rely on it having held. The node passed in supplies the reported
// place, so pass the one nearest the mistake.
[[noreturn]] void Refuse(const toml::node& at, const std::string& reason) {
  throw toml::parse_error(reason.c_str(), at.source());
}

// Reports the place of the key itself rather than of its value. The text in `where` goes straight
// after the quoted key, so callers start it with a space. A key added to the format has to be
// added to the matching list here, or files using it are refused.
void CheckKeys(const toml::table& table, std::initializer_list<const char*> known, const std::string& where) {
  for (auto&& [key, value] : table) {
    (void)value;
    const std::string_view k = key.str();
    if (std::none_of(known.begin(), known.end(), [&](const char* w) { return k == w; })) {
      std::string list;
      for (const char* w : known) list += (list.empty() ? "" : ", ") + std::string(w);
      throw toml::parse_error(("unknown key '" + std::string(k) + "'" + where + " (known: " + list + ")").c_str(),
                              key.source());
    }
  }
}

std::string AsString(const toml::node& node, const std::string& what) {
  if (!node.is_string()) Refuse(node, what + ": expected a string");
  return node.as_string()->get();
}

// A lone string counts as a list of one, so "a" and ["a"] load alike. A wrong element is refused
// at its own place, not the array's. An empty array gives an empty list, which the caller has to
// judge: [[drop]], for one, refuses it unless `missing` is true.
std::vector<std::string> StringList(const toml::node& node, const std::string& what) {
  std::vector<std::string> out;
  if (node.is_string()) return {node.as_string()->get()};
  if (!node.is_array()) Refuse(node, what + ": expected a string or a list of strings");
  for (const toml::node& n : *node.as_array()) out.push_back(AsString(n, what));
  return out;
}

void CheckName(const toml::node& node, const std::string& name, const char* what) {
  if (name.empty()) Refuse(node, std::string(what) + ": empty");
  // The loop variable is unsigned because std::isalnum is undefined for negative values, which a
  // plain char can hold for bytes above 127.
  for (unsigned char ch : name)
    if (!std::isalnum(ch) && ch != '_' && ch != '-' && ch != '.' && ch != '+')
      Refuse(node, std::string(what) + " '" + name + "': only letters, digits and _ - . + are allowed");
}

// The comparison is case-sensitive: "Error" is refused. Only the words on the left side of
// [levels] are folded to lower case, not the levels they stand for.
Level ParseLevel(const toml::node& node, const std::string& what) {
  const std::string s = AsString(node, what);
  if (s == "error") return Level::kError;
  if (s == "warning") return Level::kWarning;
  if (s == "note") return Level::kNote;
  Refuse(node, what + ": '" + s + "' is not one of error, warning, note");
}

// "a.b[0].c[key=value]" and, in the items path, "[]" and "*".
std::vector<JsonStep> ParseJsonPath(const toml::node& at, std::string_view p, bool items) {
  // One pass over the text with `i` at the start of the next piece. For "a.b[0]" it yields a name
  // step "a", skips the dot, then a name step "b" and an index step 0. An empty path would give no
  // steps at all, so callers refuse empty text before coming here.
  std::vector<JsonStep> steps;
  size_t i = 0;
  auto bad = [&](const std::string& why) { Refuse(at, "path '" + std::string(p) + "': " + why); };
  while (i < p.size()) {
    if (p[i] == '.') {
      // A dot needs a step before it and text after it, so ".a" and "a." are both refused. This
      // also refuses a bare ".", which is why the items loop in LoadReportSpec handles that
      // spelling itself.
      if (steps.empty() || i + 1 >= p.size()) bad("a '.' with no name beside it");
      ++i;
      continue;
    }
    if (p[i] == '[') {
      const size_t close = p.find(']', i);
      if (close == std::string_view::npos) bad("'[' without ']'");
      std::string_view inside = p.substr(i + 1, close - i - 1);
      JsonStep s;
      if (inside.empty()) {
        if (!items) bad("'[]' (every element) belongs in the items path only");
        s.kind = JsonStep::kEach;
      } else if (size_t eq = inside.find('='); eq != std::string_view::npos) {
        s.kind = JsonStep::kSelect;
        s.key = inside.substr(0, eq);
        s.value = inside.substr(eq + 1);
      } else {
        // Nine digits at most keep the number at or below 999999999, which fits a 32-bit unsigned
        // long, so std::stoul cannot throw out_of_range. The empty case has been taken above;
        // std::all_of would accept it.
        if (!std::all_of(inside.begin(), inside.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            inside.size() > 9)
          bad("'[" + std::string(inside) + "]' is neither an index nor key=value");
        s.kind = JsonStep::kIndex;
        s.index = std::stoul(std::string(inside));
      }
      steps.push_back(s);
      i = close + 1;
      continue;
    }
    // A name runs to the next '.' or '[', so neither character can be part of one. "*" and "$key"
    // are special only as whole names: "a*" is an ordinary member name and sets just the key,
    // leaving the step's kind at its default.
    size_t end = i;
    while (end < p.size() && p[end] != '.' && p[end] != '[') ++end;
    std::string_view name = p.substr(i, end - i);
    JsonStep s;
    if (name == "*") {
      if (!items) bad("'*' (every member) belongs in the items path only");
      s.kind = JsonStep::kMembers;
    } else if (name == "$key") {
      if (items) bad("'$key' names a member in a field, not in the items path");
      s.kind = JsonStep::kMemberName;
    } else {
      s.key = name;
    }
    steps.push_back(s);
    i = end;
  }
  return steps;
}

std::vector<std::string> ParseXmlPath(const toml::node& at, std::string_view p, bool items) {
  std::vector<std::string> steps;
  size_t i = 0;
  // The bound is <= so that a trailing slash is noticed: for "a/" the second round starts at i =
  // 2, the size, finds an empty step and refuses it. For "a/@b" the steps are "a" and "@b", and i
  // then becomes 5, past the size of 4, which ends the loop. An empty path is refused in the same
  // way, so a returned path has at least one step that isn't empty.
  while (i <= p.size()) {
    size_t end = p.find('/', i);
    if (end == std::string_view::npos) end = p.size();
    std::string step(p.substr(i, end - i));
    if (step.empty()) Refuse(at, "path '" + std::string(p) + "': an empty step");
    const bool last = end == p.size();
    // These three forms read a value instead of leading to an element. They may only come last in
    // a field's path and never in an items path, which has to end at an element.
    const bool leaf = step[0] == '@' || step == "text()" || step == "name()";
    if (leaf && (items || !last)) Refuse(at, "path '" + std::string(p) + "': '" + step + "' ends a field's path");
    steps.push_back(step);
    i = end + 1;
  }
  return steps;
}

// Builds the ordered list of ways to get one value, written as alternatives between bars. A
// returned field has at least one way, since even an empty string leaves one part, and that part
// is refused as an empty path. The report kind decides which path parser runs, so it has to be
// known before any field is parsed.
Field ParseField(const toml::node& node, const std::string& what, ReportKind kind) {
  Field f;
  const std::string text = AsString(node, what);
  // Alternatives are split at '|' outside quotes.
  std::vector<std::string> parts;
  std::string cur;
  bool quoted = false;
  for (char ch : text) {
    // The quote toggles the state and is still copied into the part, because the loop below knows
    // a literal by its quotes. For "a|'x|y'" the parts are "a" and "'x|y'", and the second becomes
    // the literal text x|y.
    if (ch == '\'') quoted = !quoted;
    if (ch == '|' && !quoted) {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += ch;
    }
  }
  parts.push_back(cur);
  for (std::string_view part : parts) {
    FieldWay w;
    // The length test keeps a single quote character from counting as both the opening and the
    // closing one. The empty literal '' is allowed and gives an empty text.
    if (part.size() >= 2 && part.front() == '\'' && part.back() == '\'') {
      w.literal = true;
      w.text = part.substr(1, part.size() - 2);
      f.ways.push_back(w);
      continue;
    }
    // Each leading "../" is counted and cut off, so "../../@name" gives up = 2 and leaves "@name"
    // to be parsed. This happens before the "@rule." test, which can then refuse the two together.
    while (part.substr(0, 3) == "../") {
      ++w.up;
      part.remove_prefix(3);
    }
    if (part.substr(0, 6) == "@rule.") {
      if (kind != ReportKind::kJson || w.up) Refuse(node, what + ": '@rule.' starts a JSON field's path");
      w.rule = true;
      part.remove_prefix(6);
    }
    if (part.empty()) Refuse(node, what + ": an empty path");
    if (kind == ReportKind::kJson)
      w.json = ParseJsonPath(node, part, false);
    else
      w.xml = ParseXmlPath(node, part, false);
    f.ways.push_back(std::move(w));
  }
  return f;
}

}  // namespace

// Writes the name, description, sample, aliases and levels into `c` and returns the rest as a new
// spec. The report kind is settled first, because every path and several keys depend on it. A
// refusal throws, and `c` may by then be partly filled. With `compile` false the split patterns
// are neither compiled nor checked.
std::shared_ptr<const ReportSpec> LoadReportSpec(const toml::table& root, Compiled* c, bool compile) {
  CheckKeys(root,
            {"name", "aliases", "description", "sample", "report", "comment", "uris", "line_base", "column_base",
             "default_level", "levels", "items", "fields", "rules", "split", "drop", "recognise"},
            " in a report kind");
  auto spec = std::make_shared<ReportSpec>();
  // Once this has returned for a key, later root.get calls for the same key cannot be null, which
  // is why they are dereferenced without a test.
  auto required = [&](const char* key) -> const toml::node& {
    const toml::node* n = root.get(key);
    if (!n) Refuse(root, "missing key '" + std::string(key) + "' in a report kind");
    return *n;
  };
  const std::string kind = AsString(required("report"), "report");
  if (kind == "json")
    spec->kind = ReportKind::kJson;
  else if (kind == "xml")
    spec->kind = ReportKind::kXml;
  else
    Refuse(*root.get("report"), "report: '" + kind + "' is not one of json, xml");
  c->name = AsString(required("name"), "name");
  CheckName(*root.get("name"), c->name, "name");
  c->description = AsString(required("description"), "description");
  c->sample = AsString(required("sample"), "sample");
  if (const toml::node* n = root.get("aliases")) {
    if (!n->is_array()) Refuse(*n, "aliases: expected a list of strings");
    for (const toml::node& a : *n->as_array()) {
      c->aliases.push_back(AsString(a, "alias"));
      CheckName(a, c->aliases.back(), "alias");
    }
  }
  for (const char* key : {"line_base", "column_base"}) {
    if (const toml::node* n = root.get(key)) {
      if (!n->is_integer() || (n->as_integer()->get() != 0 && n->as_integer()->get() != 1))
        Refuse(*n, std::string(key) + ": expected 0 or 1");
      (key[0] == 'l' ? spec->line_base : spec->column_base) = static_cast<int>(n->as_integer()->get());
    }
  }
  c->default_level = Level::kWarning;
  if (const toml::node* n = root.get("default_level")) c->default_level = ParseLevel(*n, "default_level");
  if (const toml::node* n = root.get("levels")) {
    if (!n->is_table()) Refuse(*n, "levels: expected a table");
    for (auto&& [word, level] : *n->as_table()) {
      std::string w(word.str());
      // Report words are stored in lower case, so whatever looks them up has to fold its word too.
      // The refusal message keeps the spelling from the file.
      std::transform(w.begin(), w.end(), w.begin(), [](unsigned char ch) { return std::tolower(ch); });
      c->levels.emplace_back(w, ParseLevel(level, "level of '" + std::string(word.str()) + "'"));
    }
  }
  if (const toml::node* n = root.get("uris")) {
    if (!n->is_boolean()) Refuse(*n, "uris: expected true or false");
    spec->uris = n->as_boolean()->get();
  }
  if (const toml::node* n = root.get("comment")) {
    if (spec->kind != ReportKind::kJson) Refuse(*n, "comment: for JSON reports only");
    spec->comment = AsString(*n, "comment");
    if (spec->comment.empty()) Refuse(*n, "comment: empty");
  }
  for (const std::string& p : StringList(required("items"), "items")) {
    if (p.empty()) Refuse(*root.get("items"), "items: an empty path");
    if (spec->kind == ReportKind::kJson)
      spec->json_items.push_back(p == "." ? std::vector<JsonStep>{} : ParseJsonPath(*root.get("items"), p, true));
    else
      spec->xml_items.push_back(ParseXmlPath(*root.get("items"), p, true));
  }

  const toml::node& fields_node = required("fields");
  if (!fields_node.is_table()) Refuse(fields_node, "fields: expected a table");
  const toml::table& fields = *fields_node.as_table();
  CheckKeys(fields,
            {"file", "line", "column", "end_line", "end_column", "level", "code", "text", "help", "help_uri", "tool",
             "tool_version", "tool_uri", "rule", "fingerprints", "partial_fingerprints", "related"},
            " in [fields]");
  struct Named {
    const char* key;
    Field* field;
  };
  // Ties each key to its member, so one loop parses them all. A new field needs a line here and in
  // the CheckKeys list above: without the first it would be accepted and ignored, without the
  // second refused. Absent keys leave their field as it was constructed.
  for (Named n : std::initializer_list<Named>{{"file", &spec->file},
                                              {"line", &spec->line},
                                              {"column", &spec->column},
                                              {"end_line", &spec->end_line},
                                              {"end_column", &spec->end_column},
                                              {"level", &spec->level},
                                              {"code", &spec->code},
                                              {"text", &spec->text},
                                              {"help", &spec->help},
                                              {"help_uri", &spec->help_uri},
                                              {"tool", &spec->tool},
                                              {"tool_version", &spec->tool_version},
                                              {"tool_uri", &spec->tool_uri},
                                              {"rule", &spec->rule},
                                              {"fingerprints", &spec->fingerprints},
                                              {"partial_fingerprints", &spec->partial_fingerprints},
                                              {"related", &spec->related}})
    if (const toml::node* f = fields.get(n.key)) *n.field = ParseField(*f, n.key, spec->kind);
  if (!spec->text.given()) Refuse(fields_node, "missing key 'text' in [fields]");

  if (const toml::node* n = root.get("rules")) {
    if (spec->kind != ReportKind::kJson || !n->is_table()) Refuse(*n, "rules: a table, for JSON reports");
    const toml::table& t = *n->as_table();
    CheckKeys(t, {"path", "id", "by_id", "by_index"}, " in [rules]");
    for (const char* key : {"path", "id"})
      if (!t.get(key)) Refuse(*n, "missing key '" + std::string(key) + "' in [rules]");
    spec->rules = ParseField(*t.get("path"), "rules path", spec->kind);
    spec->rule_id = ParseField(*t.get("id"), "rules id", spec->kind);
    // Writes to the same member as `rule` in [fields], and comes later, so `by_id` replaces that
    // one when both are given.
    if (const toml::node* by = t.get("by_id")) spec->rule = ParseField(*by, "by_id", spec->kind);
    if (const toml::node* by = t.get("by_index")) spec->rule_index = ParseField(*by, "by_index", spec->kind);
  }
  if (const toml::node* n = root.get("split")) {
    if (!n->is_array_of_tables()) Refuse(*n, "split: expected [[split]] tables");
    for (const toml::node& e : *n->as_array()) {
      const toml::table& t = *e.as_table();
      CheckKeys(t, {"from", "pattern"}, " in [[split]]");
      if (!t.get("from") || !t.get("pattern")) Refuse(e, "[[split]] needs 'from' and 'pattern'");
      Split s;
      s.from = ParseField(*t.get("from"), "split from", spec->kind);
      const std::string pattern = AsString(*t.get("pattern"), "split pattern");
      // The split is still recorded, with its source field but no pattern, so the splits keep
      // their number and order. A pattern that isn't a string has been refused by this point in
      // either mode.
      if (!compile) {  // checked and compiled by the compiling load
        spec->splits.push_back(std::move(s));
        continue;
      }
      s.pattern = std::make_shared<RE2>(pattern, PatternOptions());
      if (!s.pattern->ok()) Refuse(*t.get("pattern"), "bad pattern: " + s.pattern->error());
      // A named group picks the field its text goes to, so a misspelt name is refused here.
      // Unnamed groups are not in this map and pass unchecked.
      for (const auto& named : s.pattern->NamedCapturingGroups()) {
        const std::string& group = named.first;  // a binding cannot be captured by clang before 16
        static const char* const kKnown[] = {"file", "line", "column", "end_line", "end_column", "level", "code", "text"};
        if (std::none_of(std::begin(kKnown), std::end(kKnown), [&](const char* k) { return group == k; }))
          Refuse(*t.get("pattern"), "unknown group '" + group + "' in split pattern");
      }
      spec->splits.push_back(std::move(s));
    }
  }
  if (const toml::node* n = root.get("drop")) {
    if (!n->is_array_of_tables()) Refuse(*n, "drop: expected [[drop]] tables");
    for (const toml::node& e : *n->as_array()) {
      const toml::table& t = *e.as_table();
      CheckKeys(t, {"field", "values", "missing"}, " in [[drop]]");
      if (!t.get("field")) Refuse(e, "missing key 'field' in [[drop]]");
      Drop d;
      d.field = ParseField(*t.get("field"), "drop field", spec->kind);
      if (const toml::node* v = t.get("values")) d.values = StringList(*v, "drop values");
      if (const toml::node* m = t.get("missing")) {
        if (!m->is_boolean()) Refuse(*m, "missing: expected true or false");
        d.missing = m->as_boolean()->get();
      }
      // A rule with neither condition could match nothing. `missing = false` alone, or an empty
      // `values` list alone, is refused as well.
      if (d.values.empty() && !d.missing) Refuse(e, "[[drop]] needs 'values' or 'missing = true'");
      spec->drops.push_back(std::move(d));
    }
  }
  if (const toml::node* n = root.get("recognise")) {
    if (!n->is_table()) Refuse(*n, "recognise: expected a table");
    const toml::table& t = *n->as_table();
    CheckKeys(t, {"keys", "element_keys", "root"}, " in [recognise]");
    // Each string becomes one inner list, cut at its bars: ["a|b", "c"] gives {{"a","b"},{"c"}}.
    // Inside the loop, `i` is the start of the current piece, and the push after the loop adds
    // what follows the last bar, or the whole string when there is none.
    auto alternatives = [&](const char* key, std::vector<std::vector<std::string>>* out) {
      if (const toml::node* k = t.get(key)) {
        if (spec->kind != ReportKind::kJson) Refuse(*k, std::string(key) + ": for JSON reports");
        for (const std::string& s : StringList(*k, key)) {
          std::vector<std::string> alt;
          size_t i = 0;
          for (size_t bar; (bar = s.find('|', i)) != std::string::npos; i = bar + 1) alt.push_back(s.substr(i, bar - i));
          alt.push_back(s.substr(i));
          out->push_back(std::move(alt));
        }
      }
    };
    alternatives("keys", &spec->json_keys);
    alternatives("element_keys", &spec->json_element_keys);
    if (const toml::node* r = t.get("root")) {
      if (spec->kind != ReportKind::kXml) Refuse(*r, "root: for XML reports");
      spec->xml_roots = StringList(*r, "root");
    }
  }
  return spec;
}

}  // namespace formats
