// The directories that make's «Entering directory» and «Leaving directory»
// lines establish over a build log, so that relative file names in messages
// can be resolved against the directory the compiler ran in
// (dv_directory_at, dv_directory_stack_at).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class MakeDirectories {
 public:
  // From make's own lines in a text.
  explicit MakeDirectories(std::string_view text);
  // Empty, for the directory lines of another reader (a data format's),
  // given with Add in the order of their lines.
  MakeDirectories() = default;
  // The directory line `line` enters or leaves `dir` (a leave naming none,
  // or one not entered, takes the innermost): in force from the next line.
  void Add(int32_t line, bool enter, const std::string& dir);
  // The directory in force at a 1-based output line ("" when none): the
  // last one entered and not yet left, every «Leaving» taking the innermost.
  const std::string& At(int32_t line) const;
  // Every directory entered and not yet left at that line, innermost first.
  // A «Leaving» takes the directory it names off the stack: with make -j the
  // sub-makes of several directories run at once and leave in any order.
  std::vector<const std::string*> StackAt(int32_t line) const;
  // The index-th directory of that stack (0 = innermost), null past its end;
  // costs time in index, not in the depth of the stack, and one step when
  // the entry before it at the same line was the last one asked for.
  const std::string* StackEntry(int32_t line, int32_t index) const;
  bool empty() const { return changes_.empty(); }
  // The directory the relative file name of a message at that line is
  // relative to, by the one rule every reader of a log follows: the
  // directory in force; when several entered directories are in force at
  // once (make -j, their lines interleaved), the innermost of them that
  // holds the file (`holds(dir)`, which looks it up), else the one in force.
  // An absolute name or a single directory asks nothing. Null when no
  // directory is in force.
  const std::string* Choose(int32_t line, const std::string& file,
                            const std::function<bool(const std::string& dir)>& holds) const;

 private:
  // One entry of a stack: its directory and the entry below it (-1 none).
  // Stacks share their lower entries, so that every line's stack costs one
  // index.
  struct Entry {
    std::string dir;
    int32_t below;
  };
  struct Change {
    int32_t line;  // first line the directory applies to
    std::string dir;
    int32_t top;   // the stack from this line on (an index into entries_)
  };
  const Change* ChangeAt(int32_t line) const;
  std::vector<Entry> entries_;
  std::vector<Change> changes_;
  // While lines are added: the directories in force, innermost last, and
  // the top of the name-matched stack in entries_.
  std::vector<std::string> in_force_;
  int32_t top_ = -1;
  // The last entry StackEntry found: its line, index and place in entries_.
  mutable int32_t last_line_ = 0, last_index_ = -1, last_at_ = -1;
};

}  // namespace host
