// JSON reports, in two passes. The first runs simdjson's on-demand parser
// once over the whole report (one document, JSON Lines or values back to
// back) along the items path, and keeps only where each finding lies in the
// text and, for each element the findings are in (a SARIF run, an ESLint
// file), where its other members lie. The second parses one finding at a
// time, and the elements it is in as it enters them, into small documents
// it reads the fields from. The first pass reads the report where it lies
// when the caller says the padding simdjson reads past the end may be read
// (a buffer the host read from a file), else a padded copy of it, held
// during that pass only; findings are read one by one, each in time linear
// in its size.
#include <simdjson.h>

#include <algorithm>
#include <unordered_map>

#include "formats/engine/compiled.h"
#include "formats/engine/report.h"
#include "formats/engine/report_fill.h"

namespace formats {
namespace {

namespace od = simdjson::ondemand;
namespace dom = simdjson::dom;

struct Span {
  size_t offset = 0, length = 0;
};

// An element the findings are in: its parent element, its member name
// (under `*`) and its members but the one the items path goes on through.
struct Context {
  int parent = -1;
  std::string key;
  std::vector<std::pair<std::string, Span>> members;
};

struct Item {
  Span span;
  int context = -1;
  std::string key;
};

void AppendQuoted(std::string& out, std::string_view s) {
  out += '"';
  for (unsigned char ch : s) {
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += static_cast<char>(ch);
    } else if (ch < 0x20) {
      static const char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[ch >> 4];
      out += kHex[ch & 15];
    } else {
      out += static_cast<char>(ch);
    }
  }
  out += '"';
}

class FirstPass {
 public:
  FirstPass(const std::vector<JsonStep>& steps, const char* base, std::vector<Context>* contexts,
            std::vector<Item>* items)
      : steps_(steps), base_(base), contexts_(contexts), items_(items) {}

  // False on a malformed report: the findings read up to there stay.
  bool Walk(od::value v, size_t step, int context, std::string_view key, bool element) {
    if (step == steps_.size()) {
      Span span;
      if (!Raw(v, &span)) return false;
      items_->push_back({span, context, std::string(key)});
      return true;
    }
    if (element) {
      contexts_->push_back({context, std::string(key), {}});
      context = static_cast<int>(contexts_->size()) - 1;
    }
    const JsonStep& s = steps_[step];
    switch (s.kind) {
      case JsonStep::kKey: {
        od::object object;
        if (v.get_object().get(object)) return true;  // not an object: nothing here
        for (auto field : object) {
          std::string_view name;
          if (field.unescaped_key().get(name)) return false;
          const std::string held(name);
          if (held == s.key) {
            if (!Walk(field.value(), step + 1, context, "", false)) return false;
          } else if (element) {
            Span span;
            if (!Raw(field.value(), &span)) return false;
            (*contexts_)[context].members.emplace_back(held, span);
          }
        }
        return true;
      }
      case JsonStep::kEach: {
        od::array array;
        if (v.get_array().get(array)) return true;
        for (auto each : array) {
          od::value e;
          if (each.get(e)) return false;
          if (!Walk(e, step + 1, context, "", true)) return false;
        }
        return true;
      }
      case JsonStep::kMembers: {
        od::object object;
        if (v.get_object().get(object)) return true;
        for (auto field : object) {
          std::string_view name;
          if (field.unescaped_key().get(name)) return false;
          const std::string held(name);
          if (!Walk(field.value(), step + 1, context, held, true)) return false;
        }
        return true;
      }
      case JsonStep::kIndex: {
        od::array array;
        if (v.get_array().get(array)) return true;
        size_t i = 0;
        for (auto each : array) {
          od::value e;
          if (each.get(e)) return false;
          if (i++ == s.index) return Walk(e, step + 1, context, "", false);
        }
        return true;
      }
      default:
        return true;
    }
  }

