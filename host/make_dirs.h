// The directories that make's «Entering directory» and «Leaving directory»
// lines establish over a build log, so that relative file names in messages
// can be resolved against the directory the compiler ran in
// (dv_directory_at).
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

}  // namespace host
