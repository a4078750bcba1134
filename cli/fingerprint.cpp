#include "cli/fingerprint.h"

#include <cctype>
#include <cstdint>

#include "cli/paths.h"
#include "cli/report.h"

namespace cli {

namespace {

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Every byte but the unreserved ones and '/' as %XX: the result is a valid
// URI path whatever the name holds (spaces, ':', '\\'). A name that is not
// UTF-8 has its stray bytes as U+FFFD first, as every other format writes
// it: the same name, and the same fingerprint, in every output.
std::string EncodePath(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : ValidUtf8(path)) {
    if (Unreserved(c) || c == '/') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// «C:/...»: a drive's root. «C:name» has no file URI.
bool HasDriveRoot(const std::string& path) {
  return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && path[2] == '/';
}

}  // namespace

std::string Fingerprint(std::initializer_list<std::string_view> parts) {
  uint64_t h = 0xcbf29ce484222325u;
  auto add = [&h](unsigned char c) {
    h ^= c;
    h *= 0x100000001b3u;
  };
  for (std::string_view part : parts) {
    for (char c : part) add(static_cast<unsigned char>(c));
    add(0);
  }
  static const char kHex[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<size_t>(i)] = kHex[h & 15];
  return out;
}

std::string ArtifactUri(const std::string& path) {
  if (path.compare(0, 2, "//") == 0) return "file:" + EncodePath(path);  // //server/share/...
  if (!path.empty() && path[0] == '/') return "file://" + EncodePath(path);
  if (HasDriveRoot(path)) return std::string("file:///") + path[0] + ":" + EncodePath(path.substr(2));
  return EncodePath(path);
}

std::string RuleId(const Report& report) { return report.tool + "/" + (report.code ? *report.code : LevelOf(report)); }

std::string Fingerprints::Next(const Report& report, const std::string& log) {
  // The name as the outputs show it, --path-map applied: a baseline made
  // with the same map then names the same files.
  std::string file = DisplayPath(report, options_.paths, options_.start_dir, &options_.path_map);
  if (!report.file || file.empty()) {
    // No file: the message is placed in its log.
    Report in_log;
    in_log.file = log == "-" ? "<stdin>" : log;
    file = DisplayPath(in_log, options_.paths, options_.start_dir);
  }
  const std::string print = Fingerprint({RuleId(report), ArtifactUri(file), report.text});
  return print + ":" + std::to_string(++seen_[print]);
}

}  // namespace cli
