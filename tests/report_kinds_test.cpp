// Report kinds: every shipped kind over the reports in its fixture
// directory (formats/fixtures/reports/<kind>/: REPORT and
// REPORT.expected.jsonl), each finding's every field against the expected
// file; the start of each report tells its kind; format files with a
// report that the loader refuses, with the place and the reason; reports
// cut short, empty or hostile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "formats/engine/format.h"

namespace {

namespace fs = std::filesystem;
const fs::path kReports = fs::path(DOVIRIVA_SOURCE_DIR) / "formats" / "reports";
const fs::path kFixtures = fs::path(DOVIRIVA_SOURCE_DIR) / "formats" / "fixtures" / "reports";

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<fs::path> Kinds() {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(kReports))
    if (e.path().extension() == ".toml") out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

// The reports of a fixture directory: the files an expected file is named after.
std::vector<fs::path> ReportsIn(const fs::path& dir) {
  std::vector<fs::path> out;
  const std::string suffix = ".expected.jsonl";
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      out.push_back(dir / name.substr(0, name.size() - suffix.size()));
  }
  std::sort(out.begin(), out.end());
  return out;
}

formats::Format LoadKind(const fs::path& toml) {
  formats::LoadResult r = formats::Load(toml.string());
  EXPECT_TRUE(r.ok()) << r.error().ToString();
  return r.format();
}

nlohmann::json AsJson(const formats::Message& m) {
  return {{"output_line", m.output_line}, {"file", m.file},         {"line", m.line},
          {"column", m.column},           {"level", formats::LevelName(m.level)},
          {"code", m.code},               {"text", m.text},         {"end_line", m.end_line},
          {"end_column", m.end_column},   {"tool", m.tool},         {"help_uri", m.help_uri}};
}

std::vector<formats::Message> WalkAll(const formats::Format& f, std::string_view text, size_t readable_after = 0) {
  formats::Walker w(f, text, readable_after);
  std::vector<formats::Message> out;
  formats::Message m;
  while (w.Next(&m)) out.push_back(m);
  return out;
}

TEST(ReportKinds, EveryKindLoadsAndHasItsReports) {
  const std::vector<fs::path> kinds = Kinds();
  EXPECT_GE(kinds.size(), 25u);
  for (const fs::path& toml : kinds) {
    const formats::Format f = LoadKind(toml);
    EXPECT_TRUE(f.report()) << toml;
    const fs::path dir = kFixtures / toml.stem();
    ASSERT_TRUE(fs::is_directory(dir)) << "no fixture directory for " << toml;
    EXPECT_TRUE(fs::exists(dir / "command.txt")) << dir;
    EXPECT_FALSE(ReportsIn(dir).empty()) << "no report with an expected file in " << dir;
  }
}

TEST(ReportKinds, FixtureReportsGiveTheExpectedFindings) {
  for (const fs::path& toml : Kinds()) {
    const formats::Format f = LoadKind(toml);
    for (const fs::path& report : ReportsIn(kFixtures / toml.stem())) {
      SCOPED_TRACE(report.string());
      const std::vector<formats::Message> got = WalkAll(f, ReadFile(report));
      std::istringstream expected(ReadFile(report.string() + ".expected.jsonl"));
      size_t i = 0;
      for (std::string line; std::getline(expected, line); ++i) {
        ASSERT_LT(i, got.size()) << "missing finding: " << line;
        EXPECT_EQ(AsJson(got[i]), nlohmann::json::parse(line)) << "finding " << i + 1;
      }
      EXPECT_EQ(got.size(), i) << "more findings than expected";
      // Read where it lies (the bytes past its end readable, as in a
      // buffer the host read from a file): the same findings.
      std::string held = ReadFile(report);
      held.reserve(held.size() + 64);
      const std::vector<formats::Message> in_place = WalkAll(f, held, held.capacity() - held.size());
      ASSERT_EQ(in_place.size(), got.size());
      for (size_t k = 0; k < got.size(); ++k) EXPECT_EQ(AsJson(in_place[k]), AsJson(got[k])) << "finding " << k + 1;
    }
  }
}

