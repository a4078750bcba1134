#include "cli/report.h"

#include <charconv>
#include <cstring>

#include <nlohmann/json.hpp>

namespace cli {

namespace {

// Eight bytes at a time: whether [p, p + n) holds a byte outside
// `allowed`, where the word tests say which bytes a word may hold. Most
// messages are plain ASCII, and then nothing is rewritten.
constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
uint64_t Load(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}
// A byte of the word at or above 0x80.
bool AnyHigh(uint64_t w) { return (w & kHighs) != 0; }
// A byte of the word below 0x20, or DEL (for words without high bytes).
bool AnyControl(uint64_t w) {
  const uint64_t below = (w - kOnes * 0x20) & ~w & kHighs;
  const uint64_t del = w ^ (kOnes * 0x7f);
  return (below | ((del - kOnes) & ~del & kHighs)) != 0;
}
bool Ascii(std::string_view text) {
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8)
    if (AnyHigh(Load(text.data() + i))) return false;
  for (; i < text.size(); ++i)
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  return true;
}
// Printable ASCII alone (0x20..0x7e): text a terminal shows as it is.
bool Printable(std::string_view text) {
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    const uint64_t w = Load(text.data() + i);
    if (AnyHigh(w) || AnyControl(w)) return false;
  }
  for (; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c >= 0x7f) return false;
  }
  return true;
}

// `text` appended with line breaks as blanks: a gathered message may span
// lines, and the GNU form keeps one per message.
void AppendOneLine(std::string& out, std::string_view text) {
  const size_t at = out.size();
  out.append(text);
  for (char c : {'\n', '\r'})
    for (char* p = out.data() + at; (p = static_cast<char*>(std::memchr(p, c, out.data() + out.size() - p)));) *p = ' ';
}

void AppendNumber(std::string& out, int32_t n) {
  char digits[16];
  auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

void AppendJsonNullable(std::string& out, const std::optional<std::string>& text) {
  if (text)
    AppendJsonString(out, *text);
  else
    out += "null";
}


// The length of the well-formed UTF-8 sequence at text[i]; 0 when there is
// none, with *bad the bytes that one U+FFFD replaces: the longest start of a
// well-formed sequence there (at least one byte), as Unicode recommends.
size_t Utf8Length(std::string_view text, size_t i, size_t* bad) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char b = byte(i);
  *bad = 1;
  if (b < 0x80) return 1;
  size_t n;
  unsigned char lo = 0x80, hi = 0xbf;  // bounds of the second byte
  if (b >= 0xc2 && b <= 0xdf) {
    n = 2;
  } else if (b >= 0xe0 && b <= 0xef) {
    n = 3;
    if (b == 0xe0) lo = 0xa0;  // overlong
    if (b == 0xed) hi = 0x9f;  // surrogates
  } else if (b >= 0xf0 && b <= 0xf4) {
    n = 4;
    if (b == 0xf0) lo = 0x90;  // overlong
    if (b == 0xf4) hi = 0x8f;  // above U+10FFFF
  } else {
    return 0;
  }
  for (size_t k = 1; k < n; ++k) {
    unsigned char min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xbf;
    if (i + k >= text.size() || byte(i + k) < min || byte(i + k) > max) {
      *bad = k;
      return 0;
    }
  }
  return n;
}

}  // namespace

const char* Severity(int result) { return result == 1 ? "warning" : "error"; }

std::string LevelOf(const Report& r) { return r.level.empty() ? Severity(r.result) : r.level; }

namespace {

// Readable(r, one_line) appended to out.
void AppendReadable(std::string& out, const Report& r, bool one_line) {
  auto append = [&](const std::string& text) {
    if (one_line)
      AppendOneLine(out, text);
    else
      out += text;
  };
  const size_t at = out.size();
  append(r.text);
  if (r.code && !r.code->empty()) {
    // The tag, unless the text already ends with it.
    const size_t text_end = out.size();
    out += '[';
    append(*r.code);
    out += ']';
    const size_t tag = out.size() - text_end;
    const bool tagged = text_end - at >= tag && out.compare(text_end - tag, tag, out, text_end, tag) == 0;
    if (tagged)
      out.resize(text_end);
    else if (text_end > at)
      out.insert(text_end, 1, ' ');
  }
}

}  // namespace

