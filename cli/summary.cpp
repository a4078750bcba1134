// The Markdown job summary (GITHUB_STEP_SUMMARY, --summary FILE): a heading
// with the counts, a table of counts per tool and level, and a table of the
// messages, errors first, then warnings, then notes (log order within each),
// each linked to its file and line at the commit when the repository is
// known. The messages listed stop at --summary-limit or when the summary
// would pass GitHub's 1 MiB a step; the rest are counted. Every text from
// a log is escaped: its Markdown and HTML characters show as themselves.
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

#include "cli/errors.h"
#include "cli/output.h"

namespace cli::outputs {

namespace {

// GitHub refuses a step summary over 1 MiB; the rows stop well before it.
constexpr size_t kRowBudget = 900 * 1024;

// Text for a table cell: well-formed UTF-8 without control bytes, on one
// line, every character that could make markup, a link, an image, HTML, an
// entity, a mention, an issue reference, an emoji or math backslash-escaped
// (CommonMark lets any ASCII punctuation be).
std::string MarkdownText(const std::string& text) {
  std::string out;
  for (char c : ShownOnTerminal(text)) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '\n' || c == '\r' || c == '\t')
      out += ' ';
    else if (u < 0x80 && std::strchr("\\`*_[]<>&|~#@!:$(){}", c)) {
      out += '\\';
      out += c;
    } else
      out += c;
  }
  return out;
}

// A path for a URL: every byte but the unreserved ones and '/' as %XX.
std::string UrlPath(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : path) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/')
      out += c;
    else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

// The start of a link to a file at the commit, "https://github.com/o/r/blob/SHA/",
// or "" when the repository is not known or its parts look like no URL.
std::string BlobBase(const SummaryChoice& s) {
  if (s.server.empty() || s.repository.empty() || s.sha.empty()) return "";
  std::string server = s.server;
  while (!server.empty() && server.back() == '/') server.pop_back();
  if (server.rfind("https://", 0) != 0 && server.rfind("http://", 0) != 0) return "";
  for (char c : server)
    if (static_cast<unsigned char>(c) <= ' ' || std::strchr("()<>\"'`\\", c)) return "";
  return server + "/" + UrlPath(s.repository) + "/blob/" + UrlPath(s.sha) + "/";
}

std::string Count(int n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); }

struct ToolCounts {
  std::string tool;
  std::array<int, 3> by_level{0, 0, 0};
};

class SummaryOutput : public Output {
 public:
  SummaryOutput(std::unique_ptr<Output> inner, const OutputOptions& options)
      : inner_(std::move(inner)), options_(options), blob_(BlobBase(options.summary)) {}

  void BeginLog(const std::string& log, const std::string& tool) override {
    logs_.push_back(log);
    inner_->BeginLog(log, tool);
  }
  void Message(const Report& report) override {
    const size_t rank = static_cast<size_t>(LevelRank(LevelOf(report)));
    ++levels_[rank];
    CountTool(report.tool, rank);
    Keep(rank, Row(report));
    inner_->Message(report);
  }
  void EndLog() override { inner_->EndLog(); }
  void Problem(const std::string& log, const std::string& tool, const std::string& problem) override {
    inner_->Problem(log, tool, problem);
  }
  void Finish() override {
    inner_->Finish();
    Write();
  }
  void Flush() override { inner_->Flush(); }
  std::optional<Compared> compared() const override { return inner_->compared(); }
  Tally tally() const override { return inner_->tally(); }
  int write_error() const override { return inner_->write_error(); }
  bool side_failed() const override { return failed_ || inner_->side_failed(); }

 private:
  void CountTool(const std::string& tool, size_t rank) {
    for (ToolCounts& t : tools_)
      if (t.tool == tool) {
        ++t.by_level[rank];
        return;
      }
    tools_.push_back({tool, {0, 0, 0}});
    ++tools_.back().by_level[rank];
  }

  // The row of a message: level, place (a link where there is one), code, text.
  std::string Row(const Report& report) const {
    std::string place;
    const std::string shown = DisplayPath(report, options_.paths, options_.start_dir, &options_.path_map);
    if (report.file && !shown.empty()) {
      place = shown;
      if (report.line > 0) {
        place += ":" + std::to_string(report.line);
        if (report.column > 0) place += ":" + std::to_string(report.column);
      }
      place = MarkdownText(place);
      const std::string link = Link(report);
      if (!link.empty()) place = "[" + place + "](" + link + ")";
    } else if (report.line > 0) {
      place = "line " + std::to_string(report.line);
    }
    const std::string code = report.code ? MarkdownText(*report.code) : "";
    std::string text = report.text;
    if (options_.name_tools) text = report.tool + ": " + text;
    return "| " + LevelOf(report) + " | " + place + " | " + code + " | " + MarkdownText(text) + " |\n";
  }

