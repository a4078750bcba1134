#include "host/decode.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <re2/re2.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/line_scan.h"
#include "host/parts.h"

namespace host {
namespace {

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xc0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xe0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

std::string FromUtf16(const std::string& raw, bool big_endian) {
  std::string out;
  out.reserve(raw.size() / 2);
  auto unit = [&](size_t i) -> uint32_t {
    auto b0 = static_cast<unsigned char>(raw[i]), b1 = static_cast<unsigned char>(raw[i + 1]);
    return big_endian ? (b0 << 8 | b1) : (b1 << 8 | b0);
  };
  for (size_t i = 2; i + 1 < raw.size(); i += 2) {
    uint32_t u = unit(i);
    if (u >= 0xd800 && u < 0xdc00 && i + 3 < raw.size()) {
      uint32_t low = unit(i + 2);
      if (low >= 0xdc00 && low < 0xe000) {
        AppendUtf8(out, 0x10000 + ((u - 0xd800) << 10) + (low - 0xdc00));
        i += 2;
        continue;
      }
    }
    if (u >= 0xd800 && u < 0xe000) u = 0xfffd;  // an unpaired surrogate
    AppendUtf8(out, u);
  }
  return out;
}

// ESC [ ... final, ESC ] ... BEL or ESC \, and two-byte ESC sequences,
// removed in place.
void StripEscapes(std::string& s) {
  size_t first = FindByte(s, '\x1b');
  if (first == std::string::npos) return;
  size_t out = first;
  const size_t n = s.size();
  for (size_t i = first; i < n; ++i) {
    if (s[i] != '\x1b') {
      s[out++] = s[i];
      continue;
    }
    if (i + 1 >= n) break;
    char kind = s[i + 1];
    if (kind == '[') {
      size_t j = i + 2;
      while (j < n && static_cast<unsigned char>(s[j]) >= 0x20 && static_cast<unsigned char>(s[j]) < 0x40) ++j;
      if (j < n && static_cast<unsigned char>(s[j]) >= 0x40 && static_cast<unsigned char>(s[j]) < 0x7f) ++j;
      i = j - 1;
    } else if (kind == ']') {
      size_t j = i + 2;
      while (j < n && s[j] != '\a' && s[j] != '\n' && !(s[j] == '\x1b' && j + 1 < n && s[j + 1] == '\\')) ++j;
      if (j < n && s[j] == '\a') i = j;
      else if (j < n && s[j] == '\x1b') i = j + 1;
      else i = j - 1;
    } else {
      i += 1;  // ESC and one more byte
    }
  }
  s.resize(out);
}

// NUL bytes read as '?': parsers read lines as C strings, and a NUL would
// end the line there.
void ReplaceNuls(std::string& s, DecodeNotes* notes) {
  size_t at = FindByte(s, '\0');
  if (at == std::string::npos) return;
  if (notes) notes->first_nul_line = 1 + static_cast<size_t>(std::count(s.begin(), s.begin() + at, '\n'));
  for (; at != std::string::npos; at = s.find('\0', at + 1)) {
    s[at] = '?';
    if (notes) ++notes->nuls;
  }
}

// Carriage returns as a terminal shows them: progress output rewrites its
// line with a lone CR ("[1/3] Building\r[2/3] Building\ra.c:1:2: error"),
// and what stays on the screen is the text after the last one. CRs just
// before the line feed are the line's end: one stays (the buffer drops it).
// A log whose lines all end in CR alone (no line feed anywhere) is split on
// them. In place, one pass over the lines that hold a CR.
void ResolveCarriageReturns(std::string& s) {
  size_t cr = FindByte(s, '\r');
  if (cr == std::string::npos) return;
  if (FindByte(s, '\n') == std::string::npos) {
    for (; cr != std::string::npos; cr = s.find('\r', cr + 1)) s[cr] = '\n';
    return;
  }
  const size_t n = s.size();
  size_t out = 0, pos = 0;  // pos: the start of a line not yet copied
  while (cr != std::string::npos) {
    size_t start = cr;
    while (start > pos && s[start - 1] != '\n') --start;
    size_t end = s.find('\n', cr);
    if (end == std::string::npos) end = n;
    size_t content = end;  // the CRs that end the line are its line end
    while (content > start && s[content - 1] == '\r') --content;
    size_t last = content;
    while (last > start && s[last - 1] != '\r') --last;
    // [pos, start) as it is, then the line from after its last lone CR.
    std::memmove(&s[out], &s[pos], start - pos);
    out += start - pos;
    std::memmove(&s[out], &s[last], content - last);
    out += content - last;
    if (content < end && end < n) s[out++] = '\r';  // at the very end: nothing to end
    if (end == n) {
      pos = n;
      break;
    }
    s[out++] = '\n';
    pos = end + 1;
    cr = s.find('\r', pos);
  }
  std::memmove(&s[out], &s[pos], n - pos);
  out += n - pos;
  s.resize(out);
}

}  // namespace

std::string DecodeLog(std::string raw, DecodeNotes* notes) {
  if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xff && static_cast<unsigned char>(raw[1]) == 0xfe)
    raw = FromUtf16(raw, false);
  else if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xfe && static_cast<unsigned char>(raw[1]) == 0xff)
    raw = FromUtf16(raw, true);
  else if (raw.compare(0, 3, "\xef\xbb\xbf") == 0)
    raw.erase(0, 3);
  StripEscapes(raw);
  ResolveCarriageReturns(raw);
  ReplaceNuls(raw, notes);
  return raw;
}

