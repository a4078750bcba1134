// The include rules of doc/ARCHITECTURE.md, read from its table, against the
// includes of every source of the layers: a layer that reaches into another
// fails here with the file, the line and the header.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Table rows become Rules, RuleFor picks one per file, and Crossings scans that file's include
// lines against it, returning one string per include that is not allowed. The tests run this path
// over the real source tree and over small trees held in memory. A file that no rule covers is
// skipped, so a row missing from the table weakens the check without failing it.
struct Rule {
  std::string layer;                 // a folder ("cli/") or a file ("parsers/steps.h")
  std::vector<std::string> allowed;  // folders (ending in '/') and files
};

// Takes only what stands between backticks: "`host/`, `formats/engine/format.h`, RE2" gives two
// entries and drops the bare RE2.
std::vector<std::string> CodeSpans(const std::string& cell) {
  std::vector<std::string> out;
  static const std::regex code("`([^`]+)`");
  for (auto it = std::sregex_iterator(cell.begin(), cell.end(), code); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  return out;
}

// The rows of the table below "Who may include whom" whose layer is written
// in code; the paths in code in the second column are what it may include.
std::vector<Rule> ReadRules(const std::string& markdown) {
  std::vector<Rule> rules;
  // Without the heading, find returns npos; the clamp to the size makes substr give an empty
  // string instead of throwing, and no rules result.
  std::istringstream in(markdown.substr(std::min(markdown.size(), markdown.find("Who may include whom"))));
  bool in_table = false;
  for (std::string line; std::getline(in, line);) {
    // Lines before the first row are skipped, and the first line after it that does not begin with
    // a bar ends the reading.
    if (line.rfind("|", 0) != 0) {
      if (in_table) break;
      continue;
    }
    in_table = true;
    std::vector<std::string> cells;
    // Dropping the leading bar makes cells[0] the layer column. Heading and dash rows hold no code
    // spans, so they add no rule.
    std::stringstream row(line.substr(1));
    for (std::string cell; std::getline(row, cell, '|');) cells.push_back(cell);
    if (cells.size() < 2) continue;
    std::vector<std::string> allowed;
    for (const std::string& path : CodeSpans(cells[1]))
      if (path.find('/') != std::string::npos) allowed.push_back(path);
    // A cell that names several layers gives each its own rule with the same allowed list.
    for (const std::string& layer : CodeSpans(cells[0])) rules.push_back({layer, allowed});
  }
  return rules;
}

// The trailing slash decides between prefix and exact match, and keeps "host/" from covering
// "hostile/x.h". The first argument must not be empty, since back() reads its last character;
// CodeSpans yields no empty span.
bool Covers(const std::string& path_or_folder, const std::string& file) {
  return path_or_folder.back() == '/' ? file.rfind(path_or_folder, 0) == 0 : file == path_or_folder;
}

// The most specific rule for a file: its own row, else its deepest folder's.
const Rule* RuleFor(const std::vector<Rule>& rules, const std::string& file) {
  // The longest covering layer wins: "parsers/steps.h" (15 characters) beats "parsers/" (8). The
  // result points into rules, which must outlive it.
  const Rule* best = nullptr;
  for (const Rule& r : rules)
    if (Covers(r.layer, file) && (!best || r.layer.size() > best->layer.size())) best = &r;
  return best;
}

// "file:line includes header" for each project header a file may not include.
// A project header is one whose first folder is a layer's.
std::vector<std::string> Crossings(const std::vector<Rule>& rules, const std::map<std::string, std::string>& files) {
  std::vector<std::string> top;
  // "formats/engine/" is cut to "formats/", so a header elsewhere under formats/ counts as a
  // project header too. A layer needs a slash: without one, npos + 1 wraps to 0 and the empty
  // prefix matches every header.
  for (const Rule& r : rules) top.push_back(r.layer.substr(0, r.layer.find('/') + 1));
  static const std::regex include(R"(^\s*#\s*include\s*["<]([^">]+)[">])");
  std::vector<std::string> out;
  for (const auto& [file, text] : files) {
    const Rule* rule = RuleFor(rules, file);
    if (!rule) continue;
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
      // Counted before any skip, so the reported number is the line's 1-based place in the file.
      ++number;
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      const std::string header = m[1];
      bool project = std::any_of(top.begin(), top.end(), [&](const std::string& t) { return header.rfind(t, 0) == 0; });
      if (!project) continue;
      // A layer's own folder gets no exemption; its row has to list it.
      bool allowed = std::any_of(rule->allowed.begin(), rule->allowed.end(),
                                 [&](const std::string& a) { return Covers(a, header); });
      if (!allowed) out.push_back(file + ":" + std::to_string(number) + " includes " + header);
    }
  }
  return out;
}

