// Pattern search. Host expressions are translated into RE2 syntax, so every
// search runs in time linear in the text: no backtracking engine is used.
//
// Translation rules:
// - without flag 0x80 repetitions and optional parts are lazy (*? +? ??);
// - `\c` becomes the only capturing group, an empty one whose position is
//   reported; every other group is non-capturing;
// - `.` and negated brackets never match a line feed; `\n` does;
// - letters are folded by hand (ASCII only) and the engine runs in Latin-1,
//   so bytes 0x80-0xff are plain bytes;
// - `^`/`$` are line anchors;
// - a repetition with nothing to repeat is a literal character, except a
//   leading `*`, which reads the pattern as a name wildcard: "*.(exe|EXE)"
//   matches the names that end in .exe or .EXE.
#include <re2/re2.h>

#include <bitset>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "host/internal.h"
#include "host/parts.h"
#include "host/prefilter.h"
#include "host/search_ahead.h"

using namespace host::internal;

namespace {

void AppendByte(std::string& out, unsigned char c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\x{%02x}", c);
  out += buf;
}

ByteSet LiteralSet(unsigned char c, bool icase) {
  ByteSet set;
  set.set(c);
  if (icase && std::isalpha(c) && c < 0x80) set.set(std::tolower(c)).set(std::toupper(c));
  return set;
}

void AppendLiteral(std::string& out, unsigned char c, bool icase, Shape& shape) {
  shape.Bytes(LiteralSet(c, icase));
  if (icase && std::isalpha(c) && c < 0x80) {
    out += '[';
    out += static_cast<char>(std::tolower(c));
    out += static_cast<char>(std::toupper(c));
    out += ']';
  } else if (c < 0x80 && std::isalnum(c)) {
    out += static_cast<char>(c);
  } else {
    AppendByte(out, c);
  }
}

void AppendClass(std::string& out, const std::bitset<256>& set) {
  if (set.none()) {
    out += "[^\\x{00}-\\x{ff}]";
    return;
  }
  out += '[';
  for (int c = 0; c < 256;) {
    if (!set[c]) {
      ++c;
      continue;
    }
    int e = c;
    while (e + 1 < 256 && set[e + 1]) ++e;
    AppendByte(out, static_cast<unsigned char>(c));
    if (e > c) {
      out += '-';
      AppendByte(out, static_cast<unsigned char>(e));
    }
    c = e + 1;
  }
  out += ']';
}

// Reads one bracket element at p[j] (an escape or a plain byte).
unsigned char BracketChar(const char* p, size_t& j) {
  unsigned char c = static_cast<unsigned char>(p[j++]);
  if (c == '\\' && p[j]) {
    unsigned char e = static_cast<unsigned char>(p[j++]);
    if (e == 't') return '\t';
    if (e == 'n') return '\n';
    return e;
  }
  return c;
}

// Translates a bracket starting at p[i] == '['; false when it is not closed.
bool TranslateBracket(const char* p, size_t& i, bool icase, std::string& out, Shape& shape) {
  size_t j = i + 1;
  bool negated = p[j] == '^';
  if (negated) ++j;
  std::bitset<256> set;
  bool first = true;
  while (p[j] && (p[j] != ']' || first)) {
    first = false;
    unsigned char lo = BracketChar(p, j);
    if (p[j] == '-' && p[j + 1] && p[j + 1] != ']') {
      ++j;
      unsigned char hi = BracketChar(p, j);
      for (int c = lo; c <= hi; ++c) set.set(c);
    } else {
      set.set(lo);
    }
  }
  if (p[j] != ']') return false;
  if (icase)
    for (int c = 'a'; c <= 'z'; ++c)
      if (set[c] || set[c - 32]) set.set(c), set.set(c - 32);
  if (negated) {
    set.flip();
    set.reset('\n');
  }
  AppendClass(out, set);
  shape.Bytes(set);
  i = j + 1;
  return true;
}

// The pattern in the engine's syntax; the shape of its top level goes to
// *shape as it is read.
std::string Translate(const char* pattern, int32_t flags, bool* has_mark, Shape& shape) {
  bool icase = flags & kSearchIgnoreCase;
  bool lazy = !(flags & kSearchLongest);
  *has_mark = false;
  std::string out;
  const char* p = pattern ? pattern : "";
  if (!(flags & kSearchRegex)) {
    for (size_t i = 0; p[i]; ++i) AppendLiteral(out, static_cast<unsigned char>(p[i]), icase, shape);
    return out;
  }
  size_t i = 0;
  bool wildcard = p[0] == '*';
  if (wildcard) {
    shape.Unknown();
    out += "^[^\\n]*";
    i = 1;
    if (p[1] == '.') {
      out += "\\.";
      i = 2;
    }
    out += "(?:";
  }
  int depth = 0;
  bool can_repeat = false;
  while (p[i]) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    switch (c) {
      case '\\': {
        unsigned char e = static_cast<unsigned char>(p[i + 1]);
        if (!e) {
          AppendByte(out, '\\');
          shape.Bytes(LiteralSet('\\', false));
          ++i;
          can_repeat = true;
          break;
        }
        i += 2;
        if (e == 'c') {
          if (!*has_mark) out += "()";
          *has_mark = true;
          shape.Zero();
          can_repeat = false;
          break;
        }
        if (e == 't') e = '\t';
        else if (e == 'n') e = '\n';
        AppendLiteral(out, e, icase, shape);
        can_repeat = true;
        break;
      }
      case '.': {
        out += "[^\\n]";
        ByteSet any;
        any.set().reset('\n');
        shape.Bytes(any);
        ++i;
        can_repeat = true;
        break;
      }
      case '[':
        if (!TranslateBracket(p, i, icase, out, shape)) {
          AppendByte(out, '[');
          shape.Bytes(LiteralSet('[', false));
          ++i;
        }
        can_repeat = true;
        break;
      case '(':
        out += "(?:";
        shape.Open();
        ++depth;
        ++i;
        can_repeat = false;
        break;
      case ')':
        if (depth > 0) {
          out += ')';
          shape.Close();
          --depth;
        } else {
          AppendByte(out, ')');
          shape.Bytes(LiteralSet(')', false));
        }
        ++i;
        can_repeat = true;
        break;
      case '|':
        out += '|';
        shape.Alternation();
        ++i;
        can_repeat = false;
        break;
      case '^':
      case '$':
        out += static_cast<char>(c);
        if (c == '^') shape.LineStart();
        shape.Zero();
        ++i;
        can_repeat = false;
        break;
      case '*':
      case '+':
      case '?':
        if (can_repeat) {
          out += static_cast<char>(c);
          if (lazy) out += '?';
          shape.Repeat(static_cast<char>(c));
        } else {
          AppendByte(out, c);
          shape.Bytes(LiteralSet(c, false));
        }
        ++i;
        can_repeat = false;
        break;
      default:
        AppendLiteral(out, c, icase, shape);
        ++i;
        can_repeat = true;
        break;
    }
  }
  while (depth-- > 0) out += ')';
  if (wildcard) out += ")$";
  return out;
}

}  // namespace

