// The directories that make's «Entering directory» and «Leaving directory»
// lines establish over a build log, so that relative file names in messages
// can be resolved against the directory the compiler ran in.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class MakeDirectories {
 public:
  explicit MakeDirectories(std::string_view text);
  // The directory in force at a 1-based output line ("" when none).
  const std::string& At(int32_t line) const;
  bool empty() const { return changes_.empty(); }

 private:
  struct Change {
    int32_t line;  // first line the directory applies to
    std::string dir;
  };
  std::vector<Change> changes_;
};

// A relative file name joined to a directory, "." and ".." resolved
// lexically; '\\' separators are read as '/'. Absolute names (or names with
// a drive) and an empty directory leave the name as it is.
std::string ResolveIn(const std::string& dir, const std::string& file);

// A path relative to base when it lies below it, else the path itself.
std::string RelativeTo(const std::string& base, const std::string& path);

}  // namespace host
