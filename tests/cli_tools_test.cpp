// The tools of the command line: `list` with every tool's description and
// sample, --tool finding a tool by name, alias or part of a name, the
// user's formats of --formats and DOVIRIVA_FORMATS, and detect ranking the
// data formats with the parsers.
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/cli_run.h"

#ifdef DOVIRIVA_CLI

namespace {

namespace fs = std::filesystem;
using cli_run::Lines;
using cli_run::Outcome;
using cli_run::Quote;
using nlohmann::json;

const fs::path kSource = DOVIRIVA_SOURCE_DIR;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

class CliToolsTest : public cli_run::TempDirSuite {
 protected:
  // The program without a user's formats from the environment.
  static Outcome Run(const std::string& args) { return cli_run::Shell(dir_, "DOVIRIVA_FORMATS= " + Program() + args); }
  static std::string Program() { return Quote(cli_run::kProgram) + " "; }

  // Every tool of `list --format json`, by name.
  static const std::map<std::string, json>& Tools() {
    static const std::map<std::string, json> tools = [] {
      std::map<std::string, json> out;
      Outcome list = Run("list --format json");
      EXPECT_EQ(list.status, 0) << list.err;
      for (const std::string& line : Lines(list.out)) {
        json tool = json::parse(line);
        out[tool["name"]] = tool;
      }
      return out;
    }();
    return tools;
  }