// Detection: the start of every fixture report names its own kind (go vet's
// stream, keyed by package names, has no shape of its own).
TEST(ReportKinds, EachReportIsRecognisedAsItsKind) {
  formats::Catalog catalog;
  std::vector<std::string> notes;
  ASSERT_TRUE(catalog.AddDirectory(kReports.string(), &notes).empty());
  for (const fs::path& toml : Kinds()) {
    const formats::Format* kind = catalog.Find(LoadKind(toml).name());
    ASSERT_NE(kind, nullptr);
    if (toml.stem() == "govet-json") {
      EXPECT_EQ(catalog.RecogniseReport(kind->sample()), nullptr);
      continue;
    }
    std::vector<std::string> texts = {kind->sample()};
    for (const fs::path& report : ReportsIn(kFixtures / toml.stem())) texts.push_back(ReadFile(report));
    for (const std::string& text : texts) {
      const formats::Format* got = catalog.RecogniseReport(text.substr(0, 1 << 16));
      ASSERT_NE(got, nullptr) << toml.stem() << ": " << text.substr(0, 80);
      EXPECT_EQ(got->name(), kind->name()) << text.substr(0, 80);
    }
  }
  // Text output and JSON that is no report are none.
  for (const char* text : {"src/a.c:3:5: warning: unused variable 'x'\n", "{\"name\": \"app\", \"version\": \"1.0.0\"}",
                           "[1, 2, 3]", "<html><body>report</body></html>", ""})
    EXPECT_EQ(catalog.RecogniseReport(text), nullptr) << text;
}

TEST(ReportKinds, RefusedFormatFiles) {
  const std::string head =
      "name = \"R\"\ndescription = \"d\"\nsample = '{\"items\": [{\"t\": \"x\"}]}'\n";
  struct Case {
    const char* name;
    std::string text;
    const char* reason;  // a part of the reason
    int line;
  };
  const Case cases[] = {
      {"unknown kind", head + "report = \"yaml\"\nitems = \"items[]\"\n[fields]\ntext = \"t\"\n", "not one of json, xml",
       4},
      {"unknown key", head + "report = \"json\"\nitems = \"items[]\"\npatern = 'x'\n[fields]\ntext = \"t\"\n",
       "unknown key 'patern'", 6},
      {"unknown field", head + "report = \"json\"\nitems = \"items[]\"\n[fields]\ntext = \"t\"\npath = \"p\"\n",
       "unknown key 'path' in [fields]", 8},
      {"no text", head + "report = \"json\"\nitems = \"items[]\"\n[fields]\nfile = \"f\"\n", "missing key 'text'", 6},
      {"every element in a field", head + "report = \"json\"\nitems = \"items[]\"\n[fields]\ntext = \"a[].t\"\n",
       "belongs in the items path", 7},
      {"unclosed index", head + "report = \"json\"\nitems = \"items[\"\n[fields]\ntext = \"t\"\n", "without ']'", 5},
      {"bad split group",
       head + "report = \"json\"\nitems = \"items[]\"\n[fields]\ntext = \"t\"\n[[split]]\nfrom = \"t\"\n"
              "pattern = '(?P<path>.*)'\n",
       "unknown group 'path'", 10},
      {"sample without finding",
       "name = \"R\"\ndescription = \"d\"\nsample = '{\"other\": []}'\nreport = \"json\"\nitems = \"items[]\"\n"
       "[fields]\ntext = \"t\"\n",
       "holds no finding", 3},
      {"attribute in an XML items path",
       "name = \"R\"\ndescription = \"d\"\nsample = '<r/>'\nreport = \"xml\"\nitems = \"r/@a\"\n[fields]\ntext = \"@t\"\n",
       "ends a field's path", 5},
  };
  for (const Case& c : cases) {
    formats::LoadResult r = formats::LoadText(c.text, "r.toml");
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_NE(r.error().reason.find(c.reason), std::string::npos) << c.name << ": " << r.error().ToString();
    EXPECT_EQ(r.error().line, c.line) << c.name << ": " << r.error().ToString();
  }
}

