// The tools the command line walks with: the parsers of the loaded parser
// library, then the data formats (the shipped ones and the user's), as the
// library's descriptors give them, and how a user's tool name is matched against them.
#pragma once
#include <string>
#include <vector>

namespace cli {

// A parser of the library, a data format of text, or a report kind (a data
// format that reads a JSON or XML report).
enum class ToolKind { kParser, kFormat, kReport };

struct Tool {
  std::string base;      // "Gcc"; a format's name ("Rustc")
  std::string function;  // "_GccErrorInfo", as the library registered it; "" for a format
  std::string exported;  // "_GCCERRORINFO", the export that function calls; "" for a format
  char set = '?';        // 'A'..'D' by name table; '?' for a format
  ToolKind kind = ToolKind::kParser;
  std::vector<std::string> aliases;  // further names --tool takes
  std::string description;           // one line
  std::string sample;                // one message of the tool, its lines as printed
  std::string file;                  // a format's file
  std::vector<std::string> delegates;  // the tools a driver's format hands its compilers' lines to
};

using Tools = std::vector<Tool>;

// The parser library's file name.
constexpr char kLibraryName[] = "libdoviriva.so";

// --tool: a name, a list of names (A,B,...), or auto (each log's tools
// detected from its text).
struct ToolChoice {
  bool detect = false;
  std::string name;               // as given
  std::vector<std::string> list;  // the names of a list, in order; empty for one name
};

// Loads the parser library at `path` ("": libdoviriva.so beside the program
// `argv0`, else the one this program was built with), adds the format
// directories of DOVIRIVA_FORMATS (a ':'-separated list), then
// `format_dirs` in order (each format replacing one of the same name, with
// a note on standard error), and lists the tools: the parsers, then the
// formats. A usage error when the library cannot be loaded or a format
// directory or file cannot be read.
Tools LoadTools(std::string path, const char* argv0, const std::vector<std::string>& format_dirs = {});
// True when LoadTools loaded the parser library that ships beside the
// program: its parsers reset every state they keep when a walk begins, so
// that walks may follow one another in one process. Another library's
// parsers may keep state the host cannot reset.
bool ShippedParsers();

// The tools a name finds, case ignored: the one whose name, registered or
// exported function name or alias it is; else every tool whose name or an
// alias holds it.
std::vector<const Tool*> LookUpTools(const Tools& tools, const std::string& name);

// The one tool LookUpTools finds; null when it finds none or several.
const Tool* FindTool(const Tools& tools, const std::string& name);

// The tool `name` names, when the library can call its parser; else a usage
// error naming the tools it could mean, or the closest names, or the missing
// export.
const Tool& ChooseTool(const Tools& tools, const std::string& name);

// ChooseTool for --tool; null for auto.
const Tool* ChooseTool(const Tools& tools, const ToolChoice& choice);

// Up to `count` names of tools closest to `name` by edit distance (letter
// case ignored): a tool's base name, or its alias when that is nearer;
// nearest first, table order among equals.
std::vector<std::string> ClosestTools(const Tools& tools, const std::string& name, size_t count = 3);

}  // namespace cli
