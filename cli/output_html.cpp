// One self-contained HTML page for a person to look at: the counts per tool
// and level with a bar chart, then the messages grouped by file, each with
// its level, place, code and text and, where the source file can be read,
// the lines around it; a filter (level, tool, text) that runs in the page.
// Nothing is fetched when it is viewed: the style, the script and the chart
// are in the page, and its content security policy allows nothing else.
// Every text from a log or a source file is escaped; the script reads the
// page's text and never writes markup.
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "cli/output.h"

namespace cli::outputs {

namespace {

// Text for HTML content and quoted attribute values: well-formed UTF-8, the
// controls shown as ShownOnTerminal shows them, the markup characters as
// references.
std::string Html(const std::string& text) {
  std::string out;
  for (char c : ShownOnTerminal(text)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

constexpr std::array<const char*, 3> kLevels = {"error", "warning", "note"};

// Lines shown above and below a message's line.
constexpr int kAround = 2;
// A source file larger than this is not read for its lines.
constexpr std::uintmax_t kLargestSource = 8u << 20;

const char kStyle[] = R"css(
body{font:14px/1.4 system-ui,sans-serif;margin:1.5em;color:#1b1f23;background:#fff}
h1{font-size:1.4em;margin:0 0 .6em}h2{font-size:1.05em;margin:1.2em 0 .3em;font-family:monospace}
table.counts{border-collapse:collapse;margin-bottom:.8em}table.counts td,table.counts th{border:1px solid #d0d7de;padding:.2em .6em;text-align:right}
table.counts td:first-child,table.counts th:first-child{text-align:left}
.bar{display:flex;height:.9em;width:16em;background:#f0f0f0}.bar span{display:block;height:100%}
.error{color:#b31d28}.warning{color:#8a5a00}.note{color:#0550ae}
.bar .error{background:#d73a49}.bar .warning{background:#e3a008}.bar .note{background:#2f81f7}
#filters{position:sticky;top:0;background:#fff;padding:.5em 0;border-bottom:1px solid #d0d7de}
#filters input[type=search]{width:22em}
.msg{border-left:3px solid #d0d7de;margin:.4em 0;padding:.2em .6em}
.msg.error{border-color:#d73a49}.msg.warning{border-color:#e3a008}.msg.note{border-color:#2f81f7}
.lvl{font-weight:600;text-transform:uppercase;font-size:.8em}.where,.code{font-family:monospace;color:#57606a}
.text{color:#1b1f23;white-space:pre-wrap}
pre.src{color:#1b1f23;background:#f6f8fa;margin:.3em 0;padding:.3em .5em;overflow:auto;font-size:.9em}
pre.src .hit{background:#fff5b1;display:block}
[hidden]{display:none!important}
)css";

// The filter: the level boxes, the tool list and the text box hide the
// messages that do not match, and the files left without any.
const char kScript[] = R"js(
(function () {
  var q = document.getElementById('q'), tool = document.getElementById('tool');
  var boxes = document.querySelectorAll('#filters input[type=checkbox]');
  var shown = document.getElementById('shown');
  function apply() {
    var levels = {}, text = q.value.toLowerCase(), n = 0;
    boxes.forEach(function (b) { levels[b.value] = b.checked; });
    document.querySelectorAll('section.file').forEach(function (file) {
      var any = false;
      file.querySelectorAll('.msg').forEach(function (m) {
        var ok = levels[m.dataset.level] && (tool.value === '' || tool.value === m.dataset.tool) &&
                 (text === '' || m.querySelector('.line').textContent.toLowerCase().indexOf(text) >= 0);
        m.hidden = !ok;
        if (ok) { any = true; n++; }
      });
      file.hidden = !any;
    });
    shown.textContent = String(n);
  }
  q.addEventListener('input', apply);
  tool.addEventListener('change', apply);
  boxes.forEach(function (b) { b.addEventListener('change', apply); });
  apply();
})();
)js";

struct Kept {
  Report report;
  std::string file;  // as shown; "" for none
  std::string path;  // where its source is read from
};

class HtmlOutput : public Output {
 public:
  HtmlOutput(const OutputOptions& options, std::FILE* out) : options_(options), writer_(out) {}
  void BeginLog(const std::string& log, const std::string& tool) override {
    (void)tool;
    logs_.push_back(log);
  }
  void Message(const Report& report) override {
    Kept kept{report, DisplayPath(report, options_.paths, options_.start_dir, &options_.path_map), ""};
    if (report.file && !kept.file.empty())
      kept.path = DisplayPath(report, PathStyle::kAbsolute, options_.start_dir, &options_.path_map);
    messages_.push_back(std::move(kept));
  }
  void Finish() override {
    writer_.Write(Page());
    writer_.Flush();
  }
  int write_error() const override { return writer_.error(); }

 private:
  // The lines of a source file, read once; none when it cannot be read.
  const std::vector<std::string>& Source(const std::string& path) {
    auto [it, fresh] = sources_.try_emplace(path);
    if (!fresh) return it->second;
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec) ||
        std::filesystem::file_size(path, ec) > kLargestSource || ec)
      return it->second;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      it->second.push_back(std::move(line));
    }
    return it->second;
  }

  std::string Counts() const {
    std::vector<std::pair<std::string, std::array<int, 3>>> tools;
    std::array<int, 3> total{0, 0, 0};
    for (const Kept& k : messages_) {
      const size_t rank = static_cast<size_t>(LevelRank(LevelOf(k.report)));
      auto it = std::find_if(tools.begin(), tools.end(), [&](const auto& t) { return t.first == k.report.tool; });
      if (it == tools.end()) it = tools.insert(tools.end(), {k.report.tool, {0, 0, 0}});
      ++it->second[rank];
      ++total[rank];
    }
    int most = 1;
    for (const auto& t : tools) most = std::max(most, t.second[0] + t.second[1] + t.second[2]);
    std::string out =
        "<table class=\"counts\" id=\"counts\"><thead><tr><th>tool</th><th>errors</th><th>warnings</th><th>notes</th>"
        "<th>chart</th></tr></thead><tbody>\n";
    for (const auto& [tool, n] : tools) {
      out += "<tr data-tool=\"" + Html(tool) + "\"><td>" + Html(tool) + "</td>";
      for (int count : n) out += "<td>" + std::to_string(count) + "</td>";
      out += "<td><div class=\"bar\" role=\"img\" aria-label=\"" + std::to_string(n[0]) + " errors, " +
             std::to_string(n[1]) + " warnings, " + std::to_string(n[2]) + " notes\">";
      for (size_t i = 0; i < 3; ++i)
        if (n[i] > 0)
          out += "<span class=\"" + std::string(kLevels[i]) + "\" style=\"width:" +
                 std::to_string(100.0 * n[i] / most) + "%\"></span>";
      out += "</div></td></tr>\n";
    }
    out += "</tbody><tfoot><tr><th>all</th>";
    for (int count : total) out += "<th>" + std::to_string(count) + "</th>";
    out += "<th></th></tr></tfoot></table>\n";
    return out;
  }

  std::string Filters() const {
    std::vector<std::string> tools;
    for (const Kept& k : messages_)
      if (std::find(tools.begin(), tools.end(), k.report.tool) == tools.end()) tools.push_back(k.report.tool);
    std::string out = "<div id=\"filters\">";
    for (const char* level : kLevels)
      out += "<label><input type=\"checkbox\" value=\"" + std::string(level) + "\" checked> " + level + "s</label> ";
    out += "<select id=\"tool\" aria-label=\"tool\"><option value=\"\">every tool</option>";
    for (const std::string& tool : tools) out += "<option value=\"" + Html(tool) + "\">" + Html(tool) + "</option>";
    out += "</select> <input type=\"search\" id=\"q\" placeholder=\"text\" aria-label=\"text\"> <span id=\"shown\">" +
           std::to_string(messages_.size()) + "</span> of " + std::to_string(messages_.size()) + " shown</div>\n";
    return out;
  }

  std::string MessageHtml(const Kept& k) {
    const Report& r = k.report;
    const std::string level = LevelOf(r);
    std::string where;
    if (r.line > 0) where = std::to_string(r.line) + (r.column > 0 ? ":" + std::to_string(r.column) : "");
    std::string out = "<div class=\"msg " + level + "\" data-level=\"" + level + "\" data-tool=\"" + Html(r.tool) +
                      "\"><div class=\"line\"><span class=\"lvl " + level + "\">" + level +
                      "</span> <span class=\"where\">" + Html(where) + "</span> <span class=\"text\">" +
                      Html(options_.name_tools ? r.tool + ": " + r.text : r.text) + "</span>";
    if (r.code && !r.code->empty()) out += " <span class=\"code\">[" + Html(*r.code) + "]</span>";
    out += "</div>";
    if (!k.path.empty() && r.line > 0) {
      const std::vector<std::string>& lines = Source(k.path);
      if (static_cast<size_t>(r.line) <= lines.size()) {
        out += "<pre class=\"src\">";
        const int first = std::max(1, r.line - kAround);
        const int last = std::min(static_cast<int>(lines.size()), r.line + kAround);
        for (int n = first; n <= last; ++n) {
          const std::string text = std::to_string(n) + " | " + lines[static_cast<size_t>(n - 1)];
          out += n == r.line ? "<span class=\"hit\">" + Html(text) + "</span>" : Html(text) + "\n";
        }
        out += "</pre>";
      }
    }
    return out + "</div>\n";
  }

  std::string Page() {
    std::string where;
    if (logs_.size() == 1)
      where = logs_[0] == "-" ? "standard input" : logs_[0];
    else
      where = std::to_string(logs_.size()) + " logs";
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
        "script-src 'unsafe-inline'\">\n<meta name=\"viewport\" content=\"width=device-width\">\n<title>doviriva: " +
        Html(where) + "</title>\n<style>" + kStyle + "</style></head><body>\n<h1>doviriva: " + Html(where) + "</h1>\n";
    page += Counts() + Filters();
    // Files in the order they first appear, their messages in log order;
    // the messages without a file last.
    std::vector<std::string> files;
    std::map<std::string, std::vector<size_t>> by_file;
    for (size_t i = 0; i < messages_.size(); ++i) {
      const std::string& f = messages_[i].file;
      auto [it, fresh] = by_file.try_emplace(f);
      if (fresh && !f.empty()) files.push_back(f);
      it->second.push_back(i);
    }
    if (by_file.count("")) files.push_back("");
    page += "<main id=\"messages\">\n";
    for (const std::string& f : files) {
      page += "<section class=\"file\" data-file=\"" + Html(f) + "\"><h2>" + (f.empty() ? "(no file)" : Html(f)) +
              "</h2>\n";
      for (size_t i : by_file[f]) page += MessageHtml(messages_[i]);
      page += "</section>\n";
    }
    page += "</main>\n<script>" + std::string(kScript) + "</script>\n</body></html>\n";
    return page;
  }

  OutputOptions options_;
  Writer writer_;
  std::vector<std::string> logs_;
  std::vector<Kept> messages_;
  std::map<std::string, std::vector<std::string>> sources_;  // lines by path
};

}  // namespace

std::unique_ptr<Output> MakeHtml(const OutputOptions& options, std::FILE* out) {
  return std::make_unique<HtmlOutput>(options, out);
}

}  // namespace cli::outputs