 private:
  bool Raw(od::value v, Span* span) {
    od::json_type type;
    if (v.type().get(type)) return false;
    std::string_view raw;
    if (type == od::json_type::object) {
      od::object o;
      if (v.get_object().get(o) || o.raw_json().get(raw)) return false;
    } else if (type == od::json_type::array) {
      od::array a;
      if (v.get_array().get(a) || a.raw_json().get(raw)) return false;
    } else {
      raw = v.raw_json_token();
      while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\n' || raw.back() == '\r' || raw.back() == '\t'))
        raw.remove_suffix(1);
      // Walk past the scalar so that the object's iteration goes on.
      if (type == od::json_type::string) {
        std::string_view ignored;
        if (v.get_string().get(ignored)) return false;
      } else if (type == od::json_type::number) {
        double ignored;
        if (v.get_double().get(ignored)) return false;
      } else if (type == od::json_type::boolean) {
        bool ignored;
        if (v.get_bool().get(ignored)) return false;
      } else {
        (void)v.is_null();
      }
    }
    span->offset = static_cast<size_t>(raw.data() - base_);
    span->length = raw.size();
    return true;
  }

  const std::vector<JsonStep>& steps_;
  const char* base_;
  std::vector<Context>* contexts_;
  std::vector<Item>* items_;
};

std::optional<std::string> ValueText(const dom::element& e) {
  switch (e.type()) {
    case dom::element_type::STRING: {
      std::string_view s = e.get_string().value_unsafe();
      if (s.empty()) return std::nullopt;
      return std::string(s);
    }
    case dom::element_type::INT64:
      return std::to_string(e.get_int64().value_unsafe());
    case dom::element_type::UINT64:
      return std::to_string(e.get_uint64().value_unsafe());
    case dom::element_type::DOUBLE: {
      const double d = e.get_double().value_unsafe();
      if (d >= -1e15 && d <= 1e15 && d == static_cast<double>(static_cast<long long>(d)))
        return std::to_string(static_cast<long long>(d));
      return std::to_string(d);
    }
    case dom::element_type::BOOL:
      return std::string(e.get_bool().value_unsafe() ? "true" : "false");
    case dom::element_type::NULL_VALUE:
      return std::nullopt;
    default: {
      std::string s = simdjson::minify(e);
      if (s == "{}" || s == "[]") return std::nullopt;
      return s;
    }
  }
}

// Follows the steps from `e`; false when a step finds nothing.
bool Follow(dom::element e, const std::vector<JsonStep>& steps, size_t from, dom::element* out) {
  for (size_t i = from; i < steps.size(); ++i) {
    const JsonStep& s = steps[i];
    if (s.kind == JsonStep::kKey) {
      dom::object o;
      if (e.get_object().get(o) || o.at_key(s.key).get(e)) return false;
    } else if (s.kind == JsonStep::kIndex) {
      dom::array a;
      if (e.get_array().get(a) || a.at(s.index).get(e)) return false;
    } else if (s.kind == JsonStep::kSelect) {
      dom::array a;
      if (e.get_array().get(a)) return false;
      bool found = false;
      for (dom::element each : a) {
        dom::element v;
        dom::object o;
        if (each.get_object().get(o) || o.at_key(s.key).get(v)) continue;
        std::optional<std::string> t = ValueText(v);
        if (t && *t == s.value) {
          e = each;
          found = true;
          break;
        }
      }
      if (!found) return false;
    } else {
      return false;
    }
  }
  *out = e;
  return true;
}

class JsonReader : public ReportReader {
 public:
  JsonReader(const Compiled& c, std::string_view text, size_t readable_after)
      : c_(c), spec_(*c.report), text_(text) {
    FirstPassOver(readable_after);
  }

