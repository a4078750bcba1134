#include "host/decode.h"

#include <re2/re2.h>

#include <cstdint>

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

// ESC [ ... final, ESC ] ... BEL or ESC \, and two-byte ESC sequences.
std::string StripEscapes(const std::string& in) {
  if (in.find('\x1b') == std::string::npos) return in;
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '\x1b') {
      out += in[i];
      continue;
    }
    if (i + 1 >= in.size()) break;
    char kind = in[i + 1];
    if (kind == '[') {
      size_t j = i + 2;
      while (j < in.size() && static_cast<unsigned char>(in[j]) >= 0x20 && static_cast<unsigned char>(in[j]) < 0x40) ++j;
      if (j < in.size() && static_cast<unsigned char>(in[j]) >= 0x40 && static_cast<unsigned char>(in[j]) < 0x7f) ++j;
      i = j - 1;
    } else if (kind == ']') {
      size_t j = i + 2;
      while (j < in.size() && in[j] != '\a' && in[j] != '\n' && !(in[j] == '\x1b' && j + 1 < in.size() && in[j + 1] == '\\')) ++j;
      if (j < in.size() && in[j] == '\a') i = j;
      else if (j < in.size() && in[j] == '\x1b') i = j + 1;
      else i = j - 1;
    } else {
      i += 1;  // ESC and one more byte
    }
  }
  return out;
}

}  // namespace

std::string DecodeLog(std::string raw) {
  if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xff && static_cast<unsigned char>(raw[1]) == 0xfe)
    raw = FromUtf16(raw, false);
  else if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xfe && static_cast<unsigned char>(raw[1]) == 0xff)
    raw = FromUtf16(raw, true);
  else if (raw.compare(0, 3, "\xef\xbb\xbf") == 0)
    raw.erase(0, 3);
  return StripEscapes(raw);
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

}  // namespace host