namespace host {

std::string TranslatePattern(const char* pattern, int32_t flags, bool* has_mark) {
  Shape shape;
  return Translate(pattern, flags, has_mark, shape);
}

}  // namespace host

namespace {

struct Hit {
  size_t start, point, end;
};

// The last search of a pattern in one direction over one buffer. Buffers
// never change, and whether a match starts at a position does not depend on
// where the search began, so a later search can reuse it: a forward search
// from anywhere between the last start and the match it found finds that
// match again (or, when none was found, none), and a backward search from
// further on need only look at the stretch it did not see. Repeated header
// searches from the top or back from the end then cost nothing.
struct Memo {
  uint64_t buffer = 0;  // Buffer::id; 0 = empty
  size_t from = 0;      // where the search began
  bool found = false;
  Hit hit{};
};

struct Compiled {
  std::shared_ptr<const RE2> re;  // shared with the helpers that search ahead
  bool has_mark = false;
  // Plain text, letter case significant, no line feed: searched backward
  // without the engine.
  bool plain = false;
  std::string literal;
  Prefilter prefilter;
  // Candidate lines the prefilter let through and bytes it passed over.
  // When candidates come so close that the engine alone would be as quick,
  // the prefilter is no longer used for this pattern.
  uint64_t candidates = 0, passed = 0;
  bool dense = false;
  Memo forward, backward;
  // Forward searches of the walk over one large buffer: past a few, the
  // pattern is searched ahead (search_ahead.h).
  uint64_t ahead_buffer = 0;
  uint32_t ahead_calls = 0;
};

bool prefilter_on = true;
long prefilter_uses = 0;  // searches the prefilter served

// Compiled patterns by flags and text; parsers repeat the same few patterns
// on every call of a walk, most of them string literals: the last patterns
// seen at each address are tried first, by comparing their text, before the
// table (whose key is built for each look-up).
Compiled* Compile(const char* pattern, int32_t flags) {
  static std::unordered_map<std::string, Compiled> cache;
  struct Recent {
    const char* address = nullptr;
    int32_t flags = 0;
    std::string text;
    Compiled* compiled = nullptr;
  };
  static Recent recent[16];
  int32_t key_flags = flags & (kSearchIgnoreCase | kSearchRegex | kSearchLongest);
  const char* text = pattern ? pattern : "";
  Recent& r = recent[(reinterpret_cast<uintptr_t>(pattern) >> 3) % 16];
  if (r.compiled && r.address == pattern && r.flags == key_flags && r.text == text)
    return r.compiled->re->ok() ? r.compiled : nullptr;

  std::string key = std::to_string(key_flags) + ':' + text;
  auto it = cache.find(key);
  Compiled* found = nullptr;
  if (it != cache.end()) {
    found = &it->second;
  } else {
    if (cache.size() > 1024) {
      StopSearchAhead();  // its tables are the cleared patterns'
      cache.clear();
      for (Recent& each : recent) each = Recent{};
    }
    Compiled c;
    Shape shape;
    std::string translated = "(?m)" + Translate(pattern, key_flags, &c.has_mark, shape);
    RE2::Options opt;
    opt.set_encoding(RE2::Options::EncodingLatin1);
    opt.set_log_errors(false);
    opt.set_max_mem(64 << 20);
    c.re = std::make_shared<const RE2>(translated, opt);
    c.prefilter = Prefilter(shape);
    if (!(key_flags & (kSearchRegex | kSearchIgnoreCase)) && *text && !std::strchr(text, '\n')) {
      c.plain = true;
      c.literal = text;
    }
    found = &(cache[key] = std::move(c));
  }
  r.address = pattern;
  r.flags = key_flags;
  r.text = text;
  r.compiled = found;
  return found->re->ok() ? found : nullptr;
}

// The engine alone: the leftmost match starting at or after `from` within
// text[from, to) (anchored: starting at `from`).
template <typename H>
bool EngineOf(const RE2& re, bool has_mark, std::string_view text, size_t from, size_t to, RE2::Anchor anchor, H* hit) {
  re2::StringPiece sub[2];
  int n = has_mark ? 2 : 1;
  if (!re.Match(re2::StringPiece(text.data(), text.size()), from, to, anchor, sub, n)) return false;
  hit->start = sub[0].data() - text.data();
  hit->end = hit->start + sub[0].size();
  hit->point = (has_mark && sub[1].data()) ? sub[1].data() - text.data() : hit->start;
  return true;
}

bool Engine(const Compiled& c, std::string_view text, size_t from, size_t to, RE2::Anchor anchor, Hit* hit) {
  return EngineOf(*c.re, c.has_mark, text, from, to, anchor, hit);
}

// The line of a candidate run at q, the search at pos and bounded by to:
// its start (pos when it began before pos), whether that is a line's start,
// and its end with its line feed (to when it has none before to).
struct CandidateLine {
  size_t start, end;
  bool line_start, has_lf;
};

CandidateLine LineOfRun(std::string_view text, size_t pos, size_t q, size_t run_length, size_t to) {
  const char* data = text.data();
  const void* before = q > pos ? memrchr(data + pos, '\n', q - pos) : nullptr;
  CandidateLine line;
  line.start = before ? static_cast<const char*>(before) - data + 1 : pos;
  line.line_start = before || pos == 0 || data[pos - 1] == '\n';
  const size_t run_end = q + run_length;
  const void* lf = run_end < to ? std::memchr(data + run_end, '\n', to - run_end) : nullptr;
  line.end = lf ? static_cast<const char*>(lf) - data + 1 : to;
  line.has_lf = lf != nullptr;
  return line;
}

constexpr uint64_t kDenseAfter = 1024;   // candidates seen before judging
constexpr uint64_t kDenseBytes = 64;     // bytes passed per candidate below which the engine alone is as quick

bool Filtered(const Compiled& c) {
  bool on = prefilter_on && c.prefilter.usable() && !c.dense;
  prefilter_uses += on;
  return on;
}

// Leftmost match starting at or after `from` within text[from, to).
//
// With the prefilter, a single-line pattern is tried only on the lines that
// hold its run: a match starting at or after `from` lies within its line and
// holds the run there, so the first line (from `from` on) with the run is
// the first that can hold a match; when it holds none, the search goes on
// behind it.
bool MatchAt(Compiled& c, std::string_view text, size_t from, size_t to, Hit* hit) {
  if (!Filtered(c)) return Engine(c, text, from, to, RE2::UNANCHORED, hit);
  const Prefilter& pre = c.prefilter;
  if (pre.exact()) {
    size_t q = pre.Next(text, from, to);
    if (q == Prefilter::npos) return false;
    *hit = {q, q, q + pre.run_length()};
    return true;
  }
  if (!pre.single_line()) {
    // Any match holds the run somewhere behind its start.
    if (pre.Next(text, from, to) == Prefilter::npos) return false;
    return Engine(c, text, from, to, RE2::UNANCHORED, hit);
  }
  size_t pos = from;
  uint64_t lines = 0;
  bool found = false;
  for (;;) {
    size_t q = pre.Next(text, pos, to);
    if (q == Prefilter::npos) break;
    ++lines;
    const CandidateLine line = LineOfRun(text, pos, q, pre.run_length(), to);
    if (pre.line_start()) {
      // Every match starts at a line start: this line's or none.
      found = line.line_start && Engine(c, text, line.start, line.end, RE2::ANCHOR_START, hit);
    } else {
      found = Engine(c, text, line.start, line.end, RE2::UNANCHORED, hit);
    }
    if (found || !line.has_lf) break;
    pos = line.end;
  }
  c.candidates += lines;
  c.passed += (found ? hit->start : to) - from;
  if (c.candidates >= kDenseAfter && c.passed < kDenseBytes * c.candidates) c.dense = true;
  return found;
}

// A match in a short text (a line a parser holds): the engine, unless the
// text lacks the run.
bool MatchText(const Compiled& c, std::string_view text, size_t from, Hit* hit) {
  if (Filtered(c)) {
    size_t q = c.prefilter.Next(text, from, text.size());
    if (q == Prefilter::npos) return false;
    if (c.prefilter.exact()) {
      *hit = {q, q, q + c.prefilter.run_length()};
      return true;
    }
  }
  return Engine(c, text, from, text.size(), RE2::UNANCHORED, hit);
}

// The match that starts nearest before `limit` and not before `floor`, in
// line `line` (a match may reach into the line below the one it starts on).
bool MatchInLineBefore(const Compiled& c, const Buffer& b, int32_t line, size_t limit, size_t floor, Hit* hit) {
  std::string_view text(b.view());
  size_t from = std::max<size_t>(b.starts[line], floor);
  size_t line_limit = std::min<size_t>(limit, static_cast<size_t>(b.LineEnd(line)) + 1);
  size_t window = line + 1 < b.lines() ? static_cast<size_t>(b.LineEnd(line + 1)) : text.size();
  bool found = false;
  Hit h;
  while (from < line_limit && Engine(c, text, from, window, RE2::UNANCHORED, &h) && h.start < line_limit) {
    *hit = h;
    found = true;
    from = h.start + 1;
  }
  return found;
}

// The match that starts nearest before `limit` and not before `floor`.
// Line by line upwards; with the prefilter, a single-line pattern skips the
// lines without its run.
bool MatchBefore(Compiled& c, const Buffer& b, size_t limit, size_t floor, Hit* hit) {
  if (limit <= floor) return false;
  bool skip = Filtered(c) && c.prefilter.single_line();
  for (int32_t line = b.LineOf(static_cast<int32_t>(limit - 1)); line >= 0;) {
    if (MatchInLineBefore(c, b, line, limit, floor, hit)) return true;
    size_t line_start = b.starts[line];
    if (line_start <= floor) return false;
    if (!skip) {
      --line;
      continue;
    }
    // The last run wholly above this line.
    size_t q = c.prefilter.Previous(b.view(), floor, line_start);
    if (q == Prefilter::npos) return false;
    line = b.LineOf(static_cast<int32_t>(q));
  }
  return false;
}

bool LiteralBefore(std::string_view text, std::string_view literal, size_t limit, size_t floor, Hit* hit);

bool Before(Compiled& c, const Buffer& b, size_t limit, size_t floor, Hit* hit) {
  if (c.plain) return LiteralBefore(b.view(), c.literal, limit, floor, hit);
  return MatchBefore(c, b, limit, floor, hit);
}

constexpr size_t kAheadText = size_t{16} << 20;  // buffers this large are searched ahead
constexpr uint32_t kAheadAfter = 64;               // forward searches of a pattern before

// The matches of a line-start, single-line pattern whose start lies in
// text[begin, end), on a helper thread: MatchAt's candidate lines, each
// given to the engine anchored at its start.
PieceSearch LineStarts(const Compiled& c) {
  return [re = c.re, pre = c.prefilter, has_mark = c.has_mark](std::string_view text, size_t begin, size_t end,
                                                                 std::vector<AheadHit>* out) {
    size_t pos = begin;  // a line start
    while (pos < end) {
      size_t q = pre.Next(text, pos, end);
      if (q == Prefilter::npos) break;
      const CandidateLine line = LineOfRun(text, pos, q, pre.run_length(), text.size());
      AheadHit h;
      if (EngineOf(*re, has_mark, text, line.start, line.end, RE2::ANCHOR_START, &h)) out->push_back(h);
      pos = line.end;
    }
  };
}

// Searched ahead: a pattern the prefilter serves line by line, over a large
// buffer, searched forward often enough in this walk, when a helper thread
// may run.
bool Ahead(Compiled& c, const Buffer& b, size_t from, Hit* hit, bool* found) {
  if (b.head < kAheadText || host::ThreadBudget() < 2 || !prefilter_on || c.dense || !c.prefilter.usable() ||
      !c.prefilter.single_line() || !c.prefilter.line_start() || c.prefilter.exact())
    return false;
  if (c.ahead_buffer != b.id) {
    c.ahead_buffer = b.id;
    c.ahead_calls = 0;
  }
  if (c.ahead_calls < kAheadAfter) {
    ++c.ahead_calls;
    return false;
  }
  AheadHit h;
  if (!SearchAheadFind(&c, b.id, b.view(), from, [&] { return LineStarts(c); }, &h, found)) return false;
  if (*found) *hit = {h.start, h.point, h.end};
  ++prefilter_uses;
  return true;
}

bool SearchForward(Compiled& c, const Buffer& b, size_t from, Hit* hit) {
  Memo& m = c.forward;
  if (m.buffer == b.id && from >= m.from && (!m.found || from <= m.hit.start)) {
    *hit = m.hit;
    return m.found;
  }
  bool found = false;
  if (!Ahead(c, b, from, hit, &found)) found = MatchAt(c, b.view(), from, b.head, hit);
  m = {b.id, from, found, found ? *hit : Hit{}};
  return found;
}

// Plain text with letter case significant and no line feed: the last
// occurrence before `limit` and not before `floor`, found with memrchr and
// memcmp rather than line by line.
bool LiteralBefore(std::string_view text, std::string_view literal, size_t limit, size_t floor, Hit* hit) {
  if (literal.empty() || limit <= floor) return false;
  const char first = literal[0];
  size_t end = limit;  // candidates start before end
  while (end > floor) {
    const void* at = memrchr(text.data() + floor, first, end - floor);
    if (!at) return false;
    size_t pos = static_cast<const char*>(at) - text.data();
    if (pos + literal.size() <= text.size() && std::memcmp(text.data() + pos, literal.data(), literal.size()) == 0) {
      *hit = {pos, pos, pos + literal.size()};
      return true;
    }
    end = pos;
  }
  return false;
}

bool SearchBackward(Compiled& c, const Buffer& b, size_t from, Hit* hit) {
  Memo& m = c.backward;
  bool found;
  if (m.buffer == b.id && from >= m.from) {
    // Nothing starts between the last match and the last start: look only
    // at what lies between the last start and this one.
    found = Before(c, b, from, m.from, hit);
    if (!found && m.found) *hit = m.hit;
    found = found || m.found;
  } else if (m.buffer == b.id && m.found && m.hit.start < from) {
    *hit = m.hit;  // from lies between the last match and the last start
    return true;
  } else {
    found = Before(c, b, from, 0, hit);
  }
  m = {b.id, from, found, found ? *hit : Hit{}};
  return found;
}

}  // namespace

