// Walking a log with a format, one line at a time.
//
// At the top level every line goes through one set of all the format's
// top-level patterns. A line that is never a message is passed over; a
// directory line enters or leaves a directory; a header line gives its file
// (and line) to the messages below it; a message line opens a message; a
// skip line starts a run of lines that are passed over up to its end line. An
// open message then takes each following line that one of its `then` rules
// matches, and ends at the first line none matches (that line is read again
// at the top level) or after a rule that ends it. No rule looks further
// ahead than the next line, so every line is matched at most twice.
#include <algorithm>
#include <cctype>
#include <deque>

#include "formats/engine/compiled.h"
#include "formats/engine/report.h"

namespace formats {

const char* LevelName(Level level) {
  switch (level) {
    case Level::kWarning:
      return "warning";
    case Level::kNote:
      return "note";
    case Level::kError:
      break;
  }
  return "error";
}

int ResultOf(Level level) { return level == Level::kError ? 2 : 1; }

const std::string& Format::name() const { return c_->name; }
const std::vector<std::string>& Format::aliases() const { return c_->aliases; }
const std::string& Format::description() const { return c_->description; }
const std::string& Format::sample() const { return c_->sample; }
const std::string& Format::origin() const { return c_->origin; }
const std::vector<std::string>& Format::delegates() const { return c_->delegates; }
bool Format::has_status() const {
  const Compiled* c = Full();  // an indexed format's keys hold no rules
  return c && std::any_of(c->messages.begin(), c->messages.end(),
                     [](const MessageRule& m) { return m.status != Status::kNone; });
}
const Evidence& Format::evidence() const { return c_->evidence; }
bool Format::has_directory_lines() const { return !c_->directories.empty(); }

namespace {

bool EqualFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Digits only (blanks around them allowed); 0 for anything else or a number
// beyond 32 bits.
int32_t Number(std::string_view s) {
  s = Trim(s);
  if (s.empty() || s.size() > 10) return 0;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v > INT32_MAX ? 0 : static_cast<int32_t>(v);
}

// The indexes of the set's patterns that match `line`, in ascending order.
// Should the set's automaton run out of memory on a line, the patterns are
// tried one by one instead.
void MatchAll(const RE2::Set& set, const std::vector<const RE2*>& each, std::string_view line,
              std::vector<int>* hits) {
  hits->clear();
  re2::StringPiece text(line.data(), line.size());
  if (each.size() == 1) {  // one pattern: a plain match test is cheaper than the set
    if (each[0]->Match(text, 0, text.size(), RE2::UNANCHORED, nullptr, 0)) hits->push_back(0);
    return;
  }
  RE2::Set::ErrorInfo info;
  if (set.Match(text, hits, &info)) {
    std::sort(hits->begin(), hits->end());
    return;
  }
  if (info.kind != RE2::Set::kOutOfMemory) return;
  hits->clear();
  for (size_t i = 0; i < each.size(); ++i)
    if (each[i]->Match(text, 0, text.size(), RE2::UNANCHORED, nullptr, 0)) hits->push_back(static_cast<int>(i));
}

}  // namespace

bool Format::Answers(std::string_view name) const {
  if (EqualFold(name, c_->name)) return true;
  return std::any_of(c_->aliases.begin(), c_->aliases.end(),
                     [&](const std::string& a) { return EqualFold(name, a); });
}

// A message while its lines are read: each field remembers whether a line
// has given it yet.
struct Draft {
  std::string_view file, level_word, code;
  std::string text;
  std::string prefixed_code;  // the code with a rule's prefix, when one has it
  int32_t line = 0, column = 0, end_line = 0, end_column = 0;
  bool has_file = false, has_level = false, has_code = false, has_text = false;
  bool has_line = false, has_column = false, has_end_line = false, has_end_column = false;
  std::optional<Level> then_level;  // from the first `then` rule that gives one
  // Empty again, keeping the text's storage for the next message.
  void Reset() {
    std::string keep = std::move(text);
    keep.clear();
    *this = Draft();
    text = std::move(keep);
  }
};

struct Walker::State {
  std::shared_ptr<const Compiled> keep;
  const Compiled& c;
  std::string_view log;
  size_t pos = 0;        // start of the next line
  int32_t line_no = 0;   // number of the line read last
  bool header = false;   // a header's scope is open
  std::string header_file;
  int32_t header_line = 0;
  std::string excerpt;   // the source line under the header, for its carets
  int excerpt_tabs = 0;  // its tab width; 0: carets count their own line
  std::vector<std::string> dirs;
  std::vector<std::pair<int32_t, std::string>> dir_changes;
  Walker::DirectoryLine on_directory;
  const SkipRule* skip = nullptr;  // inside the run of lines this rule skips
  bool fast = false;  // top-level lines are found by the finder
  // The line read last at the top level was none the finder looks for: the
  // finder skips to the next. After a line that was, the next one goes to
  // the set directly: in a log of messages the next line is mostly one
  // too, and the finder would match it twice.
  bool missed = true;
  std::vector<int> top_hits;  // StartsMessage's
  Draft draft;        // the message being read
  bool children = false;        // the format has child notes
  std::deque<Message> pending;  // a message's child notes, reported after it
  std::vector<int> hits;
  std::vector<re2::StringPiece> subs;
  std::vector<const RE2*> top_each;
  std::vector<std::vector<const RE2*>> then_each;

