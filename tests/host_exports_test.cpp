// The host library exports what host/exports.map names and nothing else:
// every function of the C API (host/doviriva.h) and the editor functions the
// parser library calls (host/kestrel.h, host/kesboot.h), none of its
// internals.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

std::string ReadSource(const std::string& path) {
  std::ifstream in(std::string(DOVIRIVA_SOURCE_DIR) + "/" + path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::set<std::string> Matches(const std::string& text, const std::regex& re) {
  std::set<std::string> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
    out.insert((*it)[1]);
  return out;
}

std::set<std::string> Exported(const std::string& library) {
  std::string cmd = "nm -D --defined-only " + library + " | awk '$2 ~ /[TtWwBbDdVvRr]/ {print $3}'";
  std::set<std::string> out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char line[4096];
  while (fgets(line, sizeof line, p)) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    if (!s.empty()) out.insert(s);
  }
  pclose(p);
  return out;
}

std::string Join(const std::set<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += n + " ";
  return out;
}

TEST(HostExports, TheCApiAndTheEditorFunctionsOnly) {
  const std::string map = ReadSource("host/exports.map");
  const std::set<std::string> editor = Matches(map, std::regex(R"(\n\s+([A-Za-z_][A-Za-z0-9_]*);)"));
  // The declarations of the C API: a line that starts with the result type
  // (the comments around them name calls too).
  const std::set<std::string> api = Matches(ReadSource("host/doviriva.h"), std::regex(R"((?:^|\n)[A-Za-z_][A-Za-z0-9_ *]*[ *](dv_[a-z0-9_]+)\s*\()"));
  ASSERT_GT(editor.size(), 50u) << "no editor functions read from host/exports.map";
  ASSERT_GT(api.size(), 30u) << "no C API read from host/doviriva.h";
  // Each name the map lets out is an editor function the headers declare.
  const std::string headers = ReadSource("host/kestrel.h") + ReadSource("host/kesboot.h");
  for (const std::string& name : editor)
    EXPECT_TRUE(std::regex_search(headers, std::regex("\\b" + name + "\\b"))) << name << " is no editor function";

  std::set<std::string> expected = editor;
  expected.insert(api.begin(), api.end());
  const std::set<std::string> exported = Exported(DOVIRIVA_HOST_LIBRARY);
  ASSERT_FALSE(exported.empty());
  std::set<std::string> missing, extra;
  for (const std::string& e : expected)
    if (!exported.count(e)) missing.insert(e);
  for (const std::string& e : exported)
    if (!expected.count(e)) extra.insert(e);
  EXPECT_TRUE(missing.empty()) << "missing: " << Join(missing);
  EXPECT_TRUE(extra.empty()) << "exported besides: " << Join(extra);
}

}  // namespace
