#include "cli/tools.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "cli/errors.h"
#include "cli/text.h"
#include "host/doviriva.h"

#ifndef DOVIRIVA_BUILD_LIBRARY
#define DOVIRIVA_BUILD_LIBRARY "libdoviriva.so"
#endif

namespace cli {

namespace {

std::string ProgramDir(const char* argv0) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::absolute(argv0, ec);
  return exe.parent_path().string();
}

// The library installed next to the program, else the one this program was
// built with.
std::string DefaultLibrary(const std::string& program_dir) {
  std::string beside = program_dir + "/" + kLibraryName;
  struct stat st;
  if (stat(beside.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return beside;
  return DOVIRIVA_BUILD_LIBRARY;
}

size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

Tools LoadTools(std::string path, const char* argv0) {
  if (path.empty()) path = DefaultLibrary(ProgramDir(argv0));
  // A bare file name means the file in the current directory, not a search
  // of the system's library path.
  if (path.find('/') == std::string::npos) path = "./" + path;
  if (dv_open(path.c_str()) != DV_OK) Fail(dv_last_error());
  Tools tools;
  for (int i = 0; i < dv_parser_count(); ++i)
    tools.push_back({dv_parser_name(i), dv_parser_function(i), dv_parser_export(i), dv_parser_set(i)});
  return tools;
}

const Tool* FindTool(const Tools& tools, const std::string& name) {
  const char* base = dv_find_parser(name.c_str());
  if (!base) return nullptr;
  for (const Tool& t : tools)
    if (t.base == base) return &t;
  return nullptr;
}

const Tool& ChooseTool(const Tools& tools, const std::string& name) {
  const Tool* tool = FindTool(tools, name);
  if (!tool)
    Fail("unknown tool '" + name + "'; closest known names: " + Join(ClosestTools(tools, name), ", ") +
         " ('doviriva list' shows all)");
  if (!dv_parser_available(tool->base.c_str()))
    Fail("the parser library has no parser for " + tool->base + " (no export " + tool->exported + ")");
  return *tool;
}

const Tool* ChooseTool(const Tools& tools, const ToolChoice& choice) {
  return choice.detect ? nullptr : &ChooseTool(tools, choice.name);
}

std::vector<std::string> ClosestTools(const Tools& tools, const std::string& name, size_t count) {
  // A misspelt function name is as near as its base name would be.
  std::string wanted = Lower(name);
  std::vector<std::pair<size_t, size_t>> ranked;  // distance, table index
  for (size_t i = 0; i < tools.size(); ++i)
    ranked.emplace_back(
        std::min(EditDistance(wanted, Lower(tools[i].base)), EditDistance(wanted, Lower(tools[i].function))), i);
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> names;
  for (size_t i = 0; i < ranked.size() && i < count; ++i) names.push_back(tools[ranked[i].second].base);
  return names;
}

}  // namespace cli
