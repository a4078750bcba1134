// Which tool wrote a log: the sample detection weighs, the evidence of each
// candidate's reports on it, the ranking, the verdict and the smallest set of
// tools that explains the log (host/detect.h).
#include "host/detect.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <unordered_set>

namespace host::detect {

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool EqualNoCase(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

bool Digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace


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

// The words tools print before a location, and the levels: a "name"
// holding one as a word of its own is the line's prose taken for a file
// («In file included from a.cpp», «error in x.c»).
bool ProseWord(std::string word) {
  while (!word.empty() && (word.back() == ':' || word.back() == ',')) word.pop_back();
  word = Lower(word);
  for (const char* prose : {"in", "from", "at", "see", "included", "required", "by", "of", "near", "line", "file",
                            "on", "error", "warning", "note", "fatal", "info", "remark", "hint"})
    if (word == prose) return true;
  return false;
}

// A name with blanks («keyboard handler.c», «My Project/a.c»), spelled out
// as it is on the message's lines: a real name, not words taken for one.
// Words, then a path from its root, are the line's prose before the name
// («In file included from /src/a.h»), not part of it.
bool PathWithBlanks(const std::string& name, const std::string& span) {
  const size_t blank = name.rfind(' ');
  if (blank == std::string::npos) return false;
  const std::string after = name.substr(blank + 1);
  const bool rooted = !after.empty() && (after[0] == '/' || after[0] == '\\' || after[0] == '~' ||
                                         (after.size() > 2 && after[1] == ':' && (after[2] == '\\' || after[2] == '/')) ||
                                         after.compare(0, 2, "./") == 0 || after.compare(0, 3, "../") == 0);
  if (rooted) return false;
  size_t at = 0;
  while (at < name.size()) {
    size_t end = name.find(' ', at);
    if (end == std::string::npos) end = name.size();
    const std::string word = name.substr(at, end - at);
    // Only the words outside the directories: «C:\My Files\a.c».
    if (word.find_first_of("/\\") == std::string::npos && ProseWord(word)) return false;
    at = end + 1;
  }
  return NameWithBlanks(name) && span.find(name) != std::string::npos;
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
  // A field of a key=value report («file=/src/A.scala»): the name follows.
  if (const size_t eq = name.find('='); eq != std::string::npos && eq > 0) {
    bool key = true;
    for (size_t i = 0; i < eq; ++i) key = key && (AlphaNumeric(name[i]) || name[i] == '_' || name[i] == '-');
    if (key) return false;
  }
  size_t base = name.find_last_of("/\\");
  std::string leaf = base == std::string::npos ? name : name.substr(base + 1);
  // Brackets only in a directory, in pairs («C:\Program Files (x86)\»): in
  // the file's own name they are a location a parser did not cut off.
  int open = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == '/' || c == '\\') {
      if (open != 0) return false;
    } else if (c == '(') {
      if (base == std::string::npos || i > base || open++ != 0) return false;
    } else if (c == ')') {
      if (open-- != 1) return false;
    } else if (Blank(c) || c == '"' || c == '\'' || c == '<' || c == '>' || c == '|' || c == '*' || c == '?' ||
               c == ',' || c == ';' || static_cast<unsigned char>(c) < 0x20) {
      return false;
    }
  }
  if (open != 0) return false;
  // A colon only after a drive letter.
  size_t colon = name.find(':');
  if (colon != std::string::npos && !(colon == 1 && name.find(':', 2) == std::string::npos)) return false;
  // Build files named without an extension.
  for (const char* known : {"Dockerfile", "Containerfile", "Makefile", "makefile", "GNUmakefile", "Jenkinsfile",
                            "Vagrantfile", "Gemfile", "Rakefile", "BUILD", "WORKSPACE"})
    if (leaf == known) return true;
  size_t dot = leaf.rfind('.');
  // A file without an extension in a directory: a C++ library header
  // («/usr/include/c++/12/type_traits», «include\\xutility»), a script
  // («usr/bin/apt-key»).
  if (dot == std::string::npos && base != std::string::npos && base > 0 && !leaf.empty()) {
    if (!std::isalpha(static_cast<unsigned char>(leaf[0])) && leaf[0] != '_') return false;
    for (char c : leaf)
      if (!AlphaNumeric(c) && c != '_' && c != '-' && c != '+') return false;
    return true;
  }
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

// A text that starts with a severity word and a colon («error: x»).
bool LevelInText(const std::string& text) {
  size_t at = 0;
  while (at < text.size() && Blank(text[at])) ++at;
  size_t end = at;
  while (end < text.size() && ((text[end] >= 'a' && text[end] <= 'z') || (text[end] >= 'A' && text[end] <= 'Z'))) ++end;
  if (end == at || end >= text.size() || text[end] != ':') return false;
  const std::string word = text.substr(at, end - at);
  return !word.empty() && LevelWord(word);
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

SeenSample::SeenSample(const std::string& seen)
    : text(seen), lines(SplitLines(seen)), lower(Lower(seen)), non_empty(NonEmptyLines(seen)) {}

Evidence Weigh(const std::string& tool, const std::string& seen, const std::vector<Report>& reports, bool stalled,
               const std::vector<std::string>& aliases, const Signature* signature) {
  return Weigh(tool, SeenSample(seen), reports, stalled, aliases, signature);
}

Evidence Weigh(const std::string& tool, const SeenSample& sample, const std::vector<Report>& reports, bool stalled,
               const std::vector<std::string>& aliases, const Signature* signature) {
  const std::string& seen = sample.text;
  Evidence e;
  e.tool = tool;
  e.sample_lines = sample.non_empty;
  e.stalled = stalled;
  const std::vector<std::string>& lines = sample.lines;
  // Per sample line the best report that stands on it: a report that repeats
  // a line adds nothing. Weights in hundredths, so that equal evidence gives
  // equal scores exactly.
  std::map<int, int> best;
  std::set<std::pair<int, std::string>> located_at;
  // The messages weighed so far: a closing summary that repeats one adds
  // nothing to the evidence.
  std::set<std::tuple<std::string, int32_t, int32_t, std::string, std::string>> weighed;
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
    // Judged by its level and its clean text where the parser gives one: a
    // parser that keeps a message's source and caret lines in it repeats the
    // message all the same; a note that repeats its warning's words is a
    // message of its own.
    const std::string said = Trimmed(r.text.empty() ? r.message.value_or("") : r.text);
    const bool repeated = !weighed.emplace(r.file.value_or(""), r.line, r.column, r.level, said).second;
    // A file name that is none is worse than no file at all: the parser
    // took the line apart at the wrong places.
    int weight = has_file && !plausible ? (NameWithBlanks(*r.file) ? 0 : -30)
                 : located              ? 60
                 : has_file             ? 30
                 : r.line > 0           ? 20
                                        : 10;
    // A message read again adds nothing; a wrong reading counts each time.
    if (repeated && weight > 0) weight = 0;
    // A doubled backslash inside a name: a path joined carelessly
    // («C:\\proj\\\\src\\a.c») or one escaped in a string («"C:\\\\a.c"»),
    // which a parser that unescapes it reads better.
    if (weight > 0 && has_file && r.file->find("\\\\", 1) != std::string::npos) weight -= 30;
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
      // The severity word still in front of the text: the reading took the
      // line apart before it, where the tool's own reader would not («a.py:3:
      // error: x» read as file, line and the text «error: x»).
      if (located && LevelInText(r.text)) weight -= 20;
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
  const std::string& lower_seen = sample.lower;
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

bool SameReports(const std::vector<Report>& a, const std::vector<Report>& b) {
  auto same = [](const Report& x, const Report& y) {
    return x.result == y.result && x.file == y.file && x.line == y.line && x.column == y.column &&
           x.message == y.message && x.output_line == y.output_line;
  };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same);
}

Verdict Judge(const std::vector<Evidence>& ranking,
              const std::function<const Signature*(const std::string&)>& signature_of) {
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
  // A tool that declares nothing of its own (no code, name, word or file)
  // is told by the shape of its lines alone, which many tools share.
  const Signature* declared = best.own ? nullptr : signature_of(best.tool);
  v.shape_only = !best.own && (!declared || declared->empty());
  v.level = !v.apart.empty() || v.shape_only          ? Verdict::kUnsure
            : best.own && second < 0.75 * best.score ? Verdict::kCertain
                                                      : Verdict::kLikely;
  if (!v.apart.empty()) {
    std::vector<std::string> tools{best.tool};
    tools.insert(tools.end(), v.apart.begin(), v.apart.end());
    for (const std::string& tool : tools) {
      const Signature* s = signature_of(tool);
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

namespace {

// Where a code of `shape` that starts at `at` ends, or npos.
size_t MatchShape(const std::string& text, size_t at, const std::string& shape) {
  for (char s : shape) {
    if (s == '9') {
      if (at >= text.size() || !Digit(text[at])) return std::string::npos;
      while (at < text.size() && Digit(text[at])) ++at;
    } else {
      if (at >= text.size() || text[at] != s) return std::string::npos;
      ++at;
    }
  }
  return at;
}

}  // namespace

bool HasCodeOfShape(const std::string& text, const std::string& shape) {
  if (shape.empty()) return false;
  // Candidates start where the shape's first literal stands, or at a digit.
  for (size_t at = 0; at < text.size(); ++at) {
    if (shape[0] != '9' && text[at] != shape[0]) continue;
    if (at > 0 && AlphaNumeric(text[at - 1]) && AlphaNumeric(text[at])) continue;
    if (shape[0] == '9' && at > 0 && Digit(text[at - 1])) continue;
    size_t end = MatchShape(text, at, shape);
    if (end == std::string::npos) continue;
    if (end < text.size() && AlphaNumeric(text[end]) && AlphaNumeric(text[end - 1])) continue;
    return true;
  }
  return false;
}

bool HasName(const std::string& lower_text, const std::string& name) {
  const std::string lower = Lower(name);
  for (size_t at = lower_text.find(lower); at != std::string::npos; at = lower_text.find(lower, at + 1)) {
    size_t end = at + lower.size();
    // "clang" is not named in "clang-tidy", nor "dcc" in "dcc32".
    auto word = [](char c) { return AlphaNumeric(c) || c == '-' || c == '_'; };
    bool before = at > 0 && word(lower_text[at - 1]) && AlphaNumeric(lower[0]);
    bool after = end < lower_text.size() && word(lower_text[end]) && AlphaNumeric(lower.back());
    if (!before && !after) return true;
  }
  return false;
}

bool NamesOwnFile(const Signature& signature, const std::string& file) {
  const size_t slash = file.find_last_of("/\\");
  const std::string leaf = slash == std::string::npos ? file : file.substr(slash + 1);
  const size_t dot = leaf.rfind('.');
  const std::string extension = dot == std::string::npos || dot == 0 ? "" : Lower(leaf.substr(dot));
  for (const std::string& own : signature.files)
    if (own[0] == '.' ? own == extension : own == leaf) return true;
  return false;
}

std::string TellingLine(const Signature& s) {
  if (!s.codes.empty()) {
    std::string example;
    for (char c : s.codes[0]) example += c == '9' ? std::string("1234") : std::string(1, c);
    return "a code like " + example;
  }
  if (!s.names.empty()) return "its name or banner «" + s.names[0] + "»";
  if (!s.words.empty()) return "the words «" + s.words[0] + "»";
  return "";
}



bool SpanHasCode(const Signature& signature, const std::string& span) {
  for (const std::string& shape : signature.codes)
    if (HasCodeOfShape(span, shape)) return true;
  return false;
}

int SamplePoints(const Signature& signature, const std::string& seen, const std::string& lower_seen,
                 bool* named) {
  int points = 0;
  bool has_name = false;
  for (const std::string& name : signature.names)
    if (HasName(lower_seen, name)) {
      has_name = true;
      points += kNamePoints;
      break;
    }
  for (const std::string& word : signature.words)
    if (seen.find(word) != std::string::npos) {
      points += kWordPoints;
      break;
    }
  if (named) *named = has_name;
  return points;
}

std::vector<SetMember> PickToolSet(const std::vector<Evidence>& ranking) {
  std::vector<SetMember> set;
  if (!Recognised(ranking)) return set;
  // What the set explains: the sample lines its reports stand on, as flags
  // by line number, and the places its located reports name. A report of
  // the same place elsewhere is the same message read at another of its
  // lines (parsers of multi-line messages stand on different ones).
  std::vector<bool> lines;
  std::unordered_set<std::string> places;
  auto explained = [&lines](int line) {
    return line >= 0 && static_cast<size_t>(line) < lines.size() && lines[static_cast<size_t>(line)];
  };
  auto explain = [&](const Evidence& e) {
    for (int line : e.report_lines) {
      if (line < 0) continue;
      if (static_cast<size_t>(line) >= lines.size()) lines.resize(static_cast<size_t>(line) + 1, false);
      lines[static_cast<size_t>(line)] = true;
    }
    for (const auto& [line, place] : e.located_lines) places.insert(place);
  };
  // The lines a candidate adds: those of its located reports that neither
  // stand on a line of the set nor name a place it names.
  auto fresh = [&](const Evidence& e) {
    int n = 0;
    int previous = -1;
    for (const auto& [line, place] : e.located_lines) {  // by line
      if (line == previous || explained(line) || places.count(place)) continue;
      previous = line;
      ++n;
    }
    return n;
  };
  set.push_back({0, static_cast<int>(ranking[0].report_lines.size())});
  explain(ranking[0]);
  std::vector<bool> taken(ranking.size(), false);
  taken[0] = true;
  while (set.size() < kMostSetTools) {
    size_t pick = ranking.size();
    int most = 0;
    for (size_t i = 1; i < ranking.size(); ++i) {
      const Evidence& e = ranking[i];
      if (taken[i] || e.score <= 0 || e.failed || e.stalled) continue;
      const int added = fresh(e);
      if (added < (e.own ? kOwnSetLines : kSetLines)) continue;
      if (added > most) {
        most = added;
        pick = i;
      }
    }
    if (pick == ranking.size()) break;
    taken[pick] = true;
    set.push_back({pick, most});
    explain(ranking[pick]);
  }
  return set;
}

}  // namespace host::detect
