// File names as the command line shows them (--paths): a message's file
// resolved against make's directory, then shown relative to, or joined to,
// the directory the program started in. Pure string work: nothing is looked
// up on disk.
#pragma once
#include <string>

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

// The report's file name in `style`; `start` is the absolute directory the
// program started in. "" when the report has no file.
std::string DisplayPath(const Report& report, PathStyle style, const std::string& start);

// A relative file name joined to a directory, "." and ".." resolved
// lexically; '\\' separators are read as '/'. Absolute names (or names with
// a drive) and an empty directory leave the name as it is.
std::string ResolveIn(const std::string& dir, const std::string& file);

// A path relative to base when it lies below it, else the path itself.
std::string RelativeTo(const std::string& base, const std::string& path);

}  // namespace cli
