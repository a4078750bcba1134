// File names as the command line shows them (--paths): a message's file
// resolved against make's directory, then shown relative to, or joined to,
// the directory the program started in. Pure string work: nothing is looked
// up on disk.
#pragma once
#include <string>
#include <vector>

#include "cli/report.h"

namespace cli {

// How file names are shown.
enum class PathStyle {
  kAsIs,      // exactly as the parser reported it
  kNative,    // '/' separators; a relative name resolved against make's
              // directory, shown relative to the starting directory when it
              // lies below it
  kRelative,  // as native, and every name below the starting directory
              // (absolute ones too) relative to it
  kAbsolute,  // as native, and every relative name joined to the starting
              // directory
};

// --path-map FROM=TO: names a log carries from another machine re-rooted,
// "/home/runner/work/p/p=" making "/home/runner/work/p/p/src/a.c" "src/a.c".
// FROM matches whole leading components; the longest FROM that matches wins.
struct PathMapping {
  std::string from;  // '/' separators, no trailing '/' (but for "/")
  std::string to;    // "" = relative to the starting directory
};
using PathMap = std::vector<PathMapping>;

// The mappings of --path-map FROM=TO items, longest FROM first. False, with
// the reason in *problem, for an item without '=' or with an empty FROM.
bool ReadPathMap(const std::vector<std::string>& items, PathMap* map, std::string* problem);

// `path` ('\\' read as '/') with the first mapping whose FROM it starts with
// applied; the path itself when none does.
std::string MapPath(const PathMap& map, const std::string& path);

// The report's file name in `style`; `start` is the absolute directory the
// program started in. "" when the report has no file. `map`, when given,
// applies to the name resolved against make's directory, before the style.
std::string DisplayPath(const Report& report, PathStyle style, const std::string& start,
                        const PathMap* map = nullptr);

// A relative file name joined to a directory, "." and ".." resolved
// lexically; '\\' separators are read as '/'. Absolute names (or names with
// a drive) and an empty directory leave the name as it is.
std::string ResolveIn(const std::string& dir, const std::string& file);

// A path relative to base when it lies below it, else the path itself.
std::string RelativeTo(const std::string& base, const std::string& path);

}  // namespace cli