  State(std::shared_ptr<const Compiled> k, std::string_view text)
      : keep(std::move(k)), c(*keep), log(text) {
    // The finder reads line ends as "\n" only; a log with carriage returns
    // goes line by line.
    fast = c.finder && log.find('\r') == std::string_view::npos;
    for (auto [kind, i] : c.top_rules) {
      switch (kind) {
        case TopKind::kNever:
          top_each.push_back(c.never[i].get());
          break;
        case TopKind::kSkip:
          top_each.push_back(c.skips[i].from.get());
          break;
        case TopKind::kUntil:
          top_each.push_back(c.headers[i].until.get());
          break;
        case TopKind::kDirectory:
          top_each.push_back(c.directories[i].pattern.re.get());
          break;
        case TopKind::kHeader:
          top_each.push_back(c.headers[i].pattern.re.get());
          break;
        case TopKind::kMessage:
          top_each.push_back(c.messages[i].pattern.re.get());
          break;
      }
    }
    for (const MessageRule& m : c.messages) {
      children = children || m.child;
      then_each.emplace_back();
      for (const ThenRule& t : m.then) then_each.back().push_back(t.pattern.re.get());
    }
  }

  // The line at pos without its line end, and where the one after starts.
  bool Peek(std::string_view* line, size_t* next) const {
    if (pos >= log.size()) return false;
    size_t nl = log.find('\n', pos);
    size_t end = nl == std::string_view::npos ? log.size() : nl;
    *next = nl == std::string_view::npos ? log.size() : nl + 1;
    *line = log.substr(pos, end - pos);
    if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
    return true;
  }

  // Matches the line again for its groups; a pattern without named groups
  // gives nothing to take, and its match is known already.
  bool Capture(const Pattern& p, std::string_view line) {
    if (!p.named) return false;
    subs.assign(p.captures + 1, re2::StringPiece());
    return p.re->Match(re2::StringPiece(line.data(), line.size()), 0, line.size(), RE2::UNANCHORED,
                       subs.data(), static_cast<int>(subs.size()));
  }

  // The text of group g of the last Capture, or nothing when it took no part
  // or matched only blanks.
  std::optional<std::string_view> Group(int g) const {
    if (g < 0 || subs[g].data() == nullptr) return std::nullopt;
    std::string_view v = Trim(std::string_view(subs[g].data(), subs[g].size()));
    if (v.empty()) return std::nullopt;
    return v;
  }

