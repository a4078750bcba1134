#include "cli/tools.h"

#include <algorithm>
#include <cctype>

namespace cli {

namespace {

constexpr char kSuffix[] = "ErrorInfo";
constexpr size_t kSuffixLength = sizeof kSuffix - 1;

// Sizes of the four name tables, in registration order.
constexpr size_t kSetSizes[] = {37, 32, 43, 11};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool EqualNoCase(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

char SetOf(size_t index) {
  size_t end = 0;
  for (size_t i = 0; i < std::size(kSetSizes); ++i) {
    end += kSetSizes[i];
    if (index < end) return static_cast<char>('A' + i);
  }
  return '?';
}

// "_GccErrorInfo" -> "Gcc"; a name without that frame stays as it is.
std::string BaseOf(const std::string& function) {
  if (function.size() > kSuffixLength + 1 && function[0] == '_' &&
      EqualNoCase(function.substr(function.size() - kSuffixLength), kSuffix))
    return function.substr(1, function.size() - kSuffixLength - 1);
  return function;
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

std::vector<Tool> ToolsFromParserList(const std::vector<std::string>& parser_list) {
  std::vector<Tool> tools;
  for (size_t i = 0; i < parser_list.size(); ++i) {
    Tool t;
    t.registered = parser_list[i];
    t.base = BaseOf(t.registered);
    t.exported = Upper(t.registered);
    t.set = SetOf(i);
    tools.push_back(std::move(t));
  }
  return tools;
}

const Tool* FindTool(const std::vector<Tool>& tools, const std::string& name) {
  for (const Tool& t : tools)
    if (EqualNoCase(name, t.base) || EqualNoCase(name, t.registered)) return &t;
  return nullptr;
}

std::vector<std::string> ClosestTools(const std::vector<Tool>& tools, const std::string& name,
                                      size_t count) {
  // A misspelt function name is as near as its base name would be.
  std::string wanted = Lower(name);
  std::vector<std::pair<size_t, size_t>> ranked;  // distance, table index
  for (size_t i = 0; i < tools.size(); ++i)
    ranked.emplace_back(std::min(EditDistance(wanted, Lower(tools[i].base)),
                                 EditDistance(wanted, Lower(tools[i].registered))),
                        i);
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> names;
  for (size_t i = 0; i < ranked.size() && i < count; ++i) names.push_back(tools[ranked[i].second].base);
  return names;
}

}  // namespace cli
