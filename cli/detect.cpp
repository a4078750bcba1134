#include "cli/detect.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <tuple>

#include "cli/errors.h"
#include "cli/evidence.h"
#include "cli/jobs.h"
#include "cli/text.h"
#include "host/doviriva.h"

namespace cli {

namespace {

bool Utf16Mark(const std::string& text) {
  return text.size() >= 2 && ((text[0] == '\xff' && text[1] == '\xfe') || (text[0] == '\xfe' && text[1] == '\xff'));
}

// Where the head of the sample ends: after its kHeadLines-th line feed, or
// after the last line feed of `head` (the first bytes of a log of `total`
// bytes) when the log goes on beyond it.
size_t HeadEnd(const std::string& head, size_t total) {
  size_t at = 0;
  for (int n = 0; n < kHeadLines; ++n) {
    size_t lf = head.find('\n', at);
    if (lf == std::string::npos) return head.size() == total || at == 0 ? head.size() : at;
    at = lf + 1;
  }
  return at;
}

// Where the last `lines` lines of t[start..] begin.
size_t LastLines(const std::string& t, size_t start, int lines) {
  size_t end = t.size();
  if (end > start && t[end - 1] == '\n') --end;  // the final line feed ends the last line
  size_t at = end;
  for (int n = 0; n < lines; ++n) {
    if (at <= start) return start;
    size_t lf = t.rfind('\n', at - 1);
    if (lf == std::string::npos || lf < start) return start;
    at = lf;
  }
  return at + 1;
}

// The sample of a log of `size` bytes, read through read(offset, count).
template <typename Read>
LogSample Sample(size_t size, Read read) {
  std::string head = read(0, std::min(size, kHeadBytes));
  if (Utf16Mark(head)) return {head.substr(0, head.size() & ~static_cast<size_t>(1)), head.size() == size, true};
  size_t head_end = HeadEnd(head, size);
  head.resize(head_end);
  if (head_end >= size) return {head, true};
  size_t from = std::max(head_end, size > kTailBytes ? size - kTailBytes : 0);
  std::string tail = read(from, size - from);
  size_t start = 0;
  if (from != head_end) {  // the window begins inside a line: from the next one
    size_t lf = tail.find('\n');
    start = lf == std::string::npos ? tail.size() : lf + 1;
  }
  tail.erase(0, LastLines(tail, start, kTailLines));
  if (!tail.empty() && !head.empty() && head.back() != '\n') head += '\n';
  return {head + tail, false};
}

bool ReadAt(int fd, off_t offset, size_t size, std::string* out) {
  out->resize(size);
  size_t got = 0;
  while (got < size) {
    ssize_t n = ::pread(fd, out->data() + got, size - got, offset + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  out->resize(got);
  return true;
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

bool AlphaNumeric(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

int NonEmptyLines(const std::string& text) {
  int n = 0;
  bool content = false;
  for (char c : text) {
    if (c == '\n') {
      n += content;
      content = false;
    } else if (!Blank(c)) {
      content = true;
    }
  }
  return n + content;
}

}  // namespace

LogSample SampleOfText(const std::string& text) {
  return Sample(text.size(), [&text](size_t offset, size_t count) { return text.substr(offset, count); });
}

bool SampleOfFile(const std::string& path, LogSample* sample, std::string* error) {
  // Without waiting: a FIFO with no writer would block the open for ever,
  // and is refused below all the same.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    *error = path + ": " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    *error = path + ": is a directory";
    ::close(fd);
    return false;
  }
  bool ok = true;
  int read_errno = 0;
  auto read = [&](size_t offset, size_t count) {
    std::string out;
    if (!ReadAt(fd, static_cast<off_t>(offset), count, &out) && ok) {
      ok = false;
      read_errno = errno;
    }
    return out;
  };
  if (!S_ISREG(st.st_mode)) {
    // A pipe could not be read again for the walk.
    *error = path + ": not a regular file (give it on standard input as -)";
    ::close(fd);
    return false;
  }
  *sample = Sample(static_cast<size_t>(st.st_size), read);
  ::close(fd);
  if (!ok) *error = path + ": " + std::strerror(read_errno);
  return ok;
}

namespace {

// A file name but for its blanks, as in «"b c.c"».
bool NameWithBlanks(const std::string& name) {
  std::string joined;
  for (char c : name)
    if (c != ' ') joined += c;
  return joined.size() != name.size() && PlausibleFileName(joined);
}

// A name with blanks in a directory («My Project/a.c»), spelled out as it
// is on the message's lines: a real path, not words taken for one.
bool PathWithBlanks(const std::string& name, const std::string& span) {
  const size_t blank = name.rfind(' ');
  return blank != std::string::npos && name.find_first_of("/\\", blank) != std::string::npos &&
         NameWithBlanks(name) && span.find(name) != std::string::npos;
}

}  // namespace

bool PlausibleFileName(const std::string& given) {
  // What compilers and assemblers call standard input.
  if (given == "{standard input}" || given == "<stdin>") return true;
  // A parser that cuts a character too early or too late leaves a quote,
  // a ')' or a ',' at an end: the name is still there.
  auto stray = [](const char* set, char c) { return c != 0 && std::strchr(set, c) != nullptr; };
  std::string name = given;
  while (!name.empty() && stray(")]>,;:.'\"", name.back())) name.pop_back();
  size_t first = 0;
  while (first < name.size() && stray("([<'\"", name[first])) ++first;
  name.erase(0, first);
  if (name.empty() || name.size() > 260) return false;
  // A doubled backslash inside a name is an escaped string, not a path.
  if (name.find("\\\\", 1) != std::string::npos) return false;
  for (char c : name)
    if (Blank(c) || c == '"' || c == '\'' || c == '<' || c == '>' || c == '|' || c == '*' || c == '?' || c == ',' ||
        c == ';' || c == '(' || c == ')' || static_cast<unsigned char>(c) < 0x20)
      return false;
  // A colon only after a drive letter.
  size_t colon = name.find(':');
  if (colon != std::string::npos && !(colon == 1 && name.find(':', 2) == std::string::npos)) return false;
  size_t base = name.find_last_of("/\\");
  std::string leaf = base == std::string::npos ? name : name.substr(base + 1);
  // Build files named without an extension.
  for (const char* known : {"Dockerfile", "Containerfile", "Makefile", "makefile", "GNUmakefile", "Jenkinsfile",
                            "Vagrantfile", "Gemfile", "Rakefile", "BUILD", "WORKSPACE"})
    if (leaf == known) return true;
  size_t dot = leaf.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == leaf.size() || leaf.size() - dot - 1 > 6) return false;
  for (size_t i = dot + 1; i < leaf.size(); ++i)
    if (!AlphaNumeric(leaf[i])) return false;
  return true;
}

namespace {

// A name without an extension ("apt-key", "python3.11-config"), plausible
// once it had one.
bool NameWithoutExtension(const std::string& name) { return PlausibleFileName(name + ".x"); }

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t lf = text.find('\n', at);
    if (lf == std::string::npos) lf = text.size();
    lines.push_back(text.substr(at, lf - at));
    at = lf + 1;
  }
  return lines;
}

// The severity a line's own words name: 1 for a warning, 2 for an error, 0
// when it names neither or both.
int NamedSeverity(const std::string& line) {
  std::string lower = Lower(line);
  bool warning = lower.find("warn") != std::string::npos;
  bool error = lower.find("error") != std::string::npos || lower.find("fatal") != std::string::npos;
  if (warning || error) return warning == error ? 0 : warning ? 1 : 2;
  // No word: a severity code, a letter W, E or F alone in brackets or
  // followed by digits («[W0002]», «(E)», «W201»).
  for (size_t at = 0; at < line.size(); ++at) {
    char c = line[at];
    if (c != 'W' && c != 'E' && c != 'F') continue;
    if (at > 0 && AlphaNumeric(line[at - 1])) continue;
    size_t end = at + 1;
    while (end < line.size() && end - at <= 5 && line[end] >= '0' && line[end] <= '9') ++end;
    bool digits = end > at + 1;
    bool bracketed = at > 0 && (line[at - 1] == '[' || line[at - 1] == '(') && end < line.size() &&
                     (line[end] == ']' || line[end] == ')');
    if ((digits || bracketed) && !(end < line.size() && AlphaNumeric(line[end]))) {
      warning = warning || c == 'W';
      error = error || c != 'W';
    }
  }
  return warning == error ? 0 : warning ? 1 : 2;
}

// Where `number` stands in `text` as a number of its own: 0 nowhere, 1
// somewhere, 2 where the text says it is a line: right behind the file name
// and a separator, or behind the word "line" (within a few characters).
int NumberEvidence(const std::string& lower_text, int32_t number, const std::string& lower_file) {
  const std::string digits = std::to_string(number);
  int found = 0;
  for (size_t at = lower_text.find(digits); at != std::string::npos; at = lower_text.find(digits, at + 1)) {
    bool before = at > 0 && lower_text[at - 1] >= '0' && lower_text[at - 1] <= '9';
    size_t end = at + digits.size();
    bool after = end < lower_text.size() && lower_text[end] >= '0' && lower_text[end] <= '9';
    if (before || after) continue;
    found = 1;
    const std::string lead = lower_text.substr(at > 8 ? at - 8 : 0, at > 8 ? 8 : at);
    if (lead.find("line") != std::string::npos) return 2;
    if (!lower_file.empty()) {
      size_t name = lower_text.rfind(lower_file, at);
      if (name != std::string::npos && name + lower_file.size() <= at && at - name - lower_file.size() <= 3) return 2;
    }
  }
  return found;
}

bool LevelWord(const std::string& word) {
  for (const char* level : {"", "error", "warning", "note", "info", "fatal", "remark", "hint"})
    if (EqualNoCase(word, level)) return true;
  return false;
}

std::string Leaf(const std::string& name) {
  size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string Trimmed(const std::string& text) {
  size_t from = 0, to = text.size();
  while (from < to && Blank(text[from])) ++from;
  while (to > from && Blank(text[to - 1])) --to;
  return text.substr(from, to - from);
}

// The tool names itself in the log: its base name, or the name without its
// trailing digits, or an alias, as a word of at least three letters ("armcc
// -c a.c", "cargo build").
bool NamedInLog(const std::string& tool, const std::vector<std::string>& aliases, const std::string& lower_sample) {
  std::vector<std::string> names{Lower(tool)};
  std::string stem = names[0];
  while (!stem.empty() && stem.back() >= '0' && stem.back() <= '9') stem.pop_back();
  if (stem != names[0]) names.push_back(stem);
  for (const std::string& alias : aliases) names.push_back(Lower(alias));
  for (const std::string& name : names) {
    if (name.size() < 3) continue;
    for (size_t at = lower_sample.find(name); at != std::string::npos; at = lower_sample.find(name, at + 1)) {
      bool before = at > 0 && AlphaNumeric(lower_sample[at - 1]);
      size_t end = at + name.size();
      bool after = end < lower_sample.size() && (lower_sample[end] >= 'a' && lower_sample[end] <= 'z');
      if (!before && !after) return true;
    }
  }
  return false;
}

}  // namespace

Evidence Weigh(const std::string& tool, const std::string& seen, const std::vector<Report>& reports,
               const LogOutcome& outcome, const std::vector<std::string>& aliases) {
  Evidence e;
  e.tool = tool;
  e.sample_lines = NonEmptyLines(seen);
  e.stalled = outcome.code != 0;
  const std::vector<std::string> lines = SplitLines(seen);
  // Per sample line the best report that stands on it: a report that repeats
  // a line adds nothing. Weights in hundredths, so that equal evidence gives
  // equal scores exactly.
  std::map<int, int> best;
  std::set<std::pair<int, std::string>> located_at;
  const Signature* signature = SignatureOf(tool);
  // The messages weighed so far: a closing summary that repeats one adds
  // nothing to the evidence.
  std::set<std::tuple<std::string, int32_t, int32_t, std::string>> weighed;
  int previous_line = 0;  // where the report before stood
  for (const Report& r : reports) {
    ++e.messages;
    const bool has_file = r.file && !r.file->empty();
    const bool located = has_file && r.line > 0;
    // The lines of the message: those after the report before, up to this
    // one's (five at most).
    std::string span;
    int named = 0;
    const int last = std::min(r.output_line, static_cast<int>(lines.size()));
    for (int line = std::max(previous_line + 1, last - 4); line <= last && line >= 1; ++line) {
      span += lines[line - 1] + "\n";
      int here = NamedSeverity(lines[line - 1]);
      if (here != 0) named = named == 0 || named == here ? here : -1;
    }
    previous_line = r.output_line;
    // A script is often named without an extension ("usr/bin/apt-key"):
    // such a name is plausible where the tool's own code stands in the
    // message's lines, which tells that the line was taken apart right.
    const bool own_code = signature && SpanHasCode(*signature, span);
    const bool plausible = has_file && (PlausibleFileName(*r.file) || PathWithBlanks(*r.file, span) ||
                                        (own_code && NameWithoutExtension(*r.file)));
    e.located += located;
    e.plausible += located && plausible;
    if (located && plausible) located_at.emplace(r.output_line, Leaf(*r.file) + ":" + std::to_string(r.line));
    const bool repeated =
        !weighed.emplace(r.file.value_or(""), r.line, r.column, r.message.value_or("")).second;
    // A file name that is none is worse than no file at all: the parser
    // took the line apart at the wrong places.
    int weight = has_file && !plausible ? (NameWithBlanks(*r.file) ? 0 : -30)
                 : located              ? 60
                 : has_file             ? 30
                 : r.line > 0           ? 20
                                        : 10;
    // A message read again adds nothing; a wrong reading counts each time.
    if (repeated && weight > 0) weight = 0;
    if (weight > 0) {
      const std::string lower_span = Lower(span);
      const std::string leaf = has_file ? Lower(Leaf(*r.file)) : "";
      // What the report says is there to read.
      if (has_file && lower_span.find(leaf) != std::string::npos) weight += 20;
      if (r.line > 0) weight += 10 * NumberEvidence(lower_span, r.line, leaf);
      const std::string message = Trimmed(r.message.value_or("")).substr(0, 24);
      if (!message.empty() && span.find(message) != std::string::npos) weight += 10;
      // The tool's code for the kind of message, as printed there: the
      // reading took a located line apart where the tool meant it to be. A
      // severity word read as a code says nothing.
      if (located && r.code && !LevelWord(*r.code) && lower_span.find(Lower(*r.code)) != std::string::npos)
        weight += 10;
      // A code of the tool's own shape in the message's lines: far more
      // telling than a generic file(line) match. Not in the words of the
      // message's text, where the tool's own reading left it: there a code
      // shape is prose ("Frame #1", "the C11 standard").
      std::string code_span = span;
      if (!r.code && !r.text.empty())
        if (size_t at = code_span.find(r.text); at != std::string::npos) code_span.erase(at, r.text.size());
      if (signature && SpanHasCode(*signature, code_span)) {
        weight += kCodePoints;
        e.own = true;
      }
      // A source file of the tool's language (".erl" for erlc): many tools
      // print file:line: text, few read that language.
      if (signature && has_file && NamesOwnFile(*signature, *r.file)) weight += kFilePoints;
      // A column of 1 is what many parsers give when they find none.
      if (r.column > 1) weight += 15;
      // The severity agrees with what the lines say; a disagreement weighs
      // less (some tools' warnings are errors to their parsers).
      if (named > 0) weight += named == (r.result == 1 ? 1 : 2) ? 25 : -10;
    }
    auto [it, fresh] = best.emplace(r.output_line, weight);
    if (!fresh) it->second = std::max(it->second, weight);
  }
  e.lines = static_cast<int>(best.size());
  for (const auto& [line, weight] : best) e.report_lines.push_back(line);
  e.located_lines.assign(located_at.begin(), located_at.end());
  int points = 0;
  for (const auto& [line, weight] : best) points += weight;
  const std::string lower_seen = Lower(seen);
  if (points > 0 && NamedInLog(tool, aliases, lower_seen)) points += 50;
  if (points > 0 && signature) {
    bool named = false;
    points += SamplePoints(*signature, seen, lower_seen, &named);
    e.own = e.own || named;
  }
  if (e.stalled) points /= 2;
  e.score = points / 100.0;
  return e;
}

namespace {

bool SameReports(const std::vector<Report>& a, const std::vector<Report>& b) {
  auto same = [](const Report& x, const Report& y) {
    return x.result == y.result && x.file == y.file && x.line == y.line && x.column == y.column &&
           x.message == y.message && x.output_line == y.output_line;
  };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same);
}

}  // namespace

std::vector<Evidence> Rank(const std::string& name, const std::string& sample, const std::string& seen,
                           const Tools& tools, int jobs, const LogWalker& walk) {
  std::vector<const Tool*> candidates;
  // Report kinds are told by their shape (RankSample), not by a walk.
  for (const Tool& t : tools)
    if (t.kind != ToolKind::kReport && dv_parser_available(t.base.c_str())) candidates.push_back(&t);

  std::vector<std::vector<Report>> reports(candidates.size());
  std::vector<LogOutcome> outcomes(candidates.size());
  std::vector<bool> ended(candidates.size(), false);
  PoolOptions options;
  options.jobs = jobs;
  options.timeout_ms = 20000;  // a candidate that takes this long on a bounded sample is not the one
  RunTasks(
      candidates.size(), options,
      [&](size_t i, FrameWriter& writer) {
        LogTask log;
        log.name = name;
        log.tool = candidates[i];
        log.text = &sample;
        SendWalk(log, walk, writer);
      },
      [&](size_t i, const Frame& frame) {
        Report report;
        LogOutcome outcome;
        switch (ReadWalkFrame(frame, &report, &outcome)) {
          case WalkFrame::kMessage: reports[i].push_back(std::move(report)); break;
          case WalkFrame::kOutcome: outcomes[i] = outcome; break;
          default: break;
        }
      },
      [&](size_t i, const TaskEnd& end) { ended[i] = end.completed; });

  std::vector<Evidence> evidence;
  std::vector<size_t> order;
  for (size_t i = 0; i < candidates.size(); ++i) {
    Evidence e = Weigh(candidates[i]->base, seen, reports[i], outcomes[i], candidates[i]->aliases);
    if (!ended[i]) {
      e.failed = true;
      e.score = 0;
    }
    evidence.push_back(std::move(e));
    order.push_back(i);
  }
  // Among equal scores a driver's format that hands its compilers' lines to
  // Gcc (it reads Gcc's and its own) comes first where the sample holds its
  // name or its words, then Gcc, the format most logs today are in; the
  // others keep table order.
  auto tie_rank = [&](size_t i) {
    const std::vector<std::string>& d = candidates[i]->delegates;
    if (evidence[i].own && std::find(d.begin(), d.end(), "Gcc") != d.end()) return 0;
    return evidence[i].tool == "Gcc" ? 1 : 2;
  };
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (evidence[a].score != evidence[b].score) return evidence[a].score > evidence[b].score;
    return tie_rank(a) < tie_rank(b);
  });
  std::vector<Evidence> ranking;
  for (size_t i : order) {
    Evidence e = evidence[i];
    e.same_as_best = !ranking.empty() && e.score > 0 && SameReports(reports[i], reports[order[0]]);
    ranking.push_back(std::move(e));
  }
  return ranking;
}

