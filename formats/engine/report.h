// Reports as data: a format file with `report = "json"` or `"xml"` tells
// where a structured report (SARIF, Checkstyle, an analyzer's JSON) keeps
// its findings and where each field lies in one; a ReportReader reads the
// report finding by finding into the same Message a text format gives.
//
// A file name that is a file URI (`file:///src/a.c`) is a path; with `uris`
// every name is a URI reference, its %XX decoded.
//
// A path names a place in the report. JSON: members by name joined with
// dots (`region.startLine`), `[N]` an element, `[key=value]` the first
// element whose member `key` is `value`; in the items path `[]` is every
// element of an array and `*` every member of an object (`$key` names the
// member's name). XML: element names joined with `/`, `*` any element, `**`
// any run of elements; `@name` an attribute, `text()` the text, `name()` the
// element's name. In a field, `../` starts at the element the item is in,
// `@rule.` at the item's rule (JSON); `a|b` takes the first that is there;
// `'text'` is that text.
#pragma once
#include <toml++/toml.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/engine/format.h"

namespace re2 {
class RE2;
}

namespace formats {

enum class ReportKind { kJson, kXml };

// One step of a JSON path.
struct JsonStep {
  enum Kind { kKey, kIndex, kSelect, kEach, kMembers, kMemberName } kind = kKey;
  std::string key;     // kKey, kSelect's member
  std::string value;   // kSelect's value
  size_t index = 0;    // kIndex
};

// One way to a field's value: a literal or a path from the item, from an
// element the item is in (`up` levels up) or from the item's rule.
struct FieldWay {
  bool literal = false;
  std::string text;  // the literal
  int up = 0;
  bool rule = false;
  std::vector<JsonStep> json;        // a JSON path
  std::vector<std::string> xml;      // an XML path: element names, then "@attr", "text()" or "name()"
};

// A field: its ways, tried in order; the first that gives a value wins.
struct Field {
  std::vector<FieldWay> ways;
  bool given() const { return !ways.empty(); }
};

// A field whose value holds several fields ("a.go:7:2"): a pattern with
// named groups that fill them.
struct Split {
  Field from;
  std::shared_ptr<re2::RE2> pattern;
};

// Findings that are none: those whose `field` is one of `values` (or is
// absent, when `missing`).
struct Drop {
  Field field;
  std::vector<std::string> values;
  bool missing = false;
};

struct ReportSpec {
  ReportKind kind = ReportKind::kJson;
  // Where the findings are: JSON, steps from each top-level value (a report,
  // or each line of JSON Lines); XML, element paths from the root.
  std::vector<std::vector<JsonStep>> json_items;
  std::vector<std::vector<std::string>> xml_items;
  std::string comment;  // JSON: lines starting with this are not part of the report
  int line_base = 1, column_base = 1;
  bool uris = false;  // file names are URI references: %XX decoded
  Field file, line, column, end_line, end_column, level, code, text, help, help_uri;
  Field tool, tool_version, tool_uri, rule;
  Field fingerprints, partial_fingerprints, related;  // kept as JSON text
  // The rules of the item's run (JSON): where they are, the rule's id, and
  // the item's fields that name its rule.
  Field rules, rule_id, rule_index;
  std::vector<Split> splits;
  std::vector<Drop> drops;
  // What tells this report apart (recognition): JSON members the first value
  // holds (each `a|b` one of them) or, for an array, its first element; the
  // XML root element's name.
  std::vector<std::vector<std::string>> json_keys;
  std::vector<std::vector<std::string>> json_element_keys;
  std::vector<std::string> xml_roots;
};

// The spec of a format file that has `report`; `c` gets the keys every
// format has (name, aliases, ...). Throws toml::parse_error with the place.
// With `compile` false the split patterns are left uncompiled (null): a
// catalog's reading, which Format::Ready completes.
std::shared_ptr<const ReportSpec> LoadReportSpec(const toml::table& root, Compiled* c, bool compile);

// Reads a report finding by finding. The text must outlive the reader;
// `readable_after` as in Walker.
class ReportReader {
 public:
  virtual ~ReportReader() = default;
  virtual bool Next(Message* message) = 0;
};
std::unique_ptr<ReportReader> MakeJsonReader(const Compiled& c, std::string_view text, size_t readable_after = 0);
std::unique_ptr<ReportReader> MakeXmlReader(const Compiled& c, std::string_view text);

// The top-level member names of the first JSON value of `sample` (for an
// array, of its first element, with `array` set); the root element name
// for XML. A tolerant look at the start of a report: it may be cut short.
struct ReportShape {
  bool json = false, array = false, xml = false;
  std::vector<std::string> keys;
  std::string root;
};
ReportShape ShapeOf(std::string_view sample);
// How well a spec's evidence matches the shape: 0 when it does not, else
// the number of keys (or 1 for the root element) that agree.
int Recognises(const ReportSpec& spec, const ReportShape& shape);

}  // namespace formats