  // The messages of a JSON walk.
  static std::vector<json> Messages(const Outcome& run) {
    std::vector<json> out;
    for (const std::string& line : Lines(run.out)) out.push_back(json::parse(line));
    return out;
  }
};

// Every tool has a description and a sample; no two tools answer to one
// name; the shipped formats load without a note.
TEST_F(CliToolsTest, ListGivesEveryToolItsDescriptionAndSample) {
  const auto& tools = Tools();
  ASSERT_GE(tools.size(), 123u + 40u);
  std::map<std::string, std::string> answering;  // lower-case name or alias -> tool
  int formats = 0;
  for (const auto& [name, tool] : tools) {
    EXPECT_FALSE(tool["description"].get<std::string>().empty()) << name;
    EXPECT_FALSE(tool["sample"].get<std::string>().empty()) << name;
    formats += tool["kind"] == "format";
    std::set<std::string> names{Lower(name)};  // an alias may spell the name in other letters
    for (const auto& alias : tool["aliases"]) names.insert(Lower(alias.get<std::string>()));
    for (const std::string& n : names) {
      auto [it, fresh] = answering.emplace(n, name);
      EXPECT_TRUE(fresh) << n << " names both " << it->second << " and " << name;
    }
  }
  EXPECT_GE(formats, 40);
  EXPECT_EQ(tools.at("Gcc")["aliases"], json({"gcc", "g++", "clang", "cc"}));
  EXPECT_EQ(fs::path(tools.at("Rustc")["file"].get<std::string>()), kSource / "formats/tools/rustc.toml");

  Outcome text = Run("list");
  ASSERT_EQ(text.status, 0);
  EXPECT_EQ(text.err, "");
  const std::string gcc = "Gcc                 GCC, Clang and other tools printing file:line[:column]: messages (GNU style)\n"
                          "                    also: gcc, g++, clang, cc\n"
                          "                    sample: src/a.c:12: undefined reference\n";
  EXPECT_NE(text.out.find(gcc), std::string::npos) << text.out.substr(0, 2000);
  EXPECT_EQ(text.out.rfind("123 parsers:\n\n", 0), 0u);
  EXPECT_NE(text.out.find("\n\n" + std::to_string(formats) + " data formats:\n\n"), std::string::npos);
  // A sample of several lines goes on indented under its first.
  EXPECT_NE(text.out.find("                    sample: error[E0308]: mismatched types\n"
                          "                             --> src/main.rs:7:18\n"),
            std::string::npos);
}

// Each parser's sample is a message of its parser: walked alone it gives the
// message that the tool's log in tests/data/detect begins with; each
// format's sample gives a message of its format.
TEST_F(CliToolsTest, EverySampleIsAMessageOfItsTool) {
  const fs::path table = kSource / "tests/data/detect";
  for (const auto& [name, tool] : Tools()) {
    File("sample.log", tool["sample"].get<std::string>() + "\n");
    std::string extra;
    if (tool["kind"] == "parser" && fs::exists(table / (name + ".args")))
      std::getline(std::ifstream(table / (name + ".args")), extra);
    std::string logs = Quote((dir_ / "sample.log").string());
    if (tool["kind"] == "parser") logs += " " + Quote((table / (name + ".log")).string());
    // The detect table's --source files are named relative to it.
    Outcome run = cli_run::Shell(dir_, "cd " + Quote(table.string()) + " && DOVIRIVA_FORMATS= " + Program() +
                                           "parse --format json --tool " + Quote(name) + " " + extra + " " + logs);
    ASSERT_EQ(run.status, 0) << name << ": " << run.err;
    std::vector<json> messages = Messages(run);
    ASSERT_FALSE(messages.empty()) << name << " reads nothing in its sample";
    // A report's findings go under the tool it names (a SARIF run's).
    if (tool["kind"] != "report") {
      EXPECT_EQ(messages[0]["tool"], name);
    }
    EXPECT_EQ(fs::path(messages[0]["log"].get<std::string>()).filename(), "sample.log")
        << name << " reads nothing in its sample";
    if (tool["kind"] != "parser") continue;
    const json* from_log = nullptr;
    for (const json& m : messages)
      if (fs::path(m["log"].get<std::string>()).filename() != "sample.log") {
        from_log = &m;
        break;
      }
    ASSERT_NE(from_log, nullptr) << name;
    for (const char* field : {"result", "file", "line", "column", "message"})
      EXPECT_EQ(messages[0][field], (*from_log)[field]) << name << " " << field;
  }
}

struct Lookup {
  const char* given;
  const char* found;    // the tool it names, or null
  const char* problem;  // else the error
};

// --tool: exact names and function names first, then aliases, then a part of
// a name or alias that only one tool has.
TEST_F(CliToolsTest, ToolIsFoundByNameAliasOrPart) {
  const Lookup cases[] = {
      {"Gcc", "Gcc", nullptr},
      {"gCC", "Gcc", nullptr},
      {"_GCCERRORINFO", "Gcc", nullptr},
      {"clang", "Gcc", nullptr},  // an alias outranks the ClangTidy it is part of
      {"g++", "Gcc", nullptr},
      {"keil", "KeilC51", nullptr},
      {"RUSTC", "Rustc", nullptr},
      {"cargo", "Rustc", nullptr},
      {"msvc", "MSBuild", nullptr},
      {"csc", "MSBuild", nullptr},
      {"tidy", "ClangTidy", nullptr},
      {"avocet6", "Avocet6502", nullptr},
      {"iar", nullptr, "'iar' names 3 tools: IARC, IARAsm, IARXLink; give one of them"},
      {"py", nullptr, "'py' names 7 tools: Flake8, Mypy, Pydocstyle, Pylint, Pytest, Python, Robocopy; give one of them"},
      {"rustcc", nullptr, "unknown tool 'rustcc'; closest known names: Rustc, SunCC, Gcc ('doviriva list' shows all)"},
      {"clnag", nullptr, "unknown tool 'clnag'; closest known names: clang, NAG, Gnat ('doviriva list' shows all)"},
  };
  for (const Lookup& c : cases) {
    const std::string expected = c.found ? c.found : "";
    File("tool.log", c.found ? Tools().at(expected)["sample"].get<std::string>() + "\n" : "x\n");
    Outcome run = Run("parse --format json --tool " + Quote(c.given) + " tool.log");
    if (c.found) {
      EXPECT_EQ(run.status, 0) << c.given << ": " << run.err;
      std::vector<json> messages = Messages(run);
      ASSERT_FALSE(messages.empty()) << c.given;
      for (const json& m : messages) EXPECT_EQ(m["tool"], expected) << c.given;
    } else {
      EXPECT_EQ(run.status, 2) << c.given;
      EXPECT_EQ(run.out, "") << c.given;
      EXPECT_EQ(run.err, "doviriva: " + std::string(c.problem) + "\n") << c.given;
    }
  }
}

// A format of one's own: a new tool, a format that replaces a shipped one
// with a note, the order of DOVIRIVA_FORMATS and --formats.
TEST_F(CliToolsTest, UserFormatsAddAndReplace) {
  auto format = [](const std::string& name, const std::string& marker) {
    return "name = \"" + name + "\"\ndescription = \"" + marker + " lines\"\nsample = \"" + marker +
           " a.q:3: broken\"\n[[message]]\npattern = '^" + marker +
           " (?P<file>[^:]+):(?P<line>\\d+): (?P<text>.*)$'\n";
  };
  File("mine/mytool.toml", format("MyTool", "MINE"));
  File("env1/rustc.toml", format("Rustc", "ENV1"));
  File("env2/rustc.toml", format("rustc", "ENV2"));
  File("flag/rustc.toml", format("RUSTC", "FLAG"));
  File("user.log", "MINE a.q:3: broken\nENV1 b.q:4: one\nENV2 c.q:5: two\nFLAG d.q:6: three\n");
  const std::string shipped = (kSource / "formats/tools/rustc.toml").string();
  const std::string here = dir_.string();

  Outcome mine = Run("parse --formats mine --tool mytool --format json user.log");
  ASSERT_EQ(mine.status, 0) << mine.err;
  EXPECT_EQ(mine.err, "");
  std::vector<json> messages = Messages(mine);
  ASSERT_EQ(messages.size(), 1u) << mine.out;
  EXPECT_EQ(messages[0]["tool"], "MyTool");
  EXPECT_EQ(messages[0]["file"], "a.q");
  EXPECT_EQ(messages[0]["line"], 3);
  EXPECT_EQ(messages[0]["text"], "broken");
  Outcome listed = Run("--formats mine list");
  EXPECT_NE(listed.out.find("MyTool              MINE lines\n"), std::string::npos) << listed.out;

  // Shipped, then each DOVIRIVA_FORMATS directory, then each --formats: the
  // last Rustc walks, and every replacement is a note.
  Outcome replaced = cli_run::Shell(dir_, "DOVIRIVA_FORMATS=env1::env2 " + Program() +
                                              "parse --tool rustc --formats flag user.log");
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_EQ(replaced.out, "d.q:6: error: three\n");
  EXPECT_EQ(replaced.err, "doviriva: note: format Rustc from env1/rustc.toml replaces the one from " + shipped + "\n" +
                              "doviriva: note: format rustc from env2/rustc.toml replaces the one from env1/rustc.toml\n"
                              "doviriva: note: format RUSTC from flag/rustc.toml replaces the one from env2/rustc.toml\n");
  Outcome env_only = cli_run::Shell(dir_, "DOVIRIVA_FORMATS=" + here + "/env2 " + Program() + "parse --tool rust user.log");
  EXPECT_EQ(env_only.out, "c.q:5: error: two\n") << env_only.err;

  // A format with a parser's name: the parser keeps it.
  File("gcc/gcc.toml", format("Gcc", "GCC"));
  Outcome gcc = Run("parse --formats gcc --tool gcc --format json user.log");
  EXPECT_EQ(gcc.err, "doviriva: note: format Gcc from gcc/gcc.toml answers to Gcc, the name of a parser: that name "
                     "walks with the parser\n");
  for (const json& m : Messages(gcc)) EXPECT_EQ(m["tool"], "Gcc");
}

// A format file with an error, or a directory that cannot be read, stops the
// command before any walk: its file, line and column and the reason, exit 2.
TEST_F(CliToolsTest, BrokenUserFormatFails) {
  const std::string head = "name = \"Broken\"\ndescription = \"d\"\nsample = \"a.q:1: x\"\n";
  File("badgroup/b.toml", head + "[[message]]\npattern = '^(?P<path>[^:]+):(?P<line>\\d+): (?P<text>.*)$'\n");
  File("badre/b.toml", head + "[[message]]\npattern = '^(?P<file>[^:]+:(?P<line>\\d+)'\n");
  File("badkey/b.toml", head + "colour = \"red\"\n[[message]]\npattern = '^(?P<text>.*)$'\n");
  File("nottoml/b.toml", "name = \n");
  File("any.log", "a.q:1: x\n");
  struct Case {
    std::string args, problem;
  };
  const Case cases[] = {
      {"--formats badgroup", "--formats: badgroup/b.toml:5:11: unknown group 'path' in message pattern (known: file, "
                             "line, column, end_line, end_column, level, code, text, caret)"},
      {"--formats badre", "--formats: badre/b.toml:5:11: bad pattern: missing ): "
                          "^(?P<file>[^:]+:(?P<line>\\d+)"},
      {"--formats badkey", "--formats: badkey/b.toml:4:1: unknown key 'colour' (known: name, aliases, description, "
                           "sample, evidence, column_base, default_level, levels, never, skip, directory, header, message, "
                           "delegates)"},
      {"--formats nottoml", "--formats: nottoml/b.toml:1:8: "},
      {"--formats missing", "--formats: missing: cannot be read: No such file or directory"},
  };
  for (const Case& c : cases) {
    Outcome run = Run(c.args + " parse --tool gcc any.log");
    EXPECT_EQ(run.status, 2) << c.args;
    EXPECT_EQ(run.out, "") << c.args;
    EXPECT_EQ(run.err.rfind("doviriva: " + c.problem, 0), 0u) << c.args << "\n" << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  Outcome env = cli_run::Shell(dir_, "DOVIRIVA_FORMATS=badkey " + Program() + "list");
  EXPECT_EQ(env.status, 2);
  EXPECT_EQ(env.err.rfind("doviriva: DOVIRIVA_FORMATS: badkey/b.toml:4:1: unknown key 'colour'", 0), 0u) << env.err;
}

// The formats rank with the parsers: rustc's own output is Rustc's, and
// --tool auto walks it with Rustc.
TEST_F(CliToolsTest, DetectRanksRustcFirstOnRustcOutput) {
  const std::string log = Quote((kSource / "formats/fixtures/rustc/output.log").string());
  Outcome detect = Run("detect " + log);
  ASSERT_EQ(detect.status, 0) << detect.err;
  std::vector<std::string> lines = Lines(detect.out);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0].substr(lines[0].rfind(": ")), ": Rustc");
  EXPECT_EQ(lines[3].substr(0, 12), "   1  Rustc ");
  Outcome walk = Run("parse --tool auto --format json " + log);
  ASSERT_EQ(walk.status, 0) << walk.err;
  std::vector<json> messages = Messages(walk);
  ASSERT_FALSE(messages.empty());
  for (const json& m : messages) EXPECT_EQ(m["tool"], "Rustc");
  EXPECT_EQ(messages[0]["code"], "E0425");
}

}  // namespace

#endif
