/*
 * Loads the parser library, builds the table of tools from its descriptors and resolves the names
 * users type against that table. `LoadTools` has to run first: it opens the library, adds the
 * user's formats and only then lists the tools, so the table includes those formats. `LookUpTools`
 * does the matching for both `FindTool`, which answers null when the match is not unique, and
 * `ChooseTool`, which fails with a message and draws on `ClosestTools` for suggestions. Lookups
 * return pointers or references into the table, so it must stay in place while they are used.
 */
#include "cli/tools.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "cli/errors.h"
#include "cli/text.h"
#include "host/doviriva.h"

#ifndef DOVIRIVA_BUILD_LIBRARY
// Used when the build defines no path. Being a bare name, it becomes "./libdoviriva.so" in
// `LoadTools`.
#define DOVIRIVA_BUILD_LIBRARY "libdoviriva.so"
#endif

namespace cli {

namespace {

std::string ProgramDir(const char* argv0) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Without /proc, argv0 is taken relative to the current directory; PATH is not searched.
  if (ec) exe = std::filesystem::absolute(argv0, ec);
  return exe.parent_path().string();
}

// The library installed next to the program, else the one this program was
// built with.
std::string DefaultLibrary(const std::string& program_dir) {
  std::string beside = program_dir + "/" + kLibraryName;
  struct stat st;
  // Only a regular file, or a link to one, counts; a directory of that name leads to the fallback.
  if (stat(beside.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return beside;
  return DOVIRIVA_BUILD_LIBRARY;
}

// Levenshtein distance in a single row: after round i, `row[j]` is the cost of turning the first i
// characters of `a` into the first j of `b`. For "gc" and "gcc" the row goes 0 1 2 3, then 1 0 1
// 2, then 2 1 0 1, giving 1. If `a` is empty, the result is the length of `b`.
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // Saved before it is overwritten: the old `row[j]` is the diagonal neighbour of the next
      // column.
      size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

namespace {

// Drops empty items and leading spaces but keeps trailing ones: " a::b " split at ':' gives "a"
// and "b ".
std::vector<std::string> SplitList(const std::string& text, char separator) {
  std::vector<std::string> items;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find(separator, at);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(at, end - at);
    while (!item.empty() && item.front() == ' ') item.erase(0, 1);
    if (!item.empty()) items.push_back(item);
    // When no separator is left, this steps past the text's size and ends the loop, even for an
    // empty text.
    at = end + 1;
  }
  return items;
}

// The user's formats: DOVIRIVA_FORMATS, then --formats, each replacing the
// formats held of the same name. Notes go to standard error.
void AddFormats(const std::vector<std::string>& format_dirs) {
  const char* env = std::getenv("DOVIRIVA_FORMATS");
  for (const std::string& dir : SplitList(env ? env : "", ':'))
    if (dv_add_formats(dir.c_str()) != DV_OK) Fail(std::string("DOVIRIVA_FORMATS: ") + dv_last_error());
  for (const std::string& dir : format_dirs)
    if (dv_add_formats(dir.c_str()) != DV_OK) Fail(std::string("--formats: ") + dv_last_error());
  for (int i = 0; dv_format_note(i); ++i) Complain(std::string("note: ") + dv_format_note(i), kExitOk);
}

// An empty `part` is held by any text, which is why `LookUpTools` returns early for an empty name.
bool Holds(const std::string& text, const std::string& part) { return Lower(text).find(Lower(part)) != std::string::npos; }

}  // namespace

namespace {
// Set by `LoadTools` and false until then. It records that no path was given, so it is also true
// when the built-in fallback path is used.
bool shipped_parsers = false;
}  // namespace

bool ShippedParsers() { return shipped_parsers; }

Tools LoadTools(std::string path, const char* argv0, const std::vector<std::string>& format_dirs) {
  // Must be read before the next line fills in the default path.
  shipped_parsers = path.empty();
  if (path.empty()) path = DefaultLibrary(ProgramDir(argv0));
  // A bare file name means the file in the current directory, not a search
  // of the system's library path.
  if (path.find('/') == std::string::npos) path = "./" + path;
  if (dv_open(path.c_str()) != DV_OK) Fail(dv_last_error());
  AddFormats(format_dirs);
  Tools tools;
  for (int i = 0; i < dv_tool_count(); ++i) {
    Tool t;
    t.base = dv_tool_name(i);
    if (dv_tool_kind(i) == DV_TOOL_PARSER) {
      t.function = dv_parser_function(i);
      t.exported = dv_parser_export(i);
      t.set = dv_parser_set(i);
    } else {
      t.kind = ToolKind::kFormat;
      t.file = dv_tool_file(i);
    }
    // The library ends each such list with a null item.
    for (int n = 0; dv_tool_item(i, DV_ALIASES, n); ++n) t.aliases.push_back(dv_tool_item(i, DV_ALIASES, n));
    if (t.kind == ToolKind::kFormat) {
      // Parsers come first in the tool numbering, and the format calls count from 0 after them:
      // with 60 parsers, tool 62 is format 2.
      const int f = i - dv_parser_count();
      if (dv_format_is_report(f)) t.kind = ToolKind::kReport;
      for (int n = 0; dv_format_delegate(f, n); ++n) t.delegates.push_back(dv_format_delegate(f, n));
    }
    t.description = dv_tool_description(i);
    t.sample = dv_tool_sample(i);
    tools.push_back(std::move(t));
  }
  return tools;
}

std::vector<const Tool*> LookUpTools(const Tools& tools, const std::string& name) {
  // A name outranks a function name, which outranks an alias; parsers come
  // before formats.
  for (const Tool& t : tools)
    if (EqualNoCase(t.base, name)) return {&t};
  // Formats have no function name; the check keeps an empty `name` from matching their empty
  // strings.
  for (const Tool& t : tools)
    if (!t.function.empty() && (EqualNoCase(t.function, name) || EqualNoCase(t.exported, name))) return {&t};
  for (const Tool& t : tools)
    for (const std::string& alias : t.aliases)
      if (EqualNoCase(alias, name)) return {&t};
  // Only a name that matched nothing exactly gets here, so "gcc" finds Gcc alone even if other
  // names contain it.
  std::vector<const Tool*> found;
  if (name.empty()) return found;
  // Report kinds answer to their names and aliases only: "py" is a part of
  // Python's name, not of PyrightJson's.
  for (const Tool& t : tools) {
    if (t.kind == ToolKind::kReport) continue;
    bool holds = Holds(t.base, name);
    for (const std::string& alias : t.aliases) holds = holds || Holds(alias, name);
    if (holds) found.push_back(&t);
  }
  return found;
}

// Unlike `ChooseTool`, neither fails nor asks whether the library can call the parser.
const Tool* FindTool(const Tools& tools, const std::string& name) {
  std::vector<const Tool*> found = LookUpTools(tools, name);
  return found.size() == 1 ? found[0] : nullptr;
}

const Tool& ChooseTool(const Tools& tools, const std::string& name) {
  std::vector<const Tool*> found = LookUpTools(tools, name);
  if (found.size() > 1) {
    std::vector<std::string> names;
    for (const Tool* t : found) names.push_back(t->base);
    Fail("'" + name + "' names " + std::to_string(found.size()) + " tools: " + Join(names, ", ") +
         "; give one of them");
  }
  if (found.empty())
    Fail("unknown tool '" + name + "'; closest known names: " + Join(ClosestTools(tools, name), ", ") +
         " ('doviriva list' shows all)");
  // Relies on `Fail` not returning: exactly one tool is left here. Being listed does not prove
  // that its parser can be called, hence the check that follows.
  const Tool& tool = *found[0];
  if (!dv_parser_available(tool.base.c_str()))
    Fail("the parser library has no parser for " + tool.base + " (no export " + tool.exported + ")");
  return tool;
}

const Tool* ChooseTool(const Tools& tools, const ToolChoice& choice) {
  return choice.detect ? nullptr : &ChooseTool(tools, choice.name);
}

std::vector<std::string> ClosestTools(const Tools& tools, const std::string& name, size_t count) {
  // A misspelt function name is as near as its base name would be; an alias
  // nearer than the name is shown itself.
  std::string wanted = Lower(name);
  struct Near {
    size_t distance;
    // Points at a string inside `tools`; the text is copied only for the names returned.
    const std::string* name;
  };
  std::vector<Near> ranked;  // in table order
  for (const Tool& t : tools) {
    size_t distance = EditDistance(wanted, Lower(t.base));
    // The function name can lower the distance, but the base name is what gets shown:
    // "gccerrorinfo" is 9 edits from "gcc" but 1 from "_gccerrorinfo", so Gcc ranks with 1.
    if (!t.function.empty()) distance = std::min(distance, EditDistance(wanted, Lower(t.function)));
    Near near{distance, &t.base};
    for (const std::string& alias : t.aliases) {
      size_t d = EditDistance(wanted, Lower(alias));
      // Strictly nearer, so on a tie the base name, or the earlier alias, stays.
      if (d < near.distance) near = {d, &alias};
    }
    ranked.push_back(near);
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const Near& a, const Near& b) { return a.distance < b.distance; });
  std::vector<std::string> names;
  for (size_t i = 0; i < ranked.size() && i < count; ++i) names.push_back(*ranked[i].name);
  return names;
}

}  // namespace cli
