// Start-up and registration, the host registry and the library's exports.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "frame/names.h"
#include "host/host.h"

namespace {

TEST(Frame, InitRegistersEveryParserInTableOrder) {
  host::Reset();
  FrameInit();
  const auto& list = host::ParserList();
  ASSERT_EQ(list.size(), 123u);
  EXPECT_EQ(list.front(), "_2500AD_8051ErrorInfo");
  EXPECT_EQ(list.back(), "_MasmA51ErrorInfo");
  std::set<std::string> names(list.begin(), list.end());
  for (const char* n : {"_2500AD_Z8000ErrorInfo", "_FrankAsm51_494ErrorInfo", "_NCR_CppErrorInfo", "_iC96ErrorInfo"})
    EXPECT_TRUE(names.count(n)) << n;
  const auto& regs = host::Registrations();
  ASSERT_EQ(regs.size(), 126u);
  EXPECT_EQ(regs[0].prototype, "int _2500AD_8051ErrorInfo");
  EXPECT_EQ(regs[123].prototype, "BOOL RealiaSetCopybookExt LPSTR");
  EXPECT_EQ(regs[124].prototype, "BOOL Asm80Debug BOOL");
  EXPECT_EQ(regs[125].prototype, "BOOL LodSetExt LPSTR");
  EXPECT_EQ(regs[125].arg_type, "LPSTR");
  EXPECT_EQ(host::CurrentBalance(), host::Balance{});  // the scratch block was released
  FrameInit();  // nothing guards a second call
  EXPECT_EQ(host::ParserList().size(), 246u);
  EXPECT_EQ(WEP(0), 1);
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
  EXPECT_NE(error.find("no function named"), std::string::npos);
  RegisterFunction("int _GhostErrorInfo");
  EXPECT_EQ(CallFunction("_GhostErrorInfo"), 0);  // registered, no export: an error, no crash
  EXPECT_NE(host::LastCallError().find("no export _GHOSTERRORINFO"), std::string::npos);
  host::SetExecDir("/work/dir");
  EXPECT_STREQ(reinterpret_cast<const char*>(CallFunction("ExecQCmndDir")), "/work/dir");
}

// The shared library exports exactly the listed names.
TEST(Frame, LibraryExportsExactlyTheListedNames) {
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
  std::ifstream in(std::string(DOVIRIVA_SOURCE_DIR) + "/tests/exports.txt");
  std::set<std::string> expected;
  for (std::string s; std::getline(in, s);)
    if (!s.empty()) expected.insert(s);
  ASSERT_EQ(expected.size(), 139u);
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