Verdict Judge(const std::vector<Evidence>& ranking) {
  Verdict v;
  if (!Recognised(ranking)) return v;
  const Evidence& best = ranking[0];
  for (size_t i = 1; i < ranking.size(); ++i) {
    const Evidence& e = ranking[i];
    if (e.score <= 0) break;
    // The same messages tell nothing apart unless the best has its own code or name.
    if ((e.same_as_best && !best.own) || e.score >= 0.9 * best.score) v.apart.push_back(e.tool);
  }
  const double second = ranking.size() > 1 ? ranking[1].score : 0;
  v.level = !v.apart.empty()                          ? Verdict::kUnsure
            : best.own && second < 0.75 * best.score ? Verdict::kCertain
                                                      : Verdict::kLikely;
  if (!v.apart.empty()) {
    std::vector<std::string> tools{best.tool};
    tools.insert(tools.end(), v.apart.begin(), v.apart.end());
    for (const std::string& tool : tools) {
      const Signature* s = SignatureOf(tool);
      std::string line = s ? TellingLine(*s) : "";
      if (!line.empty()) v.telling.push_back(tool + ": " + line);
    }
  }
  return v;
}

const char* VerdictName(Verdict::Level level) {
  return level == Verdict::kCertain ? "certain" : level == Verdict::kLikely ? "likely" : "unsure";
}