  void Fill(Draft& d, const Pattern& p, std::string_view line, bool replace, bool append,
            std::string_view code_prefix = {}) {
    const Groups& g = p.groups;
    auto take = [&](int group, std::string_view& field, bool& has) {
      if (auto v = Group(group); v && (replace || !has)) {
        field = *v;
        has = true;
      }
    };
    auto number = [&](int group, int32_t& field, bool& has, int add) {
      if (auto v = Group(group); v && (replace || !has)) {
        int32_t n = Number(*v);
        if (n > 0 || add > 0) {
          field = n + add;
          has = true;
        }
      }
    };
    take(g.file, d.file, d.has_file);
    take(g.level, d.level_word, d.has_level);
    if (code_prefix.empty()) {
      take(g.code, d.code, d.has_code);
    } else if (auto v = Group(g.code); v && (replace || !d.has_code)) {
      d.prefixed_code.assign(code_prefix);
      d.prefixed_code += *v;
      d.code = d.prefixed_code;
      d.has_code = true;
    }
    number(g.line, d.line, d.has_line, 0);
    number(g.end_line, d.end_line, d.has_end_line, 0);
    int add = c.column_base == 0 ? 1 : 0;
    number(g.column, d.column, d.has_column, add);
    number(g.end_column, d.end_column, d.has_end_column, add);
    if (g.caret >= 0 && subs[g.caret].data() != nullptr && (replace || !d.has_column)) {
      size_t at = static_cast<size_t>(subs[g.caret].data() - line.data());
      d.column = header && excerpt_tabs > 0 ? ExcerptColumn(at) : static_cast<int32_t>(at) + 1;
      d.has_column = true;
    }
    if (auto v = Group(g.text)) {
      if (append) {
        if (!d.text.empty()) d.text += ' ';
        d.text += *v;
        d.has_text = true;
      } else if (replace || !d.has_text) {
        d.text = *v;
        d.has_text = true;
      }
    }
  }

  // The column (from 1, in characters) of the excerpt's character shown at
  // place `at` of a caret line, the excerpt's tabs laid out to stops of
  // excerpt_tabs; a caret past the excerpt's end counts on in blanks.
  int32_t ExcerptColumn(size_t at) const {
    size_t shown = 0;
    int64_t chars = 0;
    for (size_t i = 0; i < excerpt.size() && shown < at; ++i) {
      unsigned char ch = static_cast<unsigned char>(excerpt[i]);
      if ((ch & 0xC0) == 0x80) continue;  // inside a UTF-8 character
      shown += ch == '\t' ? excerpt_tabs - shown % excerpt_tabs : 1;
      ++chars;
    }
    if (shown < at) chars += static_cast<int64_t>(at - shown);
    return static_cast<int32_t>(std::min<int64_t>(chars + 1, INT32_MAX));
  }

  Level LevelOf(const Draft& d, const MessageRule& rule) const {
    if (d.has_level) {
      for (const auto& [word, level] : c.levels)
        if (EqualFold(word, d.level_word)) return level;
      if (EqualFold(d.level_word, "error")) return Level::kError;
      if (EqualFold(d.level_word, "warning")) return Level::kWarning;
      if (EqualFold(d.level_word, "note")) return Level::kNote;
    }
    if (d.then_level) return *d.then_level;
    return rule.level ? *rule.level : c.default_level;
  }

  // True when a message pattern of the format matches the line.
  bool StartsMessage(std::string_view line) {
    MatchAll(*c.top, top_each, line, &top_hits);
    return std::any_of(top_hits.begin(), top_hits.end(),
                       [&](int h) { return c.top_rules[h].first == TopKind::kMessage; });
  }

  // True when the lines from `at` on match the patterns, one line each.
  bool FollowedBy(const std::vector<std::unique_ptr<RE2>>& patterns, size_t at) const {
    for (const auto& re : patterns) {
      if (at >= log.size()) return false;
      size_t nl = log.find('\n', at);
      size_t end = nl == std::string_view::npos ? log.size() : nl;
      std::string_view line = log.substr(at, end - at);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!re->Match(re2::StringPiece(line.data(), line.size()), 0, line.size(), RE2::UNANCHORED, nullptr, 0))
        return false;
      at = end + 1;
    }
    return true;
  }

