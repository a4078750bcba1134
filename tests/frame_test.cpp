// Start-up and registration: the frame's four name tables reach the host
// registry in table order, every registered function has its export, and
// the library exports exactly the names of its version script.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "frame/names.h"
#include "host/host.h"

namespace {

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The parser functions of the name tables, in table order: "_Gcc" +
// "ErrorInfo" for Gcc.
std::vector<std::string> TableFunctions() {
  std::vector<std::string> functions;
  for (const char* const* table : kParserNameTables)
    for (const char* const* name = table; *name; ++name) functions.push_back(std::string("_") + *name + "ErrorInfo");
  return functions;
}

size_t TableSize(const char* const* table) {
  size_t n = 0;
  while (table[n]) ++n;
  return n;
}

TEST(Frame, InitRegistersEveryParserInTableOrder) {
  host::Reset();
  FrameInit();
  const std::vector<std::string> functions = TableFunctions();
  EXPECT_EQ(host::ParserList(), functions);
  EXPECT_EQ(TableSize(kParserNames1), 37u);
  EXPECT_EQ(TableSize(kParserNames2), 32u);
  EXPECT_EQ(TableSize(kParserNames3), 43u);
  EXPECT_EQ(TableSize(kParserNames4), 11u);
  const auto& list = host::ParserList();
  ASSERT_EQ(list.size(), 123u);
  EXPECT_EQ(list.front(), "_2500AD_8051ErrorInfo");
  EXPECT_EQ(list.back(), "_MasmA51ErrorInfo");
  std::set<std::string> names(list.begin(), list.end());
  EXPECT_EQ(names.size(), list.size()) << "a name stands twice in the tables";
  for (const char* n : {"_2500AD_Z8000ErrorInfo", "_FrankAsm51_494ErrorInfo", "_NCR_CppErrorInfo", "_iC96ErrorInfo"})
    EXPECT_TRUE(names.count(n)) << n;

  // Each parser's prototype, then the three settings in their order.
  const auto& regs = host::Registrations();
  ASSERT_EQ(regs.size(), 126u);
  for (size_t i = 0; i < functions.size(); ++i) EXPECT_EQ(regs[i].prototype, "int " + functions[i]);
  EXPECT_EQ(regs[123].prototype, "BOOL RealiaSetCopybookExt LPSTR");
  EXPECT_EQ(regs[124].prototype, "BOOL Asm80Debug BOOL");
  EXPECT_EQ(regs[125].prototype, "BOOL LodSetExt LPSTR");
  EXPECT_EQ(regs[125].arg_type, "LPSTR");
  EXPECT_EQ(host::CurrentBalance(), host::Balance{});  // the scratch block was released

  FrameInit();  // nothing guards a second call: every name again
  std::vector<std::string> twice = functions;
  twice.insert(twice.end(), functions.begin(), functions.end());
  EXPECT_EQ(host::ParserList(), twice);
  EXPECT_EQ(WEP(0), 1);
}

// Every function the library registers has its export: "_" + the base
// name in upper case + "ERRORINFO" for a parser, the name in upper case for
// a setting.
TEST(Frame, EveryRegisteredFunctionHasItsExport) {
  host::Reset();
  FrameInit();
  for (const host::Registration& r : host::Registrations())
    EXPECT_NE(host::LookupExport(Upper(r.name)), nullptr) << r.prototype;
  EXPECT_NE(host::LookupExport("_GCCERRORINFO"), nullptr);
  EXPECT_NE(host::LookupExport("_IC96ERRORINFO"), nullptr);
}

TEST(Frame, CallsResolveRegisteredNamesToExportsWithoutCase) {
  host::Reset();
  FrameInit();
  host::CreateBuffer("out", "a.c:3: x", true);
  intptr_t result = 0;
  std::string error;
  EXPECT_TRUE(host::Call("_gccerrorinfo", {}, &result, &error)) << error;
  EXPECT_EQ(result, 2);
  EXPECT_FALSE(host::Call("_NoSuchErrorInfo", {}, &result, &error));
  EXPECT_NE(error.find("_NoSuchErrorInfo"), std::string::npos) << error;
  RegisterFunction("int _GhostErrorInfo");
  EXPECT_EQ(CallFunction("_GhostErrorInfo"), 0);  // registered, no export: an error, no crash
  EXPECT_NE(host::LastCallError().find("_GHOSTERRORINFO"), std::string::npos) << host::LastCallError();
  host::SetExecDir("/work/dir");
  EXPECT_STREQ(reinterpret_cast<const char*>(CallFunction("ExecQCmndDir")), "/work/dir");
}

// The names a version script makes global: those between "global:" and
// "local:", each ended by ';', comments left out.
std::set<std::string> GlobalNames(const std::string& script) {
  std::string text;
  for (size_t at = 0; at < script.size();) {
    size_t open = script.find("/*", at);
    if (open == std::string::npos) open = script.size();
    text += script.substr(at, open - at);
    size_t close = script.find("*/", open);
    at = close == std::string::npos ? script.size() : close + 2;
  }
  std::set<std::string> names;
  size_t global = text.find("global:");
  if (global == std::string::npos) return names;
  size_t local = text.find("local:", global);
  const size_t from = global + 7;
  std::istringstream entries(text.substr(from, local == std::string::npos ? std::string::npos : local - from));
  for (std::string entry; std::getline(entries, entry, ';');) {
    size_t first = entry.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) continue;
    names.insert(entry.substr(first, entry.find_last_not_of(" \t\r\n") - first + 1));
  }
  return names;
}

// The shared library exports exactly the names of frame/exports.map, and
// the map names every function the library registers.
TEST(Frame, LibraryExportsExactlyTheMapsNames) {
  std::ifstream in(std::string(DOVIRIVA_SOURCE_DIR) + "/frame/exports.map");
  std::stringstream script;
  script << in.rdbuf();
  const std::set<std::string> expected = GlobalNames(script.str());
  ASSERT_FALSE(expected.empty()) << "no names read from frame/exports.map";

  host::Reset();
  FrameInit();
  for (const host::Registration& r : host::Registrations())
    EXPECT_TRUE(expected.count(Upper(r.name))) << Upper(r.name) << " is not in frame/exports.map";
  for (const char* entry : {"_INIT", "WEP"}) EXPECT_TRUE(expected.count(entry)) << entry;

  std::string cmd = std::string("nm -D --defined-only ") + DOVIRIVA_LIBRARY + " | awk '$2 ~ /[TtWw]/ {print $3}'";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::set<std::string> exported;
  char line[512];
  while (fgets(line, sizeof line, p)) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    if (!s.empty()) exported.insert(s);
  }
  ASSERT_EQ(pclose(p), 0);
  std::set<std::string> missing, extra;
  for (auto& e : expected)
    if (!exported.count(e)) missing.insert(e);
  for (auto& e : exported)
    if (!expected.count(e)) extra.insert(e);
  std::string m, x;
  for (auto& s : missing) m += s + " ";
  for (auto& s : extra) x += s + " ";
  EXPECT_TRUE(missing.empty()) << "missing: " << m;
  EXPECT_TRUE(extra.empty()) << "extra: " << x;
}

}  // namespace