formats::Format Kind(const char* stem) { return LoadKind(kReports / (std::string(stem) + ".toml")); }

// A report cut short (a killed tool, a full disk) gives the findings before
// the cut; an empty or foreign file gives none; nothing crashes.
TEST(ReportKinds, CutAndEmptyReports) {
  const std::string sarif = ReadFile(kFixtures / "sarif" / "schema.sarif");
  const formats::Format kind = Kind("sarif");
  const size_t cut = sarif.find("\"rule\": { \"id\": \"SC200\"");
  ASSERT_NE(cut, std::string::npos);
  EXPECT_EQ(WalkAll(kind, sarif.substr(0, cut)).size(), 1u);
  // Read in place, the report's own rest past the cut: nothing of it is read.
  EXPECT_EQ(WalkAll(kind, std::string_view(sarif).substr(0, cut), sarif.size() - cut).size(), 1u);
  const std::string lines = "{\"a\": 1}\n{\"runs\": [{\"results\": [{\"message\": {\"text\": \"x\"}}]}]}\n";
  const size_t first = lines.find('\n') + 1;
  EXPECT_TRUE(WalkAll(kind, std::string_view(lines).substr(0, first), lines.size() - first).empty());
  EXPECT_EQ(WalkAll(kind, lines, 0).size(), 1u);
  for (const char* text : {"", "   \n", "not json at all\n", "{", "[]", "{\"runs\": 3}", "{\"runs\": [{\"results\": {}}]}"})
    EXPECT_TRUE(WalkAll(kind, text).empty()) << text;
  // A report on one line cut anywhere in its second finding, inside a
  // string too: the first finding comes whole.
  const formats::Format eslint = Kind("eslint-json");
  const std::string line =
      R"([{"filePath":"src/a.js","messages":[{"ruleId":"semi","severity":2,"message":"Missing } here.","line":1,"column":9},)"
      R"({"ruleId":"eqeqeq","severity":1,"message":"Expected '===' and saw '=='.","line":4,"column":7}]}])";
  ASSERT_EQ(WalkAll(eslint, line).size(), 2u);
  const std::vector<formats::Message> semi = WalkAll(eslint, line.substr(0, line.find("{\"ruleId\":\"eqeqeq")));
  ASSERT_EQ(semi.size(), 1u);
  EXPECT_EQ(semi[0].text, "Missing } here.");
  for (const char* at : {"{\"ruleId\":\"eqeq", "\"severity\":1", "Expected '=", "saw", "\"line\":4", "\"column\":7"}) {
    const size_t cut_at = line.rfind(at);
    ASSERT_NE(cut_at, std::string::npos) << at;
    const std::vector<formats::Message> got = WalkAll(eslint, line.substr(0, cut_at + 3));
    ASSERT_EQ(got.size(), 1u) << line.substr(0, cut_at + 3);
    EXPECT_EQ(AsJson(got[0]), AsJson(semi[0]));
  }
  // Cut inside the first finding, past a brace in its text: none.
  EXPECT_TRUE(WalkAll(eslint, line.substr(0, line.find("here."))).empty());
  // The XML reader reads ahead: of the findings before a cut, those in its
  // last piece may be lost, the others come as they are.
  const formats::Format xml = Kind("checkstyle-xml");
  const std::string checkstyle = ReadFile(kFixtures / "checkstyle-xml" / "checkstyle.xml");
  const std::vector<formats::Message> whole = WalkAll(xml, checkstyle);
  const size_t third = checkstyle.find("<error line=\"3\" column=\"25\"");
  ASSERT_NE(third, std::string::npos);
  const std::vector<formats::Message> before = WalkAll(xml, checkstyle.substr(0, third));
  ASSERT_GE(before.size(), 1u);
  ASSERT_LE(before.size(), 2u);
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(AsJson(before[i]), AsJson(whole[i]));
  for (const char* text : {"", "<checkstyle", "<?xml version=\"1.0\"?>", "<a><b></a>"})
    EXPECT_TRUE(WalkAll(xml, text).empty()) << text;
}

