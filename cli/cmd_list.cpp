// `list`: every tool, the parsers of the library then the data formats, each
// with its description and a sample message; --format json gives one object
// per tool and line.
#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "cli/errors.h"
#include "cli/text.h"

namespace cli::commands {

namespace {

// The text's lines, the first after `first`, the others indented under it
// (an empty line stays empty).
void PrintLines(const std::string& first, const std::string& text, size_t indent) {
  std::string out = first;
  for (size_t at = 0; at < text.size(); ++at) {
    out += text[at];
    if (text[at] == '\n' && at + 1 < text.size() && text[at + 1] != '\n') out += std::string(indent, ' ');
  }
  std::printf("%s\n", out.c_str());
}

void PrintText(const Tools& tools) {
  size_t width = 0;
  for (const Tool& t : tools) width = std::max(width, t.base.size());
  const size_t column = width + 2;
  const std::string pad(column, ' ');
  for (ToolKind kind : {ToolKind::kParser, ToolKind::kFormat, ToolKind::kReport}) {
    size_t count = std::count_if(tools.begin(), tools.end(), [kind](const Tool& t) { return t.kind == kind; });
    if (count == 0) continue;
    if (kind != ToolKind::kParser) std::printf("\n");
    std::printf("%zu %s\n\n", count,
                kind == ToolKind::kParser ? "parsers:" : kind == ToolKind::kFormat ? "data formats:" : "report kinds:");
    for (const Tool& t : tools) {
      if (t.kind != kind) continue;
      std::printf("%-*s%s\n", static_cast<int>(column), t.base.c_str(), t.description.c_str());
      if (!t.aliases.empty()) std::printf("%salso: %s\n", pad.c_str(), Join(t.aliases, ", ").c_str());
      if (!t.sample.empty()) PrintLines(pad + "sample: ", t.sample, column + 8);
      if (!t.file.empty()) std::printf("%sfile: %s\n", pad.c_str(), t.file.c_str());
    }
  }
}

void PrintJson(const Tools& tools) {
  for (const Tool& t : tools) {
    nlohmann::ordered_json j;
    j["name"] = t.base;
    j["kind"] = t.kind == ToolKind::kParser ? "parser" : t.kind == ToolKind::kFormat ? "format" : "report";
    j["aliases"] = t.aliases;
    j["description"] = t.description;
    j["sample"] = t.sample;
    if (t.kind == ToolKind::kParser) {
      j["function"] = t.function;
      j["export"] = t.exported;
      j["set"] = std::string(1, t.set);
    } else {
      j["file"] = t.file;
    }
    std::printf("%s\n", j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
  }
}

}  // namespace

int List(const ListArgs& args, const Tools& tools) {
  if (args.json)
    PrintJson(tools);
  else
    PrintText(tools);
  return FinishStandardOutput(kExitOk);
}

}  // namespace cli::commands