  // Reads the message that opens at the line [start, start + first.size())
  // with rule r; pos is already past that line.
  void Read(const MessageRule& r, size_t rule_index, std::string_view first, size_t start,
            Message* m, Message* parent = nullptr) {
    Draft& d = draft;
    d.Reset();
    int32_t output_line = line_no;
    size_t raw_end = start + first.size();
    if (Capture(r.pattern, first)) Fill(d, r.pattern, first, false, false);
    if (r.then_set) {
      std::string_view line;
      size_t next;
      for (int after = 1; Peek(&line, &next); ++after) {
        MatchAll(*r.then_set, then_each[rule_index], line, &hits);
        auto in_reach = [&](int h) { return r.then[h].within == 0 || after <= r.then[h].within; };
        auto hit = std::find_if(hits.begin(), hits.end(), in_reach);
        if (hit == hits.end()) break;
        const ThenRule& t = r.then[*hit];
        if (t.not_message && StartsMessage(line)) break;
        if (!t.not_before.empty() && FollowedBy(t.not_before, next)) break;
        if (t.parent_code) {
          // the code of the message this note belongs to, when it has none
          if (parent && parent->code.empty() && Capture(t.pattern, line))
            if (auto v = Group(t.pattern.groups.code)) parent->code.assign(t.code_prefix).append(*v);
        } else if (Capture(t.pattern, line)) {
          Fill(d, t.pattern, line, t.replace, t.append, t.code_prefix);
        }
        if (t.level && !d.then_level) d.then_level = t.level;
        ++line_no;
        // Blank lines at the end are not part of the message's text.
        if (!Trim(line).empty()) raw_end = pos + line.size();
        pos = next;
        if (t.ends) break;
      }
    }
    // The header's place stands in for a message that names no file of its own.
    bool from_header = header && !d.has_file;
    if (d.has_file)
      m->file.assign(d.file);
    else if (from_header)
      m->file.assign(header_file);
    else
      m->file.clear();
    m->line = d.has_line ? d.line : (from_header ? header_line : 0);
    m->column = d.has_column ? d.column : 0;
    m->end_line = d.has_end_line ? d.end_line : 0;
    m->end_column = d.has_end_column ? d.end_column : 0;
    m->level = LevelOf(d, r);
    m->code.assign(d.has_code ? d.code : std::string_view());
    std::string_view text = Trim(d.text);
    if (r.code_at_end && !text.empty()) {
      re2::StringPiece t(text.data(), text.size()), cut[2];
      if (r.code_at_end->Match(t, 0, t.size(), RE2::UNANCHORED, cut, 2) &&
          cut[0].data() + cut[0].size() == text.data() + text.size()) {
        if (!d.has_code && cut[1].data()) m->code.assign(cut[1].data(), cut[1].size());
        text = Trim(text.substr(0, static_cast<size_t>(cut[0].data() - text.data())));
      }
    }
    m->text.assign(text);
    m->output_line = output_line;
    m->status = r.status;
    m->raw = log.substr(start, raw_end - start);
    if (dirs.empty())
      m->directory.clear();
    else
      m->directory.assign(dirs.back());
  }

  // Moves pos to the start of the next line that a top-level pattern
  // matches (or to the end), counting the lines passed over.
  void FindCandidate() {
    re2::StringPiece rest(log.data() + pos, log.size() - pos), found;
    if (!c.finder->Match(rest, 0, rest.size(), RE2::UNANCHORED, &found, 1)) {
      line_no += static_cast<int32_t>(std::count(log.begin() + pos, log.end(), '\n'));
      pos = log.size();
      return;
    }
    size_t at = static_cast<size_t>(found.data() - log.data());
    size_t start = pos;
    if (at > pos) {
      size_t nl = log.rfind('\n', at - 1);
      if (nl != std::string_view::npos && nl >= pos) start = nl + 1;
    }
    line_no += static_cast<int32_t>(std::count(log.begin() + pos, log.begin() + start, '\n'));
    pos = start;
  }

