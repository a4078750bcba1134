// Only the changed lines: a unified diff (--diff FILE, or git's own for
// --diff-base REF) read into the files it touches with their added lines and
// hunks, and the filter that lets through only the messages in them
// (--filter-mode).
#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cli/output.h"

namespace cli {

// One file of a diff, by its name on the new side (the old one for a file
// the diff deletes).
struct FileChange {
  std::vector<std::pair<int, int>> hunks;  // new-side lines [first, last], in order
  std::vector<int> added;                  // the lines added, ascending
  bool deleted = false;
};

// The files a diff touches, by their names relative to the top of the tree
// the diff was made in ('/' separators, without the a/ and b/ prefixes).
struct DiffFiles {
  std::unordered_map<std::string, FileChange> files;
};

// Reads a unified diff: git's (renames, copies, deletions, mode changes,
// binary files, quoted names) or diff -u's.
DiffFiles ReadDiff(const std::string& text);

// git's name for `quoted` ("\"caf\\303\\251.c\"" is "café.c"); a name
// without quotes as it is.
std::string UnquoteGitName(const std::string& quoted);

// The diff the choice names, and the directory its names are relative to:
// the top of the git work tree the program runs in, else the directory
// itself. --diff-base runs `git diff --merge-base REF` (no shell; REF can
// never be read as an option). A usage error when it cannot be had.
DiffFiles LoadDiff(const DiffChoice& choice, const std::string& start_dir, std::string* root);

// `inner` gets only the messages the diff lets through in `mode`; the
// others are counted (Tally::outside_diff).
std::unique_ptr<Output> FilterByDiff(std::unique_ptr<Output> inner, DiffFiles diff, FilterMode mode,
                                     std::string root, const OutputOptions& options);

}  // namespace cli
