// Loading a format file: TOML read with toml++, every key checked against
// the keys its table may hold, every pattern compiled once with RE2 and its
// named groups checked against the groups its rule may take. A refusal
// names the file, the line and column of the offending key or value, and
// the reason.
#include <sys/stat.h>
#include <toml++/toml.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include "formats/engine/compiled.h"
#include "formats/engine/report.h"

namespace formats {

// Turns TOML text into a compiled format, or into a located reason for refusing it. Load reads a
// file and hands its text to LoadText, which parses it and calls Build; Build goes through the
// root table, and each pattern of a rule, there or in a nested table, is compiled by
// CompilePattern. A failed check throws a Refusal that unwinds to LoadText, so no half-built
// format gets out. Build has to fill its rule lists before it joins their patterns into the set
// and the finder, which are both made from those lists.
RE2::Options PatternOptions() {
  RE2::Options opt;
  opt.set_encoding(RE2::Options::EncodingLatin1);
  opt.set_log_errors(false);
  // 16 MiB is the memory budget of each RE2 or set built with these options; a pattern whose
  // program needs more is refused.
  opt.set_max_mem(16 << 20);
  return opt;
}

std::string Error::ToString() const {
  std::string s = file;
  if (line > 0) {
    s += ":" + std::to_string(line);
    if (column > 0) s += ":" + std::to_string(column);
  }
  return s + ": " + reason;
}

namespace {

// Thrown inside the loader only; LoadText turns it into an Error.
struct Refusal {
  // Held by value, because the parsed table is destroyed by the unwinding before LoadText's
  // handler reads the position.
  toml::source_position at;
  std::string reason;
};

// Being noreturn, it lets callers use a pointer right after its null check, and lets ParseLevel
// end without a return.
[[noreturn]] void Refuse(const toml::source_region& at, std::string reason) {
  throw Refusal{at.begin, std::move(reason)};
}

constexpr size_t kMaxKeyParts = 64;  // dots in one key

// The TOML library builds a nested table for each part of a dotted key
// (`a.b.c = 1`, `[a.b.c]`) by recursion: thousands of parts overflow the
// stack. A key of more parts than any format needs is refused before the
// library reads the file, at the line and column of its part past the bound.
// Strings and comments are passed over as TOML reads them; a chain of parts
// is names (bare or quoted) joined by dots, blanks allowed around them.
bool DeepKey(std::string_view text, size_t* line, size_t* column, size_t* open_line = nullptr,
             size_t* open_column = nullptr) {
  size_t ln = 1, line_start = 0, parts = 0;
  bool after_name = false;  // the last thing read was a name (or a quoted one)
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      ++ln;
      line_start = i + 1;
      parts = 0;
      after_name = false;
      continue;
    }
    if (c == '#') {
      while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
      continue;
    }
    if (c == '"' || c == '\'') {
      const bool multi = text.compare(i, 3, std::string(3, c)) == 0;
      const std::string_view close = multi ? std::string_view(c == '"' ? "\"\"\"" : "'''") : std::string_view(&text[i], 1);
      size_t j = i + (multi ? 3 : 1);
      for (; j < text.size(); ++j) {
        if (c == '"' && text[j] == '\\') {
          ++j;
          continue;
        }
        if (text[j] == '\n') {
          if (!multi) {  // an unterminated string: the library refuses it, this says where
            if (open_line && !*open_line) {
              *open_line = ln;
              *open_column = i - line_start + 1;
            }
            break;
          }
          ++ln;
          line_start = j + 1;
        }
        if (text.compare(j, close.size(), close) == 0) break;
      }
      i = std::min(text.size(), j + (multi ? 2 : 0));
      if (i < text.size() && text[i] == '\n') --i;  // read as a line end above
      after_name = true;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r') continue;
    if (c == '.' && after_name) {
      if (++parts > kMaxKeyParts) {
        *line = ln;
        *column = i - line_start + 1;
        return true;
      }
      after_name = false;
      continue;
    }
    const bool name = std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '+' || c == ':';
    if (!name) parts = 0;
    after_name = name;
  }
  return false;
}

std::string Join(std::initializer_list<const char*> words) {
  std::string s;
  for (const char* w : words) s += (s.empty() ? "" : ", ") + std::string(w);
  return s;
}

// The text of `where` is glued straight onto the message, so it is empty or starts with a space.
// The table loaders call this first, so a misspelt "patern" is reported as an unknown key and not
// as a missing "pattern".
void CheckKeys(const toml::table& table, std::initializer_list<const char*> known,
               const std::string& where) {
  for (auto&& [key, value] : table) {
    (void)value;
    const std::string_view key_text = key.str();  // a binding cannot be captured by clang before 16
    bool ok = std::any_of(known.begin(), known.end(), [&](const char* k) { return key_text == k; });
    if (!ok)
      Refuse(key.source(), "unknown key '" + std::string(key.str()) + "'" + where + " (known: " +
                               Join(known) + ")");
  }
}

const toml::table& AsTable(const toml::node& node, const std::string& what) {
  if (!node.is_table()) Refuse(node.source(), what + ": expected a table");
  return *node.as_table();
}

std::string AsString(const toml::node& node, const std::string& what) {
  if (!node.is_string()) Refuse(node.source(), what + ": expected a string");
  return node.as_string()->get();
}

// No conversion is made: 1 or "true" in quotes is refused.
bool AsBool(const toml::node& node, const std::string& what) {
  if (!node.is_boolean()) Refuse(node.source(), what + ": expected true or false");
  return node.as_boolean()->get();
}

// A missing key has no position of its own, so the error points at the table. An empty string
// passes here; CheckName is what refuses an empty name, while description and sample may be empty.
std::string RequiredString(const toml::table& table, const char* key, const std::string& where) {
  const toml::node* n = table.get(key);
  if (!n) Refuse(table.source(), "missing key '" + std::string(key) + "'" + where);
  return AsString(*n, key);
}

// Names and aliases are what users type after --tool.
void CheckName(const toml::node& node, const std::string& name, const char* what) {
  // The loop below would accept an empty name, having no character to object to.
  if (name.empty()) Refuse(node.source(), std::string(what) + ": empty");
  // The bytes are taken as unsigned because isalnum is undefined for negative values other than
  // EOF. "g++" passes, "my tool" is refused for its space.
  for (unsigned char c : name)
    if (!std::isalnum(c) && c != '_' && c != '-' && c != '.' && c != '+')
      Refuse(node.source(), std::string(what) + " '" + name +
                                "': only letters, digits and _ - . + are allowed");
}

// The match is exact, so "Error" is refused.
Level ParseLevel(const toml::node& node, const std::string& what) {
  std::string s = AsString(node, what);
  if (s == "error") return Level::kError;
  if (s == "warning") return Level::kWarning;
  if (s == "note") return Level::kNote;
  Refuse(node.source(), what + ": '" + s + "' is not one of error, warning, note");
}

// A character above ASCII inside [...] would stand for each of its UTF-8
// bytes on its own (the engine reads bytes); refuse it with the way out.
void CheckClasses(const toml::node& node, const std::string& p) {
  bool in_class = false;
  for (size_t i = 0; i < p.size(); ++i) {
    char c = p[i];
    // An escaped character is stepped over whole, so \[ opens no class and \] closes none.
    if (c == '\\') {
      ++i;
      continue;
    }
    if (!in_class && c == '[') {
      in_class = true;
      // A ']' right after '[' or '[^' is a member, not the end.
      if (i + 1 < p.size() && p[i + 1] == '^') ++i;
      // For [^]a] the two steps move i from 0 to 1 and then to 2; the scan resumes at a, and the
      // class closes at index 4.
      if (i + 1 < p.size() && p[i + 1] == ']') ++i;
    } else if (in_class && c == ']') {
      in_class = false;
    } else if (in_class && static_cast<unsigned char>(c) >= 0x80) {
      Refuse(node.source(),
             "bad pattern: a character beyond ASCII inside [...] matches its bytes one by one; "
             "write it as an alternative, e.g. (?:'|\u2019)");
    }
  }
}

// The pattern with its named groups unnamed, so that the patterns of
// several rules can stand in one expression.
std::string WithoutNames(const std::string& p) {
  std::string out;
  bool in_class = false;
  for (size_t i = 0; i < p.size(); ++i) {
    char c = p[i];
    // Copying an escape as a pair keeps an escaped parenthesis, as in \(?P<, from being taken for
    // the start of a named group.
    if (c == '\\' && i + 1 < p.size()) {
      out += c;
      out += p[++i];
      continue;
    }
    if (!in_class && c == '[') {
      in_class = true;
      out += c;
      if (i + 1 < p.size() && p[i + 1] == '^') out += p[++i];
      if (i + 1 < p.size() && p[i + 1] == ']') out += p[++i];
      continue;
    }
    if (in_class && c == ']') in_class = false;
    // Inside a class these four characters are plain members, hence the in_class test.
    if (!in_class && p.compare(i, 4, "(?P<") == 0) {
      size_t close = p.find('>', i);
      if (close != std::string::npos) {
        out += '(';
        // This leaves i on the '>', and the loop's own step then moves to the first character of
        // the group's body.
        i = close;
        continue;
      }
    }
    out += c;
  }
  return out;
}

// Bits, so that one group name can belong to several sets; a caller passes 0 for a pattern that
// takes no named groups.
enum GroupSet : unsigned {
  kMessageGroups = 1,  // file line column end_line end_column level code text caret
  kHeaderGroups = 2,   // file line
  kDirGroups = 4,      // dir
  kCodeGroup = 8,      // code
};

// A pattern is matched against one line, and is also part of the finder
// that looks for the next candidate line over the whole rest of the log:
// there `\A` and `\z` would mean the log's start and end, and `(?-m)` would
// make `^` and `$` do so. Each read differently would lose messages, so they
// are refused; `^` and `$` are the line's start and end.
void CheckAnchors(const toml::node& node, const std::string& p, const std::string& what) {
  for (size_t i = 0; i < p.size(); ++i) {
    if (p[i] == '\\' && i + 1 < p.size()) {
      if (p[i + 1] == 'A' || p[i + 1] == 'z')
        Refuse(node.source(), what + ": '\\" + std::string(1, p[i + 1]) +
                                  "' is refused: patterns match one line at a time; write '" +
                                  (p[i + 1] == 'A' ? "^" : "$") + "'");
      ++i;
      continue;
    }
    if (p.compare(i, 2, "(?") != 0) continue;
    bool off = false;
    for (size_t j = i + 2; j < p.size() && p[j] != ':' && p[j] != ')'; ++j) {
      if (p[j] == '-') off = true;
      if (p[j] == 'm' && off)
        Refuse(node.source(), what + ": '(?-m)' is refused: patterns match one line at a time, and '^' and '$' "
                                     "are its start and end");
    }
  }
}

// With `compile` false the pattern's text is checked but not compiled:
// what RE2 and the named groups would refuse is left to the compiling load.
Pattern CompilePattern(const toml::node& node, const std::string& what, unsigned allowed, bool compile) {
  std::string text = AsString(node, what);
  if (text.empty()) Refuse(node.source(), what + ": empty pattern");
  CheckClasses(node, text);
  CheckAnchors(node, text, what);
  Pattern p;
  if (!compile) return p;
  p.re = std::make_unique<RE2>(text, PatternOptions());
  if (!p.re->ok()) Refuse(node.source(), "bad pattern: " + p.re->error());
  p.captures = p.re->NumberOfCapturingGroups();
  struct Known {
    const char* name;
    int Groups::*field;
    unsigned sets;
  };
  static const Known kKnown[] = {
      {"file", &Groups::file, kMessageGroups | kHeaderGroups},
      {"line", &Groups::line, kMessageGroups | kHeaderGroups},
      {"column", &Groups::column, kMessageGroups},
      {"end_line", &Groups::end_line, kMessageGroups},
      {"end_column", &Groups::end_column, kMessageGroups},
      {"level", &Groups::level, kMessageGroups},
      {"code", &Groups::code, kMessageGroups | kCodeGroup},
      {"text", &Groups::text, kMessageGroups},
      {"caret", &Groups::caret, kMessageGroups},
      {"dir", &Groups::dir, kDirGroups},
  };
  for (const auto& [name, index] : p.re->NamedCapturingGroups()) {
    const std::string& group = name;  // a binding cannot be captured by clang before 16
    const Known* k = std::find_if(std::begin(kKnown), std::end(kKnown),
                                  [&](const Known& x) { return group == x.name; });
    if (k == std::end(kKnown) || !(k->sets & allowed)) {
      std::string known;
      for (const Known& x : kKnown)
        if (x.sets & allowed) known += (known.empty() ? "" : ", ") + std::string(x.name);
      Refuse(node.source(), "unknown group '" + name + "' in " + what +
                                (known.empty() ? " (it takes no named groups)"
                                               : " (known: " + known + ")"));
    }
    p.groups.*(k->field) = index;
    p.named = true;
  }
  return p;
}

// An array of tables, or nothing.
const toml::array* TableArray(const toml::table& table, const char* key) {
  const toml::node* n = table.get(key);
  if (!n) return nullptr;
  // is_array_of_tables is false for an empty array, so "then = []" needs the second test to pass.
  // Once this check is through, callers may dereference as_table() on each element without testing
  // it.
  if (!n->is_array_of_tables() && !(n->is_array() && n->as_array()->empty()))
    Refuse(n->source(), std::string(key) + ": expected tables, written [[" + key + "]]");
  return n->as_array();
}

ThenRule LoadThen(const toml::table& t, bool compile) {
  CheckKeys(t, {"pattern", "replace", "append", "ends", "within", "not_message", "not_before", "level", "code_prefix",
                "parent_code"},
            " in [[message.then]]");
  const toml::node* p = t.get("pattern");
  if (!p) Refuse(t.source(), "missing key 'pattern' in [[message.then]]");
  ThenRule r;
  r.pattern = CompilePattern(*p, "then pattern", kMessageGroups, compile);
  if (auto n = t.get("replace")) r.replace = AsBool(*n, "replace");
  if (auto n = t.get("append")) r.append = AsBool(*n, "append");
  if (auto n = t.get("ends")) r.ends = AsBool(*n, "ends");
  if (auto n = t.get("not_message")) r.not_message = AsBool(*n, "not_message");
  if (auto n = t.get("not_before")) {
    // Checked either way; kept only when compiled (a format read for its
    // descriptor alone is never walked).
    auto add = [&](const toml::node& each) {
      if (auto re = CompilePattern(each, "not_before pattern", 0, compile).re) r.not_before.push_back(std::move(re));
    };
    if (n->is_string()) {
      add(*n);
    } else if (const toml::array* a = n->as_array(); a && !a->empty() && a->size() <= 8) {
      for (const toml::node& each : *a) add(each);
    } else {
      Refuse(n->source(), "not_before: expected a pattern or a list of 1 to 8 patterns");
    }
  }
  if (auto n = t.get("level")) r.level = ParseLevel(*n, "level");
  if (auto n = t.get("code_prefix")) {
    r.code_prefix = AsString(*n, "code_prefix");
    if (compile && r.pattern.groups.code < 0)
      Refuse(n->source(), "code_prefix: the then pattern has no group 'code'");
  }
  if (auto n = t.get("parent_code")) {
    r.parent_code = AsBool(*n, "parent_code");
    if (compile && r.pattern.groups.code < 0)
      Refuse(n->source(), "parent_code: the then pattern has no group 'code'");
  }
  if (auto n = t.get("within")) {
    if (!n->is_integer() || n->as_integer()->get() < 1 || n->as_integer()->get() > 1000)
      Refuse(n->source(), "within: expected a number of lines from 1 to 1000");
    r.within = static_cast<int>(n->as_integer()->get());
  }
  return r;
}

MessageRule LoadMessage(const toml::table& t, bool compile) {
  CheckKeys(t, {"pattern", "level", "code_at_end", "child", "then", "status"}, " in [[message]]");
  const toml::node* p = t.get("pattern");
  if (!p) Refuse(t.source(), "missing key 'pattern' in [[message]]");
  MessageRule r;
  r.pattern = CompilePattern(*p, "message pattern", kMessageGroups, compile);
  if (auto n = t.get("level")) r.level = ParseLevel(*n, "level");
  if (auto n = t.get("status")) {
    const std::string v = AsString(*n, "status");
    if (v == "opens")
      r.status = Status::kOpensStep;
    else if (v == "closes")
      r.status = Status::kClosesStep;
    else
      Refuse(n->source(), "status: '" + v + "' is not one of opens, closes");
  }
  if (auto n = t.get("child")) r.child = AsBool(*n, "child");
  if (auto n = t.get("code_at_end")) {
    Pattern code = CompilePattern(*n, "code_at_end pattern", kCodeGroup, compile);
    if (compile && (code.groups.code != 1 || code.captures != 1))
      Refuse(n->source(), "a code_at_end pattern has one group, 'code'");
    r.code_at_end = std::move(code.re);
  }
  if (const toml::array* then = TableArray(t, "then")) {
    if (compile) r.then_set = std::make_unique<RE2::Set>(PatternOptions(), RE2::UNANCHORED);
    for (const toml::node& n : *then) {
      r.then.push_back(LoadThen(*n.as_table(), compile));
      if (compile && r.then_set->Add(r.then.back().pattern.re->pattern(), nullptr) < 0)
        Refuse(n.source(), "bad pattern: refused in a set");
    }
    if (compile && !r.then_set->Compile()) Refuse(t.source(), "patterns too large to compile together");
  }
  return r;
}

DirectoryRule LoadDirectory(const toml::table& t, bool compile) {
  CheckKeys(t, {"pattern", "action"}, " in [[directory]]");
  const toml::node* p = t.get("pattern");
  if (!p) Refuse(t.source(), "missing key 'pattern' in [[directory]]");
  DirectoryRule r;
  r.pattern = CompilePattern(*p, "directory pattern", kDirGroups, compile);
  const toml::node* a = t.get("action");
  if (!a) Refuse(t.source(), "missing key 'action' in [[directory]]");
  std::string action = AsString(*a, "action");
  if (action == "enter")
    r.enter = true;
  else if (action == "leave")
    r.enter = false;
  else
    Refuse(a->source(), "action: '" + action + "' is not one of enter, leave");
  if (compile && r.enter && r.pattern.groups.dir < 0)
    Refuse(p->source(), "a directory pattern that enters needs a group 'dir'");
  return r;
}

HeaderRule LoadHeader(const toml::table& t, bool compile) {
  CheckKeys(t, {"pattern", "until", "excerpt_tabs"}, " in [[header]]");
  const toml::node* p = t.get("pattern");
  if (!p) Refuse(t.source(), "missing key 'pattern' in [[header]]");
  HeaderRule r;
  r.pattern = CompilePattern(*p, "header pattern", kHeaderGroups, compile);
  if (compile && r.pattern.groups.file < 0 && r.pattern.groups.line < 0)
    Refuse(p->source(), "a header pattern needs a group 'file' or 'line'");
  if (auto n = t.get("until")) r.until = CompilePattern(*n, "until pattern", 0, compile).re;
  if (auto n = t.get("excerpt_tabs")) {
    if (!n->is_integer() || n->as_integer()->get() < 1 || n->as_integer()->get() > 16)
      Refuse(n->source(), "excerpt_tabs: expected a tab width from 1 to 16");
    r.excerpt_tabs = static_cast<int>(n->as_integer()->get());
  }
  return r;
}

SkipRule LoadSkip(const toml::table& t, bool compile) {
  CheckKeys(t, {"from", "until"}, " in [[skip]]");
  const toml::node* f = t.get("from");
  if (!f) Refuse(t.source(), "missing key 'from' in [[skip]]");
  SkipRule r;
  r.from = CompilePattern(*f, "from pattern", 0, compile).re;
  if (auto n = t.get("until")) r.until = CompilePattern(*n, "until pattern", 0, compile).re;
  return r;
}

// A report kind: its own keys (report.cpp), and a sample that reads as a
// finding (read by the compiling load only).
std::shared_ptr<Compiled> BuildReport(const toml::table& root, const std::string& origin, bool compile) {
  auto c = std::make_shared<Compiled>();
  c->origin = origin;
  c->report = LoadReportSpec(root, c.get(), compile);
  if (!compile) return c;
  Message m;
  auto reader = c->report->kind == ReportKind::kXml ? MakeXmlReader(*c, c->sample) : MakeJsonReader(*c, c->sample);
  if (!reader->Next(&m)) Refuse(root.get("sample")->source(), "sample: holds no finding this report kind reads");
  return c;
}

// [evidence]: lists of non-empty strings; a code shape or a file kind is one
// word (no blanks).
Evidence LoadEvidence(const toml::table& t) {
  CheckKeys(t, {"codes", "names", "words", "files"}, " in [evidence]");
  Evidence e;
  auto list = [&](const char* key, bool one_word, std::vector<std::string>* out) {
    const toml::node* n = t.get(key);
    if (!n) return;
    const std::string what = std::string("evidence ") + key;
    if (!n->is_array()) Refuse(n->source(), what + ": expected a list of strings");
    for (const toml::node& item : *n->as_array()) {
      std::string s = AsString(item, what);
      if (s.empty()) Refuse(item.source(), what + ": empty string");
      if (one_word && s.find_first_of(" \t") != std::string::npos)
        Refuse(item.source(), what + " '" + s + "': one word, without blanks");
      out->push_back(std::move(s));
    }
  };
  list("codes", true, &e.codes);
  list("names", false, &e.names);
  list("words", false, &e.words);
  list("files", true, &e.files);
  return e;
}

// With `compile` false, every key is read and checked but no pattern is
// compiled: what a catalog lists, and what a later compiling load of the
// same text may still refuse only for its patterns.
std::shared_ptr<Compiled> Build(const toml::table& root, const std::string& origin, bool compile) {
  if (root.contains("report")) return BuildReport(root, origin, compile);
  CheckKeys(root,
            {"name", "aliases", "description", "sample", "evidence", "column_base", "default_level", "levels",
             "never", "skip", "directory", "header", "message", "delegates"},
            "");
  auto c = std::make_shared<Compiled>();
  c->origin = origin;
  c->name = RequiredString(root, "name", "");
  CheckName(*root.get("name"), c->name, "name");
  c->description = RequiredString(root, "description", "");
  c->sample = RequiredString(root, "sample", "");
  if (const toml::node* n = root.get("aliases")) {
    if (!n->is_array()) Refuse(n->source(), "aliases: expected a list of strings");
    for (const toml::node& a : *n->as_array()) {
      c->aliases.push_back(AsString(a, "alias"));
      CheckName(a, c->aliases.back(), "alias");
    }
  }
  if (const toml::node* n = root.get("delegates")) {
    if (!n->is_array()) Refuse(n->source(), "delegates: expected a list of tool names");
    for (const toml::node& d : *n->as_array()) {
      c->delegates.push_back(AsString(d, "delegate"));
      CheckName(d, c->delegates.back(), "delegate");
    }
  }
  if (const toml::node* n = root.get("evidence")) c->evidence = LoadEvidence(AsTable(*n, "evidence"));
  if (const toml::node* n = root.get("column_base")) {
    if (!n->is_integer() || (n->as_integer()->get() != 0 && n->as_integer()->get() != 1))
      Refuse(n->source(), "column_base: expected 0 or 1");
    c->column_base = static_cast<int>(n->as_integer()->get());
  }
  if (const toml::node* n = root.get("default_level")) c->default_level = ParseLevel(*n, "default_level");
  if (const toml::node* n = root.get("levels")) {
    for (auto&& [word, level] : AsTable(*n, "levels")) {
      std::string w(word.str());
      std::transform(w.begin(), w.end(), w.begin(), [](unsigned char ch) { return std::tolower(ch); });
      c->levels.emplace_back(w, ParseLevel(level, "level of '" + std::string(word.str()) + "'"));
    }
  }
  if (const toml::node* n = root.get("never")) {
    if (!n->is_array()) Refuse(n->source(), "never: expected a list of patterns");
    for (const toml::node& p : *n->as_array())
      c->never.push_back(std::move(CompilePattern(p, "never pattern", 0, compile).re));
  }
  if (const toml::array* a = TableArray(root, "skip"))
    for (const toml::node& n : *a) c->skips.push_back(LoadSkip(*n.as_table(), compile));
  if (const toml::array* a = TableArray(root, "directory"))
    for (const toml::node& n : *a) c->directories.push_back(LoadDirectory(*n.as_table(), compile));
  if (const toml::array* a = TableArray(root, "header"))
    for (const toml::node& n : *a) c->headers.push_back(LoadHeader(*n.as_table(), compile));
  const toml::array* messages = TableArray(root, "message");
  if (!messages || messages->empty())
    Refuse(root.source(), "missing key 'message': a format needs at least one [[message]]");
  for (const toml::node& n : *messages) c->messages.push_back(LoadMessage(*n.as_table(), compile));
  if (!compile) return c;

  // One set over every top-level pattern, in the order the walker weighs them.
  c->top = std::make_unique<RE2::Set>(PatternOptions(), RE2::UNANCHORED);
  auto add = [&](const RE2& re, TopKind kind, int index) {
    if (c->top->Add(re.pattern(), nullptr) < 0) Refuse(root.source(), "bad pattern: refused in a set");
    c->top_rules.emplace_back(kind, index);
  };
  for (size_t i = 0; i < c->never.size(); ++i) add(*c->never[i], TopKind::kNever, static_cast<int>(i));
  for (size_t i = 0; i < c->skips.size(); ++i) add(*c->skips[i].from, TopKind::kSkip, static_cast<int>(i));
  for (size_t i = 0; i < c->headers.size(); ++i)
    if (c->headers[i].until) add(*c->headers[i].until, TopKind::kUntil, static_cast<int>(i));
  for (size_t i = 0; i < c->directories.size(); ++i)
    add(*c->directories[i].pattern.re, TopKind::kDirectory, static_cast<int>(i));
  for (size_t i = 0; i < c->headers.size(); ++i)
    add(*c->headers[i].pattern.re, TopKind::kHeader, static_cast<int>(i));
  for (size_t i = 0; i < c->messages.size(); ++i)
    add(*c->messages[i].pattern.re, TopKind::kMessage, static_cast<int>(i));
  // No one place is to blame: the file's patterns together.
  if (!c->top->Compile()) throw Refusal{toml::source_position{}, "patterns too large to compile together"};

  // A line that only a never pattern matches does nothing: the finder
  // looks for the others (the set still weighs the never patterns).
  std::string all = "(?m)";
  for (size_t i = 0; i < c->top_rules.size(); ++i) {
    auto [kind, index] = c->top_rules[i];
    if (kind == TopKind::kNever) continue;
    const RE2* re = kind == TopKind::kSkip        ? c->skips[index].from.get()
                    : kind == TopKind::kUntil     ? c->headers[index].until.get()
                    : kind == TopKind::kDirectory ? c->directories[index].pattern.re.get()
                    : kind == TopKind::kHeader    ? c->headers[index].pattern.re.get()
                                                  : c->messages[index].pattern.re.get();
    all += (all.size() > 4 ? "|(?:" : "(?:") + WithoutNames(re->pattern()) + ")";
  }
  RE2::Options many = PatternOptions();
  many.set_never_nl(true);
  many.set_max_mem(64 << 20);
  c->finder = std::make_unique<RE2>(all, many);
  if (!c->finder->ok()) c->finder.reset();
  return c;
}

}  // namespace