// A file that cannot be opened reads as an empty string, which ReadRules turns into no rules.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

const fs::path kSource = DOVIRIVA_SOURCE_DIR;

std::vector<Rule> ArchitectureRules() { return ReadRules(ReadFile(kSource / "doc/ARCHITECTURE.md")); }

// Guards the next test: with an empty table Crossings would skip every file and report nothing.
TEST(Layers, TheTableNamesEveryLayer) {
  std::vector<Rule> rules = ArchitectureRules();
  for (const char* layer : {"host/", "frame/", "helpers/", "parsers/", "parsers/steps.h", "cli/", "formats/engine/",
                            "common/"}) {
    auto it = std::find_if(rules.begin(), rules.end(), [&](const Rule& r) { return r.layer == layer; });
    EXPECT_NE(it, rules.end()) << "no row for " << layer << " in doc/ARCHITECTURE.md";
  }
  const Rule* cli = RuleFor(rules, "cli/main.cpp");
  ASSERT_NE(cli, nullptr);
  EXPECT_NE(std::find(cli->allowed.begin(), cli->allowed.end(), "host/doviriva.h"), cli->allowed.end());
}

TEST(Layers, EverySourceKeepsToItsLayer) {
  std::vector<Rule> rules = ArchitectureRules();
  std::map<std::string, std::string> files;
  // A missing folder makes the iterator throw, which fails the test. The keys are relative with
  // forward slashes, the form the table's paths take.
  for (const char* dir : {"host", "frame", "helpers", "parsers", "cli", "formats/engine", "common"})
    for (const auto& entry : fs::recursive_directory_iterator(kSource / dir)) {
      const std::string ext = entry.path().extension().string();
      if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h"))
        files[fs::relative(entry.path(), kSource).generic_string()] = ReadFile(entry.path());
    }
  // Keeps an almost empty scan from passing as a tree without crossings.
  ASSERT_GT(files.size(), 100u);
  std::vector<std::string> crossings = Crossings(rules, files);
  std::ostringstream list;
  for (const std::string& c : crossings) list << "\n  " << c;
  EXPECT_TRUE(crossings.empty()) << "layer crossings:" << list.str();
}

// The reading of the rules on small trees: what crosses and what does not.
TEST(Layers, CrossingsAreFound) {
  const std::vector<Rule> rules = ReadRules(
      "Who may include whom:\n\n"
      "| layer | may include | never |\n| --- | --- | --- |\n"
      "| `host/` | `host/`, `formats/engine/format.h`, RE2 | cli |\n"
      "| `parsers/` | `parsers/` | host |\n"
      "| `parsers/steps.h` | `parsers/`, `host/kestrel.h` | cli |\n"
      "| `cli/` | `cli/`, `host/doviriva.h` | every other |\n"
      "| `formats/engine/` | `formats/engine/` | host |\n"
      "| tests | anything | — |\n\n"
      "| `later/` | `host/` | a table further on is not read |\n");
  // The later/x.cpp case expects 0 because the second table is not read; if it were, later/ would
  // allow only host/ and cli/x.h would count as 1.
  struct Case {
    std::string file, text;
    size_t crossings;
  };
  const std::vector<Case> cases = {
      {"cli/a.cpp", "#include \"cli/b.h\"\n#include \"host/doviriva.h\"\n#include <vector>\n", 0},
      {"cli/a.cpp", "#include \"host/internal.h\"\n", 1},
      {"cli/a.cpp", "  #  include <host/internal.h>\n", 1},
      {"cli/a.cpp", "// #include \"host/internal.h\" in a comment\n", 0},
      {"parsers/set_a/x.cpp", "#include \"parsers/steps.h\"\n#include \"host/kestrel.h\"\n", 1},
      {"parsers/steps.h", "#include \"host/kestrel.h\"\n", 0},
      {"parsers/steps.h", "#include \"host/internal.h\"\n#include \"cli/report.h\"\n", 2},
      {"host/api.cpp", "#include \"formats/engine/format.h\"\n#include <re2/re2.h>\n", 0},
      {"host/api.cpp", "#include \"formats/engine/compiled.h\"\n", 1},
      {"formats/engine/walk.cpp", "#include \"host/host.h\"\n", 1},
      {"tests/a_test.cpp", "#include \"host/internal.h\"\n", 0},
      {"later/x.cpp", "#include \"cli/x.h\"\n", 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> found = Crossings(rules, {{c.file, c.text}});
    EXPECT_EQ(found.size(), c.crossings) << c.file << ": " << c.text;
  }
  EXPECT_EQ(Crossings(rules, {{"cli/a.cpp", "\n#include \"host/host.h\"\n"}}),
            std::vector<std::string>{"cli/a.cpp:2 includes host/host.h"});
}

}  // namespace