// An XML report is read without loading anything it names: an external
// entity stays unexpanded, a DTD is not fetched.
TEST(ReportKinds, XmlEntitiesAreNotLoaded) {
  const fs::path secret = fs::temp_directory_path() / "doviriva_report_secret.txt";
  std::ofstream(secret) << "TOP-SECRET";
  const std::string report = "<?xml version=\"1.0\"?>\n<!DOCTYPE checkstyle [<!ENTITY e SYSTEM \"file://" +
                             secret.string() + "\">]>\n<checkstyle><file name=\"a.c\"><error line=\"1\" "
                             "severity=\"error\" message=\"x&e;y\"/><error line=\"2\" severity=\"warning\" "
                             "message=\"&amp;&lt;ok&gt;\"/></file></checkstyle>\n";
  const std::vector<formats::Message> got = WalkAll(Kind("checkstyle-xml"), report);
  fs::remove(secret);
  for (const formats::Message& m : got) EXPECT_EQ(m.text.find("TOP-SECRET"), std::string::npos) << m.text;
  // The predefined entities are text as usual, a DTD of the report's own
  // declaring one it does not use changes nothing.
  const std::vector<formats::Message> plain = WalkAll(
      Kind("checkstyle-xml"),
      "<?xml version=\"1.0\"?>\n<!DOCTYPE checkstyle SYSTEM \"http://127.0.0.1:9/x.dtd\">\n<checkstyle><file "
      "name=\"a.c\"><error line=\"2\" severity=\"warning\" message=\"&amp;&lt;ok&gt;\"/></file></checkstyle>\n");
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].text, "&<ok>");
  EXPECT_EQ(plain[0].line, 2);
  EXPECT_EQ(plain[0].output_line, 3);
}

// Field paths: alternatives, selection by a member, member names, literals,
// lines and columns counted from 0, file URIs.
TEST(ReportKinds, FieldPaths) {
  const std::string kind = R"(name = "T"
description = "d"
sample = '{"files": {"a.c": {"list": [{"t": "x"}]}}}'
report = "json"
items = "files.*.list[]"
line_base = 0
column_base = 0
[fields]
file = "where|../$key"
line = "spans[main=true].l"
column = "spans[main=true].c"
code = "'fixed'"
text = "msg.text|msg.markdown|t"
)";
  formats::LoadResult r = formats::LoadText(kind, "t.toml");
  ASSERT_TRUE(r.ok()) << r.error().ToString();
  const std::vector<formats::Message> got = WalkAll(r.format(), R"({"files": {
 "src/a.c": {"list": [{"spans": [{"l": 1, "c": 9}, {"main": true, "l": 0, "c": 0}], "msg": {"markdown": "m"}}]},
 "b.c": {"list": [{"where": "file:///w/x%20y.c", "t": "plain", "msg": {}}, {"t": ""}]}}})");
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].file, "src/a.c");
  EXPECT_EQ(got[0].line, 1);
  EXPECT_EQ(got[0].column, 1);
  EXPECT_EQ(got[0].code, "fixed");
  EXPECT_EQ(got[0].text, "m");
  EXPECT_EQ(got[0].output_line, 2);
  EXPECT_EQ(got[1].file, "/w/x y.c");
  EXPECT_EQ(got[1].line, 0);
  EXPECT_EQ(got[1].text, "plain");
  EXPECT_EQ(got[2].file, "b.c");
  EXPECT_EQ(got[2].text, "");
  EXPECT_EQ(got[2].output_line, 3);
}

}  // namespace
