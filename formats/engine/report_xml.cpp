// XML reports, streamed with libxml2's reader: the elements on the way to a
// finding keep their names and attributes on a stack, and each finding's
// element alone is built into a tree to read its fields from. The reader
// loads no DTD and no external entity and goes to no network; entities are
// not substituted.
#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <mutex>

#include "formats/engine/compiled.h"
#include "formats/engine/report.h"
#include "formats/engine/report_fill.h"

namespace formats {
namespace {

std::string Str(const xmlChar* s) { return s ? std::string(reinterpret_cast<const char*>(s)) : std::string(); }

// Blank text counts as no value, so Get can go on to the next alternative. Text with anything else
// in it is returned untrimmed, outer spaces included.
std::optional<std::string> NonEmpty(std::string s) {
  if (s.find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
  return s;
}

// Whether the names of the open elements match a path of names, `*` (any
// element) and `**` (any run of elements).
bool Matches(const std::vector<std::string>& path, size_t p, const std::vector<std::string>& names, size_t n) {
  if (p == path.size()) return n == names.size();
  if (path[p] == "**") {
    for (size_t k = n; k <= names.size(); ++k)
      if (Matches(path, p + 1, names, k)) return true;
    return false;
  }
  // This has to follow the "**" case, since a trailing "**" may still match when no names are
  // left.
  if (n == names.size()) return false;
  return (path[p] == "*" || path[p] == names[n]) && Matches(path, p + 1, names, n + 1);
}

class XmlReader : public ReportReader {
 public:
  XmlReader(const Compiled& c, std::string_view text) : c_(c), spec_(*c.report) {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
    // The length is an int in libxml2, hence the cap. XML_PARSE_RECOVER lets reading go on after
    // some errors in the markup, and XML_PARSE_NOCDATA turns CDATA sections into plain text. A
    // null reader is left for Next to handle.
    reader_ = xmlReaderForMemory(text.data(), static_cast<int>(std::min<size_t>(text.size(), INT32_MAX)), nullptr,
                                 nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                                              XML_PARSE_BIG_LINES | XML_PARSE_NOCDATA | XML_PARSE_RECOVER);
  }
  ~XmlReader() override {
    if (reader_) xmlFreeTextReader(reader_);
  }

  bool Next(Message* m) override {
    if (!reader_) return false;
    while (true) {
      // After a finding, xmlTextReaderNext steps over its whole subtree, so a matching element
      // nested inside a finding is not reported on its own. A result other than 1 is the end or an
      // error, and both end the reading.
      const int step = skip_ ? xmlTextReaderNext(reader_) : xmlTextReaderRead(reader_);
      skip_ = false;
      if (step != 1) return false;
      const int type = xmlTextReaderNodeType(reader_);
      const int depth = xmlTextReaderDepth(reader_);
      if (type == XML_READER_TYPE_END_ELEMENT) {
        Truncate(depth);
        continue;
      }
      if (type != XML_READER_TYPE_ELEMENT) continue;
      // Cuts both stacks to the element's ancestors, so the name pushed next lands at index
      // `depth`. Elements written as <a/> bring no end event, so the stacks can't rely on those
      // alone.
      Truncate(depth);
      names_.push_back(Str(xmlTextReaderConstLocalName(reader_)));
      const bool empty = xmlTextReaderIsEmptyElement(reader_) == 1;
      bool item = false;
      for (const auto& path : spec_.xml_items) item = item || Matches(path, 0, names_, 0);
      if (!item) {
        std::vector<std::pair<std::string, std::string>> attrs;
        while (xmlTextReaderMoveToNextAttribute(reader_) == 1)
          attrs.emplace_back(Str(xmlTextReaderConstLocalName(reader_)), Str(xmlTextReaderConstValue(reader_)));
        // Walking the attributes moved the reader off the element, and this puts it back.
        xmlTextReaderMoveToElement(reader_);
        attrs_.push_back(std::move(attrs));
        if (empty) Truncate(depth);
        continue;
      }
      // Keeps the two stacks equal in length. The finding's own attributes aren't needed here,
      // because Get reads them from the expanded tree.
      attrs_.emplace_back();
      xmlNodePtr node = xmlTextReaderExpand(reader_);
      const int line = node ? static_cast<int>(xmlGetLineNo(node)) : xmlTextReaderGetParserLineNumber(reader_);
      skip_ = true;  // the reader goes on past the finding's element
      // The expanded node belongs to the reader and lasts only until its next step, so all fields
      // are read now. The stacks are cut only afterwards, because "../" paths look up the
      // enclosing elements in them.
      bool kept = node && FillFinding(c_, [&](const Field& f) { return Get(f, node); }, m);
      Truncate(depth);
      if (!kept) continue;
      m->output_line = line > 0 ? line : 0;
      return true;
    }
  }

 private:
  void Truncate(int depth) {
    if (static_cast<int>(names_.size()) > depth) {
      names_.resize(depth);
      attrs_.resize(depth);
    }
  }

  // Tries the ways in order and returns the first value. A literal always gives one, so ways after
  // it are never reached.
  std::optional<std::string> Get(const Field& f, xmlNodePtr item) {
    for (const FieldWay& w : f.ways) {
      if (w.literal) return w.text;
      if (w.up) {
        // An element the finding is in: its name and attributes only.
        const int at = static_cast<int>(names_.size()) - 1 - w.up;
        // The finding itself is the last name, so with names {r, f, e} and one "../" the index is
        // 3 - 1 - 1 = 1, which is f. Climbing past the root, or going down again from an ancestor,
        // gives no value.
        if (at < 0 || w.xml.size() != 1) continue;
        const std::string& leaf = w.xml[0];
        if (leaf == "name()") return names_[at];
        if (leaf[0] != '@') continue;
        for (const auto& [name, value] : attrs_[at])
          if (name == leaf.substr(1))
            if (auto v = NonEmpty(value)) return v;
        continue;
      }
      xmlNodePtr node = item;
      size_t i = 0;
      // Follows every step but the last, taking the first matching child each time without going
      // back. If the first "a" has no "b", a later "a" isn't tried for "a/b/@c".
      for (; node && i + 1 < w.xml.size(); ++i) {
        xmlNodePtr child = node->children;
        while (child && !(child->type == XML_ELEMENT_NODE &&
                          (w.xml[i] == "*" || w.xml[i] == reinterpret_cast<const char*>(child->name))))
          child = child->next;
        node = child;
      }
      if (!node) continue;
      const std::string& leaf = w.xml.back();
      std::optional<std::string> v;
      if (leaf == "name()") {
        v = Str(node->name);
      } else if (leaf == "text()") {
        // Gathers the text of all descendants into a new string, which has to be freed here.
        xmlChar* content = xmlNodeGetContent(node);
        v = NonEmpty(Str(content));
        xmlFree(content);
      } else if (leaf[0] == '@') {
        xmlChar* value = xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>(leaf.c_str() + 1));
        if (value) v = NonEmpty(Str(value));
        xmlFree(value);
      } else {
        // A child element's text.
        xmlNodePtr child = node->children;
        while (child && !(child->type == XML_ELEMENT_NODE &&
                          (leaf == "*" || leaf == reinterpret_cast<const char*>(child->name))))
          child = child->next;
        if (child) {
          xmlChar* content = xmlNodeGetContent(child);
          v = NonEmpty(Str(content));
          xmlFree(content);
        }
      }
      if (v) return v;
    }
    return std::nullopt;
  }

  // Held by reference, as is the spec inside it, so the Compiled object must outlive the reader.
  const Compiled& c_;
  const ReportSpec& spec_;
  xmlTextReaderPtr reader_ = nullptr;
  bool skip_ = false;
  std::vector<std::string> names_;  // the open elements, outermost first
  std::vector<std::vector<std::pair<std::string, std::string>>> attrs_;
};

}  // namespace

std::unique_ptr<ReportReader> MakeXmlReader(const Compiled& c, std::string_view text) {
  return std::make_unique<XmlReader>(c, text);
}

}  // namespace formats