bool Recognised(const std::vector<Evidence>& ranking) { return !ranking.empty() && ranking[0].score > 0; }

bool SampleOf(const LogTask& log, LogSample* sample, std::string* problem) {
  if (log.text) {
    *sample = SampleOfText(*log.text);
    return true;
  }
  std::string error;
  if (log.path.empty() ? SampleOfFile(log.name, sample, &error) : SampleOfFile(log.path, sample, &error)) return true;
  // The reason, with the log's own name in front.
  if (!log.path.empty() && error.compare(0, log.path.size(), log.path) == 0) error.replace(0, log.path.size(), log.name);
  *problem = "cannot read the log " + error;
  return false;
}

std::vector<Evidence> RankSample(const std::string& name, const std::string& sample, const Tools& tools, int jobs,
                                 const LogWalker& walk, bool cut_ci_prefix, LinePrefixes* cut) {
  size_t length = 0;
  const char* decoded = dv_decode(sample.data(), sample.size(), &length);
  std::string seen(decoded, length);
  // A structured report (SARIF, Checkstyle, an analyzer's JSON) is told by
  // its shape alone: its kind ranks first, and alone.
  int marks = 0;
  if (const char* kind = dv_report_kind(seen.data(), seen.size(), &marks); kind && FindTool(tools, kind)) {
    Evidence e;
    e.tool = kind;
    e.own = true;
    e.score = 100.0 * marks;
    e.sample_lines = NonEmptyLines(seen);
    if (cut) *cut = LinePrefixes();
    return {e};
  }
  LinePrefixes prefixes;
  if (cut_ci_prefix) prefixes = ScanPrefixes(seen);
  if (cut) *cut = prefixes;
  if (!CutCiPrefix(prefixes)) return Rank(name, sample, seen, tools, jobs, walk);
  // The candidates' walks, forked from here, cut it too; no --strip-prefix
  // was given, so none is in force afterwards.
  dv_set_strip_prefix(prefixes.ci_pattern.c_str());
  decoded = dv_decode(sample.data(), sample.size(), &length);
  seen.assign(decoded, length);
  std::vector<Evidence> ranking = Rank(name, sample, seen, tools, jobs, walk);
  dv_set_strip_prefix("");
  return ranking;
}

}  // namespace cli