  // The file at the commit, at its line; "" for a file outside the checkout.
  std::string Link(const Report& report) const {
    if (blob_.empty()) return "";
    const std::string absolute = DisplayPath(report, PathStyle::kAbsolute, options_.start_dir, &options_.path_map);
    const std::string root = options_.summary.workspace.empty() ? options_.start_dir : options_.summary.workspace;
    const std::string in_repo = RelativeTo(root, absolute);
    if (in_repo.empty() || in_repo == "." || in_repo[0] == '/' || in_repo.rfind("../", 0) == 0 ||
        in_repo.find(':') != std::string::npos)
      return "";
    std::string link = blob_ + UrlPath(in_repo);
    if (report.line > 0) link += "#L" + std::to_string(report.line);
    return link;
  }

  // A row joins its level's list while the limit and the budget allow, a
  // row of a lower level making room for it.
  void Keep(size_t rank, std::string row) {
    const int limit = options_.summary.limit;
    auto full = [&] { return (limit >= 0 && kept_count_ >= static_cast<size_t>(limit)) || bytes_ + row.size() > kRowBudget; };
    while (full()) {
      size_t lowest = 3;
      for (size_t r = 2; r > rank; --r)
        if (!rows_[r].empty()) {
          lowest = r;
          break;
        }
      if (lowest == 3) {
        ++left_[rank];
        return;
      }
      bytes_ -= rows_[lowest].back().size();
      rows_[lowest].pop_back();
      --kept_count_;
      ++left_[lowest];
    }
    bytes_ += row.size();
    ++kept_count_;
    rows_[rank].push_back(std::move(row));
  }

  std::string Markdown() const {
    std::string where;
    if (logs_.size() == 1)
      where = logs_[0] == "-" ? "standard input" : logs_[0];
    else
      where = Count(static_cast<int>(logs_.size()), "log");
    std::string md = "### doviriva: " + Count(levels_[0], "error") + ", " + Count(levels_[1], "warning") + ", " +
                     Count(levels_[2], "note") + " in " + MarkdownText(where) + "\n\n";
    if (tools_.empty()) return md + "No messages.\n\n";
    md += "| tool | errors | warnings | notes |\n| --- | ---: | ---: | ---: |\n";
    for (const ToolCounts& t : tools_)
      md += "| " + MarkdownText(t.tool) + " | " + std::to_string(t.by_level[0]) + " | " +
            std::to_string(t.by_level[1]) + " | " + std::to_string(t.by_level[2]) + " |\n";
    md += "\n";
    if (kept_count_ > 0) {
      md += "| level | place | code | message |\n| --- | --- | --- | --- |\n";
      for (const std::deque<std::string>& level : rows_)
        for (const std::string& row : level) md += row;
      md += "\n";
    }
    const int left = left_[0] + left_[1] + left_[2];
    if (left > 0) {
      static const char* const kNames[] = {"error", "warning", "note"};
      std::string parts;
      for (size_t i = 0; i < 3; ++i)
        if (left_[i] > 0) parts += (parts.empty() ? "" : ", ") + Count(left_[i], kNames[i]);
      md += "And " + Count(left, "more message") + " not listed (" + parts + ").\n\n";
    }
    return md;
  }

  void Write() {
    const std::string& path = options_.summary.path;
    std::FILE* f = std::fopen(path.c_str(), options_.summary.append ? "ab" : "wb");
    if (!f) {
      failed_ = true;
      Complain("cannot write the summary " + path + ": " + std::strerror(errno), kExitUsage);
      return;
    }
    const std::string md = Markdown();
    errno = 0;
    const bool wrote = std::fwrite(md.data(), 1, md.size(), f) == md.size();
    const int error = errno;
    if (std::fclose(f) != 0 || !wrote) {
      failed_ = true;
      Complain("cannot write the summary " + path + ": " + std::strerror(error ? error : errno ? errno : EIO),
               kExitUsage);
    }
  }

  std::unique_ptr<Output> inner_;
  OutputOptions options_;
  std::string blob_;  // the start of a link to a file at the commit; "" = no links
  std::vector<std::string> logs_;
  std::array<int, 3> levels_{0, 0, 0};
  std::vector<ToolCounts> tools_;  // in the order they first reported
  std::array<std::deque<std::string>, 3> rows_;  // the rows listed, by level
  std::array<int, 3> left_{0, 0, 0};             // the messages not listed, by level
  size_t kept_count_ = 0, bytes_ = 0;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<Output> WithSummary(std::unique_ptr<Output> inner, const OutputOptions& options) {
  return std::make_unique<SummaryOutput>(std::move(inner), options);
}

}  // namespace cli::outputs