  bool Next(Message* m) override {
    while (next_ < items_.size()) {
      const Item& item = items_[next_++];
      // The log line the finding starts on.
      for (; counted_ < item.span.offset; ++counted_)
        if (text_[counted_] == '\n') ++line_;
      if (item_parser_.parse(text_.data() + item.span.offset, item.span.length).get(item_)) continue;
      item_key_ = &item.key;
      item_context_ = item.context;
      rule_ = std::nullopt;
      FindRule();
      if (!FillFinding(c_, [this](const Field& f) { return Get(f); }, m)) continue;
      m->output_line = line_;
      m->raw = text_.substr(item.span.offset, item.span.length);
      return true;
    }
    return false;
  }

 private:
  // A context parsed into a document of its own, while findings in it are read.
  struct Parsed {
    int id = -1;
    dom::parser parser;
    dom::element root;
    bool ok = false;
  };

  void FirstPassOver(size_t readable_after) {
    // simdjson reads up to SIMDJSON_PADDING bytes past the end: the text
    // where it lies when that much may be read there and no line is to be
    // blanked, else a padded copy, lines that are no part of the report (a
    // comment prefix) blanked in it.
    simdjson::padded_string copy;
    const char* json = text_.data();
    if (readable_after < simdjson::SIMDJSON_PADDING || !spec_.comment.empty()) {
      copy = simdjson::padded_string(text_.data(), text_.size());
      json = copy.data();
    }
    if (!spec_.comment.empty()) {
      char* d = copy.data();
      for (size_t i = 0; i < text_.size();) {
        size_t eol = text_.find('\n', i);
        if (eol == std::string_view::npos) eol = text_.size();
        size_t j = i;
        while (j < eol && (text_[j] == ' ' || text_[j] == '\t')) ++j;
        if (text_.compare(j, spec_.comment.size(), spec_.comment) == 0) std::fill(d + i, d + eol, ' ');
        i = eol + 1;
      }
    }
    od::parser parser;
    const size_t batch = std::max<size_t>(text_.size() + 1, 1 << 20);
    // Each items path is a pass of its own; the findings then go in the
    // order they stand in the report.
    for (const std::vector<JsonStep>& path : spec_.json_items) {
      FirstPass pass(path, json, &contexts_, &items_);
      od::document_stream stream;
      size_t documents = 0;
      if (!parser.iterate_many(json, text_.size(), batch).get(stream))
        for (auto doc : stream) {
          od::value root;
          if (doc.get_value().get(root)) break;
          ++documents;
          if (!pass.Walk(root, 0, -1, "", true)) break;
        }
      // A report cut short is no stream of whole documents: read the one it
      // starts as far as it goes. Cut inside a string (an odd count of
      // quotes), it is refused whole: then it is read up to the last
      // closing brace before the cut, a finding's end where the cut fell
      // in the next one, trying a few braces back at most.
      if (documents == 0) {
        size_t length = text_.size();
        for (int tries = 0; tries < 8 && length > 0; ++tries) {
          od::document doc;
          od::value root;
          const simdjson::padded_string_view part(json, length, length + simdjson::SIMDJSON_PADDING);
          if (!parser.iterate(part).get(doc) && !doc.get_value().get(root)) {
            pass.Walk(root, 0, -1, "", true);
            break;
          }
          const size_t brace = text_.rfind('}', length - 1);
          if (brace == std::string_view::npos) break;
          length = brace + 1 == length ? brace : brace + 1;
        }
      }
    }
    if (spec_.json_items.size() > 1)
      std::stable_sort(items_.begin(), items_.end(),
                       [](const Item& a, const Item& b) { return a.span.offset < b.span.offset; });
  }

  // The context `up` levels above the finding (1: the one it is in).
  const Parsed* ContextAt(int up) {
    int id = item_context_;
    for (int i = 1; i < up && id >= 0; ++i) id = contexts_[id].parent;
    if (id < 0) return nullptr;
    int depth = 0;
    for (int p = contexts_[id].parent; p >= 0; p = contexts_[p].parent) ++depth;
    while (depth >= static_cast<int>(parsed_.size())) parsed_.push_back(std::make_unique<Parsed>());
    Parsed& held = *parsed_[depth];
    if (held.id != id) {
      held.id = id;
      std::string json = "{";
      for (const auto& [key, span] : contexts_[id].members) {
        if (json.size() > 1) json += ',';
        AppendQuoted(json, key);
        json += ':';
        json.append(text_.substr(span.offset, span.length));
      }
      json += '}';
      held.ok = !held.parser.parse(json).get(held.root);
    }
    return held.ok ? &held : nullptr;
  }