bool StripLinePrefix(std::string& text, const std::string& pattern, std::string* error) {
  RE2::Options opt;
  opt.set_log_errors(false);
  opt.set_encoding(RE2::Options::EncodingLatin1);
  RE2 re("(?:" + pattern + ")", opt);
  if (!re.ok()) {
    if (error) *error = re.error();
    return false;
  }
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    size_t end = nl == std::string::npos ? text.size() : nl;
    re2::StringPiece line(text.data() + pos, end - pos), m;
    size_t skip = 0;
    if (re.Match(line, 0, line.size(), RE2::ANCHOR_START, &m, 1)) skip = m.size();
    out.append(text, pos + skip, end - pos - skip);
    if (nl == std::string::npos) break;
    out += '\n';
    pos = nl + 1;
  }
  text = std::move(out);
  return true;
}

namespace {

// The length of ant's task prefix at the start of [p, end), or 0: the task
// name in brackets and a blank, behind the blanks that pad it to 12 columns
// (fewer in some captured logs). Without padding, a name too long to be
// padded or one of ant's own tasks that run tools («[exec] », «[javac] »,
// as logs that trimmed the padding show them): any other short bracketed
// word at the line start («[INFO] », «[Warning] ») is a tool's own.
bool IsTaskNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.' || c == ':';
}

bool IsAntToolTask(std::string_view name) {
  static constexpr std::string_view kTasks[] = {"apply", "cc", "csc", "exec", "jar", "java", "javac", "javadoc",
                                                "junit", "rmic", "vbc"};
  return std::find(std::begin(kTasks), std::end(kTasks), name) != std::end(kTasks);
}

size_t AntPrefix(const char* p, const char* end) {
  const char* q = p;
  while (q < end && *q == ' ') ++q;
  if (q == end || *q != '[') return 0;
  const char* name = q + 1;
  const char* close = name;
  while (close < end && IsTaskNameChar(*close)) ++close;
  if (close == name || close + 1 >= end || *close != ']' || close[1] != ' ') return 0;
  size_t label = static_cast<size_t>(close - name) + 3;  // «[name] »
  if (q == p && label < 12 && !IsAntToolTask(std::string_view(name, static_cast<size_t>(close - name)))) return 0;
  return static_cast<size_t>(q - p) + label;
}

// The length of MSBuild's node prefix at the start of [p, end), or 0:
// blanks, the node number, the project's number after a colon where the
// build runs several at once («17:4>»), and '>'.
size_t NodePrefix(const char* p, const char* end) {
  const char* q = p;
  while (q < end && *q == ' ') ++q;
  const char* digits = q;
  while (q < end && *q >= '0' && *q <= '9') ++q;
  if (q == digits || q == end) return 0;
  if (*q == ':') {
    const char* project = ++q;
    while (q < end && *q >= '0' && *q <= '9') ++q;
    if (q == project || q == end) return 0;
  }
  if (*q != '>') return 0;
  return static_cast<size_t>(q + 1 - p);
}

// True when [p, end) starts with a location a compiler prints, a word
// without blanks that holds «:12» or «(12» («src/a.c:5:3:», «x.c(5):»).
bool StartsWithLocation(const char* p, const char* end) {
  for (const char* q = p; q + 1 < end && *q != ' ' && *q != '\t' && *q != '\n'; ++q)
    if ((*q == ':' || *q == '(') && q > p && q[1] >= '0' && q[1] <= '9') return true;
  return false;
}

