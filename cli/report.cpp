#include "cli/report.h"

#include <nlohmann/json.hpp>

namespace cli {

namespace {

std::string JsonValue(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string JsonText(const std::optional<std::string>& text) { return text ? JsonValue(*text) : "null"; }

// A gathered message may span lines; the GNU form keeps one per message.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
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

std::string Readable(const Report& r, bool one_line) {
  std::string out = one_line ? OneLine(r.text) : r.text;
  if (r.code && !r.code->empty()) {
    const std::string tag = "[" + (one_line ? OneLine(*r.code) : *r.code) + "]";
    const bool tagged = out.size() >= tag.size() && out.compare(out.size() - tag.size(), tag.size(), tag) == 0;
    if (!tagged) out += (out.empty() ? "" : " ") + tag;
  }
  return out;
}

std::string FormatGnu(const Report& r, const std::string* file) {
  std::string out;
  if (r.file) {
    out = OneLine(file ? *file : *r.file) + ":";
    if (r.line != 0) {
      out += std::to_string(r.line) + ":";
      if (r.column != 0) out += std::to_string(r.column) + ":";
    }
    out += " ";
  } else if (r.line != 0) {
    // The line of a file the tool left to the host (its source buffer).
    out = "line " + std::to_string(r.line);
    if (r.column != 0) out += ", column " + std::to_string(r.column);
    out += ": ";
  }
  out += LevelOf(r);
  const std::string text = Readable(r, true);
  if (!text.empty()) out += ": " + text;
  return ShownOnTerminal(out);
}

std::string FormatJson(const Report& r, const std::string& log, const std::string* resolved_file) {
  // Written field by field to keep this order and the ", " / ": " spacing.
  std::string out = "{\"tool\": " + JsonValue(r.tool);
  out += ", \"result\": " + std::to_string(r.result);
  out += ", \"severity\": " + JsonValue(Severity(r.result));
  out += ", \"file\": " + JsonText(r.file);
  out += ", \"line\": " + std::to_string(r.line);
  out += ", \"column\": " + std::to_string(r.column);
  out += ", \"message\": " + JsonText(r.message);
  out += ", \"output_line\": " + std::to_string(r.output_line);
  out += ", \"level\": " + JsonValue(LevelOf(r));
  out += ", \"code\": " + JsonText(r.code);
  out += ", \"text\": " + JsonValue(r.text);
  out += ", \"log\": " + JsonValue(log);
  if (r.file && resolved_file && *resolved_file != *r.file) out += ", \"resolved_file\": " + JsonValue(*resolved_file);
  out += "}";
  return out;
}

std::string ValidUtf8(std::string_view text) {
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