std::string Readable(const Report& r, bool one_line) {
  std::string out;
  AppendReadable(out, r, one_line);
  return out;
}

void AppendGnu(std::string& out, const Report& r, const std::string* file) {
  const size_t at = out.size();
  if (r.file) {
    AppendOneLine(out, file ? *file : *r.file);
    out += ':';
    if (r.line != 0) {
      AppendNumber(out, r.line);
      out += ':';
      if (r.column != 0) {
        AppendNumber(out, r.column);
        out += ':';
      }
    }
    out += ' ';
  } else if (r.line != 0) {
    // The line of a file the tool left to the host (its source buffer).
    out += "line ";
    AppendNumber(out, r.line);
    if (r.column != 0) {
      out += ", column ";
      AppendNumber(out, r.column);
    }
    out += ": ";
  }
  if (r.level.empty())
    out += Severity(r.result);
  else
    out += r.level;
  const size_t colon = out.size();
  out += ": ";
  AppendReadable(out, r, true);
  if (out.size() == colon + 2) out.resize(colon);
  const std::string_view line(out.data() + at, out.size() - at);
  if (Printable(line)) return;
  const std::string shown = ShownOnTerminal(line);
  out.replace(at, std::string::npos, shown);
}

std::string FormatGnu(const Report& r, const std::string* file) {
  std::string out;
  AppendGnu(out, r, file);
  return out;
}

std::string FormatJson(const Report& r, const std::string& log, const std::string* resolved_file) {
  // Written field by field to keep this order and the ", " / ": " spacing.
  std::string out = "{\"tool\": ";
  AppendJsonString(out, r.tool);
  out += ", \"result\": ";
  AppendNumber(out, r.result);
  out += ", \"severity\": ";
  AppendJsonString(out, Severity(r.result));
  out += ", \"file\": ";
  AppendJsonNullable(out, r.file);
  out += ", \"line\": ";
  AppendNumber(out, r.line);
  out += ", \"column\": ";
  AppendNumber(out, r.column);
  out += ", \"message\": ";
  AppendJsonNullable(out, r.message);
  out += ", \"output_line\": ";
  AppendNumber(out, r.output_line);
  out += ", \"level\": ";
  AppendJsonString(out, LevelOf(r));
  out += ", \"code\": ";
  AppendJsonNullable(out, r.code);
  out += ", \"text\": ";
  AppendJsonString(out, r.text);
  out += ", \"log\": ";
  AppendJsonString(out, log);
  if (r.file && resolved_file && *resolved_file != *r.file) {
    out += ", \"resolved_file\": ";
    AppendJsonString(out, *resolved_file);
  }
  out += "}";
  return out;
}

void AppendJsonString(std::string& out, std::string_view text) {
  bool plain = true;
  for (unsigned char c : text) plain = plain && c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
  if (plain) {
    out += '"';
    out += text;
    out += '"';
    return;
  }
  out += nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string ValidUtf8(std::string_view text) {
  if (Ascii(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t bad;
    size_t n = Utf8Length(text, i, &bad);
    if (n == 0) {
      out += "\xef\xbf\xbd";
      i += bad;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string ShownOnTerminal(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  if (Printable(text)) return std::string(text);
  const std::string valid = ValidUtf8(text);
  std::string out;
  out.reserve(valid.size());
  for (size_t i = 0; i < valid.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(valid[i]);
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else if (c == 0xc2 && i + 1 < valid.size() && static_cast<unsigned char>(valid[i + 1]) < 0xa0) {
      // U+0080..U+009F: the second byte of a valid sequence is 0x80..0x9F.
      const unsigned char low = static_cast<unsigned char>(valid[++i]);
      out += "\\u00";
      out += kHex[low >> 4];
      out += kHex[low & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace cli