LoadResult LoadText(std::string_view text, const std::string& origin, bool lazy) {
  LoadResult r;
  r.error_.file = origin;
  size_t line = 0, column = 0, open_line = 0, open_column = 0;
  if (DeepKey(text, &line, &column, &open_line, &open_column)) {
    r.error_.line = static_cast<int>(line);
    r.error_.column = static_cast<int>(column);
    r.error_.reason = "a dotted key of more than " + std::to_string(kMaxKeyParts) + " parts";
    return r;
  }
  try {
    toml::table root = toml::parse(text, origin);
    r.format_ = Format(Build(root, origin, !lazy));
    if (lazy) r.format_->lazy_ = std::make_shared<Format::Lazy>(std::string(text));
  } catch (const toml::parse_error& e) {
    r.error_.line = static_cast<int>(e.source().begin.line);
    r.error_.column = static_cast<int>(e.source().begin.column);
    r.error_.reason = std::string(e.description());
    // The library reads a string cut by its line's end as one holding a
    // control character: say what it is, where the string opens.
    if (open_line && static_cast<size_t>(r.error_.line) == open_line) {
      r.error_.column = static_cast<int>(open_column);
      r.error_.reason = "a string without its closing quote on its line";
    }
  } catch (const Refusal& e) {
    r.error_.line = static_cast<int>(e.at.line);
    r.error_.column = static_cast<int>(e.at.column);
    r.error_.reason = e.reason;
  } catch (const std::exception& e) {
    r.error_.reason = e.what();
  }
  return r;
}

