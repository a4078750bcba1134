// The HTML report in headless Chromium (Debian's), driven by playwright-core:
// the page of a real gcc log loaded from a file with every network request
// refused and counted, every message checked through the DOM against the
// json output, the source lines beside it, the filter's level boxes, tool
// list and text box hiding what they should; and a page of hostile texts
// that runs none of them.
#include <nlohmann/json.hpp>

#include <map>

#include "tests/cli_run.h"

#ifdef DOVIRIVA_CLI

namespace {

using cli_run::Lines;
using cli_run::Outcome;
using cli_run::Quote;
using Json = nlohmann::json;
namespace fs = std::filesystem;

const char kPlaywrightPrefix[] = "/usr/local/lib/doviriva-playwright/node_modules";

// Loads argv[2] and prints one JSON object: the requests that were not for
// the page itself, what ran, the counts table, every message, and what the
// filter shows after each step. argv[3], when given, is a screenshot to take.
const char kProbe[] = R"js(
const { chromium } = require('playwright-core');
const { execSync } = require('child_process');
(async () => {
  const [, , page_file, shot] = process.argv;
  const executablePath = process.env.CHROMIUM || execSync('command -v chromium').toString().trim();
  const browser = await chromium.launch({ executablePath, headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'] });
  const page = await browser.newPage({ viewport: { width: 1100, height: 900 } });
  const requests = [];
  await page.route('**/*', (route) => {
    const url = route.request().url();
    if (url === 'file://' + page_file) return route.continue();
    requests.push(url);
    return route.abort();
  });
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto('file://' + page_file);
  if (shot) await page.screenshot({ path: shot, fullPage: true });
  const visible = () => page.evaluate(() => Array.from(document.querySelectorAll('.msg'))
      .filter((m) => !m.hidden && !m.closest('section').hidden).map((m) => m.querySelector('.text').textContent));
  const out = { requests, errors };
  out.ran = await page.evaluate(() => window.ran || null);
  out.counts = await page.evaluate(() => Array.from(document.querySelectorAll('#counts tbody tr'))
      .map((r) => Array.from(r.children).slice(0, 4).map((c) => c.textContent)));
  out.bars = await page.evaluate(() => document.querySelectorAll('#counts .bar span').length);
  out.messages = await page.evaluate(() => Array.from(document.querySelectorAll('section.file')).flatMap((s) =>
      Array.from(s.querySelectorAll('.msg')).map((m) => {
        const src = m.querySelector('pre.src');
        const code = m.querySelector('.code');
        return { file: s.dataset.file, level: m.dataset.level, tool: m.dataset.tool,
                 where: m.querySelector('.where').textContent, text: m.querySelector('.text').textContent,
                 code: code ? code.textContent : null, hit: src ? src.querySelector('.hit').textContent : null };
      })));
  out.all = await visible();
  await page.uncheck('#filters input[value=warning]');
  out.no_warnings = await visible();
  out.shown = await page.textContent('#shown');
  await page.check('#filters input[value=warning]');
  await page.fill('#q', process.env.FILTER_TEXT || 'undeclared');
  out.text = await visible();
  await page.fill('#q', '');
  await page.selectOption('#tool', process.env.FILTER_TOOL || 'Gcc');
  out.tool = await visible();
  await page.selectOption('#tool', '');
  await page.fill('#q', 'no message says this');
  out.files_hidden = await page.evaluate(() => Array.from(document.querySelectorAll('section.file')).every((s) => s.hidden));
  out.ran = await page.evaluate(() => window.ran || null);
  console.log(JSON.stringify(out));
  await browser.close();
})().catch((e) => { console.error(e); process.exit(1); });
)js";

class CliHtmlTest : public cli_run::EchoSuite {
 protected:
  static void SetUpTestSuite() {
    EchoSuite::SetUpTestSuite();
    File("probe.js", kProbe);
  }
  void SetUp() override {
    EchoSuite::SetUp();
    if (!cli_run::HaveProgram("chromium") || !fs::exists(fs::path(kPlaywrightPrefix) / "playwright-core"))
      GTEST_SKIP() << "chromium or playwright-core is not installed (scripts/setup.sh)";
  }
  static Json Probe(const std::string& page, const std::string& environment = "", const std::string& shot = "") {
    Outcome run = cli_run::Shell(dir_, environment + " NODE_PATH=" + std::string(kPlaywrightPrefix) +
                                           " timeout 120 node probe.js " + Quote((dir_ / page).string()) +
                                           (shot.empty() ? "" : " " + Quote(shot)));
    EXPECT_EQ(run.status, 0) << run.err;
    return Json::parse(run.out.empty() ? "{}" : run.out);
  }
};

// gcc's real log, walked where it was made so that the sources are read.
TEST_F(CliHtmlTest, RealGccLogEveryMessageAndTheFilter) {
  const std::string real = DOVIRIVA_SOURCE_DIR "/tests/data/real/gcc";
  for (const char* format : {"html", "json"}) {
    Outcome run = cli_run::Shell(dir_, "cd " + Quote(real) + " && " + Quote(cli_run::kProgram) +
                                           " parse --tool Gcc --format " + format +
                                           " gcc-c.log gcc-include-chain.log > " +
                                           Quote((dir_ / (std::string("gcc.") + format)).string()));
    ASSERT_EQ(run.status, 0) << run.err;
  }
  const char* shot = std::getenv("DOVIRIVA_HTML_SCREENSHOT");  // a picture of the page, for a person
  const Json got = Probe("gcc.html", "", shot ? shot : "");
  EXPECT_EQ(got["requests"], Json::array());
  EXPECT_EQ(got["errors"], Json::array());

  std::vector<Json> want;
  std::map<std::string, std::vector<Json>> by_file;  // in the order the files come
  std::vector<std::string> order;
  int levels[3] = {0, 0, 0};
  for (const std::string& line : Lines(cli_run::ReadAll(dir_ / "gcc.json"))) {
    const Json m = Json::parse(line);
    const std::string file = m["file"];
    const std::string level = m["level"];
    ++levels[level == "error" ? 0 : level == "warning" ? 1 : 2];
    std::string where = m["line"].get<int>() > 0 ? std::to_string(m["line"].get<int>()) : "";
    if (m["column"].get<int>() > 0) where += ":" + std::to_string(m["column"].get<int>());
    // The line the message stands on, from the source file as it is.
    std::ifstream source(real + "/" + file);
    std::string text;
    for (int n = 0; n < m["line"].get<int>() && std::getline(source, text);) ++n;
    if (!by_file.count(file)) order.push_back(file);
    by_file[file].push_back({{"file", file},
                             {"level", level},
                             {"tool", "Gcc"},
                             {"where", where},
                             {"text", m["text"]},
                             {"code", m["code"].is_null() ? Json() : Json("[" + m["code"].get<std::string>() + "]")},
                             {"hit", source ? Json(std::to_string(m["line"].get<int>()) + " | " + text) : Json()}});
  }
  for (const std::string& f : order) want.insert(want.end(), by_file[f].begin(), by_file[f].end());
  ASSERT_GT(want.size(), 5u);
  EXPECT_EQ(got["messages"], Json(want));
  EXPECT_EQ(got["counts"], Json::array({Json::array({"Gcc", std::to_string(levels[0]), std::to_string(levels[1]),
                                                     std::to_string(levels[2])})}));
  EXPECT_EQ(got["bars"], (levels[0] > 0) + (levels[1] > 0) + (levels[2] > 0));

  auto texts = [&](auto keep) {
    Json out = Json::array();
    for (const Json& m : want)
      if (keep(m)) out.push_back(m["text"]);
    return out;
  };
  EXPECT_EQ(got["all"], texts([](const Json&) { return true; }));
  EXPECT_EQ(got["no_warnings"], texts([](const Json& m) { return m["level"] != "warning"; }));
  EXPECT_EQ(got["shown"], std::to_string(got["no_warnings"].size()));
  EXPECT_EQ(got["text"], texts([](const Json& m) {
              std::string t = m["text"];
              return t.find("undeclared") != std::string::npos;
            }));
  EXPECT_FALSE(got["text"].empty());
  EXPECT_EQ(got["tool"], got["all"]);
}

// Texts, a file name, a code and a tool from a log that would be markup,
// script or a request anywhere else show as the characters they are.
TEST_F(CliHtmlTest, HostileTextsShowAsPrinted) {
  const std::string script = "<script>window.ran='text'</script><img src=http://example.invalid/x onerror=\"window.ran='img'\">";
  File("hostile.log", "<b onmouseover=x>.c|1|0|2|" + script +
                          "\nq\".c|2|0|1|' onfocus='window.ran=1' x='&amp; &lt;\n~|0|0|2|</section></main><script>window.ran='end'</script>\n");
  Outcome run = Echo("--format html hostile.log > hostile.html");
  ASSERT_EQ(run.status, 0) << run.err;
  const Json got = Probe("hostile.html", "FILTER_TEXT='<script>' FILTER_TOOL=Echo");
  EXPECT_EQ(got["requests"], Json::array());
  EXPECT_EQ(got["errors"], Json::array());
  EXPECT_TRUE(got["ran"].is_null()) << got["ran"];
  ASSERT_EQ(got["messages"].size(), 3u) << got.dump(1);
  EXPECT_EQ(got["messages"][0]["file"], "<b onmouseover=x>.c");
  EXPECT_EQ(got["messages"][0]["text"], script);
  EXPECT_EQ(got["messages"][1]["file"], "q\".c");
  EXPECT_EQ(got["messages"][1]["text"], "' onfocus='window.ran=1' x='&amp; &lt;");
  EXPECT_EQ(got["messages"][2]["file"], "");
  EXPECT_EQ(got["messages"][2]["text"], "</section></main><script>window.ran='end'</script>");
  EXPECT_EQ(got["text"], Json::array({script, "</section></main><script>window.ran='end'</script>"}));
  EXPECT_EQ(got["tool"].size(), 3u);
  EXPECT_TRUE(got["files_hidden"]);
}

}  // namespace

#endif  // DOVIRIVA_CLI