  // The finding's rule among its run's rules: by its index, else by its id.
  void FindRule() {
    if (!spec_.rules.given()) return;
    bool found = false;
    for (const FieldWay& w : spec_.rules.ways) {
      const Parsed* p = w.up ? ContextAt(w.up) : nullptr;
      dom::element arr;
      if (!p || !Follow(p->root, w.json, 0, &arr)) continue;
      if (rules_context_ != p->id || rules_way_ != &w) {
        rules_context_ = p->id;
        rules_way_ = &w;
        rules_.clear();
        rule_ids_.clear();
        dom::array a;
        if (!arr.get_array().get(a))
          for (dom::element r : a) {
            rules_.push_back(r);
            FieldWay id_way = spec_.rule_id.ways.empty() ? FieldWay() : spec_.rule_id.ways[0];
            dom::element idv;
            if (!id_way.json.empty() && Follow(r, id_way.json, 0, &idv))
              if (std::optional<std::string> t = ValueText(idv)) rule_ids_.emplace(*t, rules_.size() - 1);
          }
      }
      found = true;
      break;
    }
    if (!found) {
      rules_context_ = -1;
      rules_way_ = nullptr;
      return;
    }
    if (std::optional<std::string> index = spec_.rule_index.given() ? Get(spec_.rule_index) : std::nullopt) {
      const long long i = std::atoll(index->c_str());
      if (i >= 0 && i < static_cast<long long>(rules_.size())) {
        rule_ = rules_[static_cast<size_t>(i)];
        return;
      }
    }
    if (std::optional<std::string> id = spec_.rule.given() ? Get(spec_.rule) : std::nullopt) {
      auto it = rule_ids_.find(*id);
      if (it != rule_ids_.end()) rule_ = rules_[it->second];
    }
  }

  std::optional<std::string> Get(const Field& f) {
    for (const FieldWay& w : f.ways) {
      if (w.literal) return w.text;
      dom::element from;
      const std::string* key = item_key_;
      if (w.rule) {
        if (!rule_) continue;
        from = *rule_;
      } else if (w.up) {
        const Parsed* p = ContextAt(w.up);
        if (!p) continue;
        from = p->root;
        key = &contexts_[p->id].key;
      } else {
        from = item_;
      }
      if (!w.json.empty() && w.json[0].kind == JsonStep::kMemberName) {
        if (!key->empty()) return *key;
        continue;
      }
      dom::element v;
      if (!Follow(from, w.json, 0, &v)) continue;
      if (std::optional<std::string> t = ValueText(v)) return t;
    }
    return std::nullopt;
  }

  const Compiled& c_;
  const ReportSpec& spec_;
  std::string_view text_;
  std::vector<Context> contexts_;
  std::vector<Item> items_;
  size_t next_ = 0;
  size_t counted_ = 0;
  int32_t line_ = 1;
  dom::parser item_parser_;
  dom::element item_;
  const std::string* item_key_ = nullptr;
  int item_context_ = -1;
  std::vector<std::unique_ptr<Parsed>> parsed_;  // by depth; elements point into each
  int rules_context_ = -1;
  const FieldWay* rules_way_ = nullptr;
  std::vector<dom::element> rules_;
  std::unordered_map<std::string, size_t> rule_ids_;
  std::optional<dom::element> rule_;
};

}  // namespace

std::unique_ptr<ReportReader> MakeJsonReader(const Compiled& c, std::string_view text, size_t readable_after) {
  return std::make_unique<JsonReader>(c, text, readable_after);
}

}  // namespace formats