extern "C" {

int16_t SearchBuffer(const char* pattern, int32_t flags, int32_t* length) {
  Buffer* b = Cur();
  Compiled* c = Compile(pattern, flags);
  if (!b || !c) return 0;
  Hit h;
  bool found = (flags & kSearchForward) ? SearchForward(*c, *b, static_cast<size_t>(b->cursor), &h)
                                        : SearchBackward(*c, *b, static_cast<size_t>(b->cursor), &h);
  if (!found) return 0;
  PlaceCursor(*b, static_cast<int32_t>(h.point));
  if (length) *length = static_cast<int32_t>(h.end - h.point);
  return 1;
}

}  // extern "C"

namespace host {
void UsePrefilter(bool on) { prefilter_on = on; }
long PrefilterUses() { return prefilter_uses; }
}  // namespace host

namespace host::internal {

bool MatchWhole(const char* pattern, const char* text, int32_t flags) {
  const Compiled* c = Compile(pattern, flags);
  if (!c || !text) return false;
  std::string_view t(text);
  if (Filtered(*c) && !c->prefilter.Holds(t)) return false;
  return RE2::FullMatch(re2::StringPiece(t.data(), t.size()), *c->re);
}

std::string FoldedPrefix(const char* pattern, int32_t flags) {
  const Compiled* c = Compile(pattern, flags);
  std::string prefix;
  if (!c) return prefix;
  for (const ByteSet& set : c->prefilter.prefix()) {
    int first = 0;
    while (first < 256 && !set[first]) ++first;
    if (set.count() == 1 && !std::isupper(first) && !std::islower(first)) {
      prefix += static_cast<char>(first);
    } else if (set.count() == 2 && std::isupper(first) && set[std::tolower(first)]) {
      prefix += static_cast<char>(std::tolower(first));
    } else {
      break;
    }
  }
  return prefix;
}

}  // namespace host::internal

