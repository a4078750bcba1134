// The tools the loaded library announced, and how a user's tool name is
// matched against them.
#pragma once
#include <string>
#include <vector>

namespace cli {

struct Tool {
  std::string base;        // "Gcc"
  std::string registered;  // "_GccErrorInfo", as in the host's parser list
  std::string exported;    // "_GCCERRORINFO"
  char set = '?';          // 'A'..'D' by name table
};

// The host's parser list, in order, after _INIT.
std::vector<Tool> ToolsFromParserList(const std::vector<std::string>& parser_list);

// Finds a tool by base name (any letter case), registered or exported
// function name. Null when none matches.
const Tool* FindTool(const std::vector<Tool>& tools, const std::string& name);

// Up to `count` base names closest to `name` by edit distance (letter case
// ignored), nearest first, table order among equals.
std::vector<std::string> ClosestTools(const std::vector<Tool>& tools, const std::string& name,
                                      size_t count = 3);

}  // namespace cli
