// The record wire codec: a report as bytes for a frame between a worker
// and its parent, and the little-endian fields the frames are built of.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/report.h"

namespace cli {

inline void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

inline uint32_t GetU32(const char* p) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  return v;
}

inline void PutText(std::string& out, const std::string& text) {
  PutU32(out, static_cast<uint32_t>(text.size()));
  out += text;
}

// Reads fields off a payload; any read past its end makes it invalid.
struct Reader {
  const std::string& data;
  size_t at = 0;
  bool ok = true;
  uint32_t U32() {
    if (!ok || data.size() - at < 4) {
      ok = false;
      return 0;
    }
    uint32_t v = GetU32(data.data() + at);
    at += 4;
    return v;
  }
  std::string Text() {
    uint32_t n = U32();
    if (!ok || data.size() - at < n) {
      ok = false;
      return std::string();
    }
    std::string s = data.substr(at, n);
    at += n;
    return s;
  }
};

// A report as a frame payload, and back. Every field travels byte for byte.
std::string EncodeReport(const Report& report);
bool DecodeReport(const std::string& payload, Report* report);

}  // namespace cli