LoadResult Load(const std::string& path, bool lazy) {
  LoadResult r;
  r.error_.file = path;
  // Looked at before it is opened: opening a FIFO would wait for a writer.
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    r.error_.reason = std::string("cannot be read: ") + std::strerror(errno);
    return r;
  }
  if (!S_ISREG(st.st_mode)) {
    r.error_.reason = S_ISDIR(st.st_mode) ? "cannot be read: is a directory" : "cannot be read: not a regular file";
    return r;
  }
  if (static_cast<uint64_t>(st.st_size) > kMaxFormatBytes) {
    r.error_.reason = "is " + std::to_string(st.st_size) + " bytes; a format file holds at most " +
                      std::to_string(kMaxFormatBytes);
    return r;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) {
    r.error_.reason = std::string("cannot be read: ") + std::strerror(errno);
    return r;
  }
  std::string text(static_cast<size_t>(st.st_size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  if (in.bad()) {
    r.error_.reason = std::string("cannot be read: ") + std::strerror(errno);
    return r;
  }
  return LoadText(text, path, lazy);
}

const Compiled* Format::Full(Error* why) const {
  if (!lazy_) return c_.get();
  Lazy& l = *lazy_;
  std::call_once(l.once, [&] {
    LoadResult r = LoadText(l.text, c_->origin);
    if (r.ok())
      l.full = r.format().c_;
    else
      l.error = r.error();
    l.text = std::string();  // read once: only the compiled rules are needed from here
  });
  if (!l.full && why) *why = l.error;
  return l.full.get();
}

bool Format::Ready(Error* why) const { return Full(why) != nullptr; }

}  // namespace formats
