// The tools of the loaded parser library, as its C API lists them, and how a
// user's tool name is matched against them.
#pragma once
#include <string>
#include <vector>

namespace cli {

struct Tool {
  std::string base;      // "Gcc"
  std::string function;  // "_GccErrorInfo", as the library registered it
  std::string exported;  // "_GCCERRORINFO", the export that function calls
  char set = '?';        // 'A'..'D' by name table
};

using Tools = std::vector<Tool>;

// The parser library's file name.
constexpr char kLibraryName[] = "libdoviriva.so";

// --tool: a name, or auto (each log's tool detected from its text).
struct ToolChoice {
  bool detect = false;
  std::string name;  // as given
};

// Loads the parser library at `path` ("": libdoviriva.so beside the program
// `argv0`, else the one this program was built with) and lists its tools. A
// usage error when it cannot be loaded.
Tools LoadTools(std::string path, const char* argv0);

// Finds a tool by base name (any letter case), registered or exported
// function name. Null when none matches.
const Tool* FindTool(const Tools& tools, const std::string& name);

// The tool `name` names, when the library can call its parser; else a usage
// error naming the closest names or the missing export.
const Tool& ChooseTool(const Tools& tools, const std::string& name);

// ChooseTool for --tool; null for auto.
const Tool* ChooseTool(const Tools& tools, const ToolChoice& choice);

// Up to `count` base names closest to `name` by edit distance (letter case
// ignored), nearest first, table order among equals.
std::vector<std::string> ClosestTools(const Tools& tools, const std::string& name, size_t count = 3);

}  // namespace cli
