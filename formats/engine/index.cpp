// The index of a directory of formats: the keys a catalog lists (name,
// aliases, description, sample, delegates, evidence) of each text format,
// written when the formats are built, so that a run that lists them reads
// no TOML. Each entry holds the size and a hash of its file's bytes, and is
// taken only for the very file it was written from; any other file is read
// as AddDirectory reads it.
//
// The text: a first line "doviriva format index 1", then for each format
// lines "key value" (the value with '\\', line ends and carriage returns
// escaped), from "file NAME.toml" to "end".
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "formats/engine/compiled.h"

namespace formats {
namespace {

constexpr std::string_view kFirstLine = "doviriva format index 1";

// FNV-1a, 64 bits: the same for the same bytes on every build.
uint64_t Hash(std::string_view bytes) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string Escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

std::string Unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    const char c = s[++i];
    out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

// A regular file's bytes, or false.
bool ReadWhole(const std::string& path, std::string* text) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > kMaxFormatBytes)
    return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text->assign(static_cast<size_t>(st.st_size), '\0');
  in.read(text->data(), static_cast<std::streamsize>(text->size()));
  return !in.bad() && static_cast<size_t>(in.gcount()) == text->size();
}

struct Keys {
  std::string name, description, sample;
  std::vector<std::string> aliases, delegates;
  Evidence evidence;
};

struct Entry {
  uint64_t size = 0, hash = 0;
  Keys keys;
};

// The entries of an index by file name; none when it is not one.
std::map<std::string, Entry> ReadIndex(const std::string& path) {
  std::map<std::string, Entry> entries;
  std::string text;
  if (!ReadWhole(path, &text)) return {};
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kFirstLine) return {};
  Entry entry;
  std::string file;
  while (std::getline(in, line)) {
    const size_t blank = line.find(' ');
    const std::string key = line.substr(0, blank);
    const std::string value = blank == std::string::npos ? "" : Unescape(std::string_view(line).substr(blank + 1));
    Keys& c = entry.keys;
    if (key == "file")
      file = value;
    else if (key == "size")
      entry.size = std::strtoull(value.c_str(), nullptr, 10);
    else if (key == "hash")
      entry.hash = std::strtoull(value.c_str(), nullptr, 16);
    else if (key == "name")
      c.name = value;
    else if (key == "alias")
      c.aliases.push_back(value);
    else if (key == "description")
      c.description = value;
    else if (key == "sample")
      c.sample = value;
    else if (key == "delegate")
      c.delegates.push_back(value);
    else if (key == "code")
      c.evidence.codes.push_back(value);
    else if (key == "program")
      c.evidence.names.push_back(value);
    else if (key == "word")
      c.evidence.words.push_back(value);
    else if (key == "source")
      c.evidence.files.push_back(value);
    else if (key == "end" && !file.empty() && !c.name.empty())
      entries[file] = std::exchange(entry, Entry());
    else
      return {};  // damaged: every file is read
  }
  return entries;
}

}  // namespace

std::string WriteIndex(const std::vector<std::string>& files, std::vector<Error>* errors) {
  std::string out(kFirstLine);
  out += '\n';
  for (const std::string& path : files) {
    std::string text;
    if (!ReadWhole(path, &text)) {
      errors->push_back({path, 0, 0, "cannot be read"});
      continue;
    }
    LoadResult r = LoadText(text, path);
    if (!r.ok()) {
      errors->push_back(r.error());
      continue;
    }
    const Format& f = r.format();
    if (f.report()) continue;  // report kinds are read as they are
    auto put = [&](const char* key, std::string_view value) {
      out.append(key).append(" ").append(Escape(value)) += '\n';
    };
    put("file", std::filesystem::path(path).filename().string());
    put("size", std::to_string(text.size()));
    std::ostringstream hex;
    hex << std::hex << Hash(text);
    put("hash", hex.str());
    put("name", f.name());
    for (const std::string& a : f.aliases()) put("alias", a);
    put("description", f.description());
    put("sample", f.sample());
    for (const std::string& d : f.delegates()) put("delegate", d);
    for (const std::string& e : f.evidence().codes) put("code", e);
    for (const std::string& e : f.evidence().names) put("program", e);
    for (const std::string& e : f.evidence().words) put("word", e);
    for (const std::string& e : f.evidence().files) put("source", e);
    out += "end\n";
  }
  return out;
}

std::vector<Error> Catalog::AddIndexed(const std::string& dir, const std::string& index,
                                       std::vector<std::string>* notes) {
  const std::map<std::string, Entry> entries = ReadIndex(index);
  if (entries.empty()) return AddDirectory(dir, notes, true);
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<std::string> files;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".toml") files.push_back(it->path().string());
  if (ec) return {{dir, 0, 0, "cannot be read: " + ec.message()}};
  std::sort(files.begin(), files.end());
  std::vector<Error> errors;
  for (const std::string& f : files) {
    const auto at = entries.find(fs::path(f).filename().string());
    std::string text;
    if (at != entries.end() && ReadWhole(f, &text) && text.size() == at->second.size &&
        Hash(text) == at->second.hash) {
      const Keys& k = at->second.keys;
      auto keys = std::make_shared<Compiled>();
      keys->name = k.name;
      keys->description = k.description;
      keys->sample = k.sample;
      keys->aliases = k.aliases;
      keys->delegates = k.delegates;
      keys->evidence = k.evidence;
      keys->origin = f;
      Format format(std::move(keys));
      format.lazy_ = std::make_shared<Format::Lazy>(std::move(text));
      Add(format, notes);
      continue;
    }
    LoadResult r = Load(f, true);
    if (r.ok())
      Add(r.format(), notes);
    else
      errors.push_back(r.error());
  }
  return errors;
}

}  // namespace formats
