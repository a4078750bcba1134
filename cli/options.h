// The command line read once into a typed invocation: which command, and
// everything it was told. The commands take it from here; nothing goes back.
#pragma once
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/output.h"
#include "cli/tools.h"
#include "cli/walk.h"

namespace cli {

// doviriva parse --tool NAME [options] LOG|- ...
struct ParseArgs {
  ToolChoice tool;
  WalkOptions walk;
  OutputChoice output;
  int jobs = 0;  // --jobs; 0: one per processor
  std::vector<std::string> logs;
  bool follow = false;          // --follow: the one log is walked as it grows
  double follow_timeout = 10;   // --follow-timeout: seconds without growth that end it
};

// doviriva run --tool NAME [options] [--cwd DIR] -- COMMAND ARGS...
struct RunArgs {
  ToolChoice tool;
  WalkOptions walk;
  OutputChoice output;
  std::string cwd;  // "" = the current directory
  std::vector<std::string> command;
};

// doviriva detect [options] LOG|- ...
struct DetectArgs {
  WalkOptions walk;
  bool json = false;  // --format json: one JSON object per log
  int jobs = 0;  // --jobs; 0: one per processor
  std::vector<std::string> logs;
};

// doviriva list [--format text|json]
struct ListArgs {
  bool json = false;  // one JSON object per tool and line
};

struct Invocation {
  std::string library;               // --library; "" = the default
  std::vector<std::string> formats;  // --formats: directories of the user's formats, in order
  std::variant<ParseArgs, RunArgs, DetectArgs, ListArgs> command;
};

// Reads the command line. Null when the program ends here, with *exit_code:
// --help or --version (0), or a usage error, reported (2).
std::optional<Invocation> ReadCommandLine(int argc, char** argv, int* exit_code);

}  // namespace cli
