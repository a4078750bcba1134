// The formats of one or more directories: the shipped ones first, then the
// user's, a user's format replacing a shipped one of the same name.
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "formats/engine/format.h"

namespace formats {
namespace {

// Keeps a list of loaded formats in which no two names are equal once case is ignored.
// AddDirectory gathers the .toml paths of a directory, loads each and passes the good ones to Add,
// which replaces or appends. Find searches that list, so a directory added later overrides an
// earlier one by name.
bool SameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

std::vector<Error> Catalog::AddDirectory(const std::string& dir, std::vector<std::string>* notes, bool lazy) {
  namespace fs = std::filesystem;
  std::vector<Error> errors;
  std::error_code ec;
  std::vector<std::string> files;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    // Every *.toml is loaded, whatever it is: a dangling link, a FIFO or a
    // directory of that name is refused with its reason, not passed over.
    if (it->path().extension() == ".toml") files.push_back(it->path().string());
  }
  if (ec) {
    errors.push_back({dir, 0, 0, "cannot be read: " + ec.message()});
    return errors;
  }
  std::sort(files.begin(), files.end());
  for (const std::string& f : files) {
    LoadResult r = Load(f, lazy);
    if (r.ok())
      Add(r.format(), notes);
    else
      errors.push_back(r.error());
  }
  return errors;
}

void Catalog::Add(const Format& format, std::vector<std::string>* notes) {
  for (Format& held : formats_) {
    if (SameName(held.name(), format.name())) {
      if (notes)
        notes->push_back("format " + format.name() + " from " + format.origin() + " replaces the one from " +
                         held.origin());
      // The note above has to read held.origin() before this assignment overwrites it.
      held = format;
      return;
    }
  }
  formats_.push_back(format);
}

const Format* Catalog::Find(std::string_view name) const {
  // A name outranks another format's alias.
  for (const Format& f : formats_)
    if (SameName(f.name(), name)) return &f;
  for (const Format& f : formats_)
    if (f.Answers(name)) return &f;
  return nullptr;
}

}  // namespace formats