// The length of a build's progress in front of a compiler line at the
// start of [p, end), or 0: «[ 45%] » (CMake's makefiles) or «11% » and
// the location behind it. The progress in front of the driver's own lines
// («[ 45%] Building C object a.o») stays: it is no tool's line.
size_t ProgressPrefix(const char* p, const char* end) {
  const char* q = p;
  const bool bracket = q < end && *q == '[';
  if (bracket) {
    ++q;
    while (q < end && *q == ' ') ++q;
  }
  const char* digits = q;
  while (q < end && *q >= '0' && *q <= '9') ++q;
  if (q == digits || q - digits > 3 || q == end || *q != '%') return 0;
  ++q;
  if (bracket) {
    if (q == end || *q != ']') return 0;
    ++q;
  }
  if (q == end || *q != ' ') return 0;
  ++q;
  return StartsWithLocation(q, end) ? static_cast<size_t>(q - p) : 0;
}

}  // namespace

namespace {

// What is cut from the line at p (its end at e): a driver run by another
// one has both prefixes («     [exec] 1>…»). Every prefix opens with a
// blank, a bracket or a digit.
size_t PrefixLength(const char* p, const char* e) {
  size_t skip = 0;
  const char first = p < e ? *p : '\n';
  if (!(first == ' ' || first == '[' || (first >= '0' && first <= '9'))) return 0;
  for (;;) {
    size_t more = AntPrefix(p + skip, e);
    if (!more) more = NodePrefix(p + skip, e);
    if (!more) more = ProgressPrefix(p + skip, e);
    if (!more) return skip;
    skip += more;
  }
}

// The first ']', '>' or '%' at or after `from`, or npos: 64 bytes at a time.
size_t FindCloser(std::string_view text, size_t from) {
  const char* data = text.data();
  size_t i = from;
#ifdef __SSE2__
  const __m128i close = _mm_set1_epi8(']'), greater = _mm_set1_epi8('>'), percent = _mm_set1_epi8('%');
  for (; i + 64 <= text.size(); i += 64) {
    uint64_t m = 0;
    for (int k = 0; k < 4; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 16 * k));
      const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, close), _mm_cmpeq_epi8(v, greater)),
                                       _mm_cmpeq_epi8(v, percent));
      m |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(hit))) << (16 * k);
    }
    if (m) return i + static_cast<size_t>(__builtin_ctzll(m));
  }
#endif
  for (; i < text.size(); ++i)
    if (data[i] == ']' || data[i] == '>' || data[i] == '%') return i;
  return std::string_view::npos;
}

// The start of the first line with a prefix to cut, or npos; a large text
// is read in parts at once.
size_t FirstCut(std::string_view text) {
  return FirstInParts(text.size(), [&](size_t b, size_t e) -> size_t {
    constexpr size_t npos = std::string_view::npos;
    // The lines that start in [b, e).
    size_t pos = b;
    if (b > 0) {
      const void* lf = std::memchr(text.data() + b - 1, '\n', e - b + 1);
      if (!lf) return npos;
      pos = static_cast<size_t>(static_cast<const char*>(lf) - text.data()) + 1;
    }
    // Every prefix ends in ']', '>' or '%': only the lines that hold one
    // are looked at.
    while (pos < e) {
      const size_t q = FindCloser(text, pos);
      if (q == npos) return npos;
      const void* before = q > pos ? memrchr(text.data() + pos, '\n', q - pos) : nullptr;
      const size_t start = before ? static_cast<size_t>(static_cast<const char*>(before) - text.data()) + 1 : pos;
      if (start >= e) return npos;
      const void* lf = std::memchr(text.data() + q, '\n', text.size() - q);
      const size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - text.data()) + 1 : text.size();
      if (PrefixLength(text.data() + start, text.data() + end)) return start;
      pos = end;
    }
    return npos;
  });
}

}  // namespace

size_t CutDriverPrefixes(std::string& text) {
  const size_t first = FirstCut(text);
  if (first == std::string_view::npos) return 0;
  size_t cut_lines = 0;
  size_t out = first;
  size_t pos = first;
  const size_t n = text.size();
  // Each line [pos, end), its line feed included, moved down over what was
  // cut before it. The scan has read every byte up to `end` when a line is
  // moved, and a move writes only below `end`.
  auto line = [&](size_t end) {
    const size_t skip = PrefixLength(text.data() + pos, text.data() + end);
    if (skip) ++cut_lines;
    size_t kept = end - pos - skip;
    if (out != pos + skip) std::memmove(&text[out], &text[pos + skip], kept);
    out += kept;
    pos = end;
    return true;
  };
  common::EachLineFeed(text, first, n, [&](size_t lf) { return line(lf + 1); });
  if (pos < n) line(n);
  text.resize(out);
  return cut_lines;
}

}  // namespace host
