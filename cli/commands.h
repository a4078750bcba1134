// The commands, one file each (cli/cmd_*.cpp): each takes its part of the
// invocation and the loaded library's tools, runs its stages and returns the
// exit code. Usage errors are thrown as UsageError.
#pragma once
#include "cli/options.h"
#include "cli/tools.h"

namespace cli::commands {

int Parse(const ParseArgs& args, const Tools& tools);
int Run(const RunArgs& args, const Tools& tools);
int Detect(const DetectArgs& args, const Tools& tools);
int List(const ListArgs& args, const Tools& tools);

}  // namespace cli::commands
