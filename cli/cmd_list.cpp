// `list`: every tool of the library, one line each: base name, exported
// function, set.
#include <algorithm>
#include <cstdio>

#include "cli/commands.h"
#include "cli/errors.h"

namespace cli::commands {

int List(const Tools& tools) {
  size_t base_width = 0, export_width = 0;
  for (const Tool& t : tools) {
    base_width = std::max(base_width, t.base.size());
    export_width = std::max(export_width, t.exported.size());
  }
  for (const Tool& t : tools)
    std::printf("%-*s  %-*s  %c\n", static_cast<int>(base_width), t.base.c_str(), static_cast<int>(export_width),
                t.exported.c_str(), t.set);
  return FinishStandardOutput(kExitOk);
}

}  // namespace cli::commands