  // Reads the child notes right below the message just read into pending.
  void ReadChildren(Message* parent) {
    std::string_view line;
    size_t next;
    while (!skip && Peek(&line, &next)) {
      MatchAll(*c.top, top_each, line, &hits);
      if (hits.empty()) return;
      auto [kind, i] = c.top_rules[hits.front()];
      if (kind != TopKind::kMessage || !c.messages[i].child) return;
      size_t start = pos;
      pos = next;
      ++line_no;
      Message note;
      Read(c.messages[i], static_cast<size_t>(i), line, start, &note, parent);
      pending.push_back(std::move(note));
    }
  }

  bool Next(Message* m) {
    if (!pending.empty()) {
      *m = std::move(pending.front());
      pending.pop_front();
      return true;
    }
    std::string_view line;
    size_t next;
    while (true) {
      if (fast && !skip && missed) FindCandidate();
      if (!Peek(&line, &next)) break;
      size_t start = pos;
      pos = next;
      ++line_no;
      if (skip) {
        if (skip->until &&
            skip->until->Match(re2::StringPiece(line.data(), line.size()), 0, line.size(), RE2::UNANCHORED, nullptr, 0))
          skip = nullptr;
        continue;
      }
      MatchAll(*c.top, top_each, line, &hits);
      missed = hits.empty() || c.top_rules[hits.front()].first == TopKind::kNever;
      for (int h : hits) {
        auto [kind, i] = c.top_rules[h];
        if (kind == TopKind::kNever) break;
        if (kind == TopKind::kSkip) {
          skip = &c.skips[i];
          break;
        }
        if (kind == TopKind::kUntil) {
          header = false;
          excerpt_tabs = 0;
          continue;
        }
        if (kind == TopKind::kDirectory) {
          const DirectoryRule& r = c.directories[i];
          if (r.enter) {
            if (Capture(r.pattern, line)) {
              dirs.emplace_back(Group(r.pattern.groups.dir).value_or(""));
              if (on_directory) on_directory(line_no, true, dirs.back());
            }
          } else {
            if (!dirs.empty()) dirs.pop_back();
            std::string_view named;
            if (r.pattern.groups.dir >= 0 && Capture(r.pattern, line))
              named = Group(r.pattern.groups.dir).value_or("");
            if (on_directory) on_directory(line_no, false, named);
          }
          dir_changes.emplace_back(line_no, dirs.empty() ? std::string() : dirs.back());
          break;
        }
        if (kind == TopKind::kHeader) {
          const HeaderRule& r = c.headers[i];
          if (Capture(r.pattern, line)) {
            header = true;
            header_file = std::string(Group(r.pattern.groups.file).value_or(""));
            header_line = Number(Group(r.pattern.groups.line).value_or(""));
            excerpt.clear();
            excerpt_tabs = r.excerpt_tabs;
            std::string_view source;
            size_t after;
            if (excerpt_tabs > 0 && Peek(&source, &after)) excerpt.assign(source);
          }
          break;
        }
        Read(c.messages[i], static_cast<size_t>(i), line, start, m);
        if (children && !c.messages[i].child) ReadChildren(m);
        return true;
      }
    }
    return false;
  }
};

Walker::Walker(const Format& format, std::string_view log, size_t readable_after) {
  if (!format.Full()) return;  // refused: no message
  std::shared_ptr<const Compiled> full = format.lazy_ ? format.lazy_->full : format.c_;
  if (full->report) {
    keep_ = full;
    report_ = keep_->report->kind == ReportKind::kXml ? MakeXmlReader(*keep_, log)
                                                      : MakeJsonReader(*keep_, log, readable_after);
  } else {
    s_ = std::make_unique<State>(std::move(full), log);
  }
}
Walker::~Walker() = default;
bool Walker::Next(Message* message) {
  if (report_) return report_->Next(message);
  return s_ && s_->Next(message);
}
const std::vector<std::pair<int32_t, std::string>>& Walker::directory_changes() const {
  static const std::vector<std::pair<int32_t, std::string>> kNone;  // a report changes no directory
  return s_ ? s_->dir_changes : kNone;
}
void Walker::OnDirectoryLine(DirectoryLine on_line) {
  if (s_) s_->on_directory = std::move(on_line);
}

}  // namespace formats