extern "C" {

int32_t MatchString(const char* pattern, const char* text, int16_t flags, int32_t* length) {
  const Compiled* c = Compile(pattern, flags);
  if (!c || !text) return 0;
  std::string_view t(text);
  Hit h;
  if (!MatchText(*c, t, 0, &h)) return 0;
  if (length) *length = static_cast<int32_t>(h.end - h.point);
  return static_cast<int32_t>(h.point) + 1;
}

static char* Replace(const char* pattern, const char* replacement, const char* text, bool all) {
  if (!text) return nullptr;
  const Compiled* c = Compile(pattern, kSearchRegex | kSearchLongest);
  if (!c) return DupString(text);
  std::string_view t(text);
  std::string out;
  std::string_view rep(replacement ? replacement : "");
  size_t pos = 0, copied = 0;
  Hit h;
  while (pos <= t.size() && MatchText(*c, t, pos, &h)) {
    out.append(t.substr(copied, h.start - copied));
    out.append(rep);
    if (h.end == h.start) {
      if (h.start < t.size()) out.push_back(t[h.start]);
      pos = copied = h.start + 1;
    } else {
      pos = copied = h.end;
    }
    if (!all) break;
  }
  if (copied < t.size()) out.append(t.substr(copied));
  return NewString(out);
}

char* ReplaceAll(const char* pattern, const char* replacement, const char* text, int32_t) {
  return Replace(pattern, replacement, text, true);
}

char* ReplaceFirst(const char* pattern, const char* replacement, const char* text, int32_t) {
  return Replace(pattern, replacement, text, false);
}

}  // extern "C"
