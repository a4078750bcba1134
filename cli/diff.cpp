/*
 * Turns a unified diff into the changed lines of each file and lets through only the messages that
 * fall on them. LoadDiff gets the text from git, standard input or a file, together with the
 * directory its names are relative to. ReadDiff goes through that text line by line, collecting
 * one Section per file and merging it into the result when the next file begins or the text ends.
 * The filter wraps another Output, brings a message's path to the same root-relative form and
 * looks it up, so the diff and its root have to be passed on as a pair.
 */
#include "cli/diff.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "cli/errors.h"
#include "cli/paths.h"

extern char** environ;

namespace cli {

namespace {

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A name of a ---/+++ line or a header: quotes undone, diff -u's tab and
// timestamp cut, the a/ or b/ prefix taken off when the diff has them.
std::string NameOf(std::string name, bool prefixed) {
  // Only an unquoted name is cut at a tab; a quoted one ends at its closing quote and has its tabs
  // written as escapes.
  if (!name.empty() && name[0] != '"') {
    const size_t tab = name.find('\t');
    if (tab != std::string::npos) name.resize(tab);
  }
  name = UnquoteGitName(name);
  // Besides a/ and b/, git can be configured to use c/, i/, w/ and o/. Without `prefixed` nothing
  // is cut, so a real directory called "a" keeps its name.
  if (prefixed && name.size() > 2 && name[1] == '/' && (name[0] == 'a' || name[0] == 'b' || name[0] == 'c' ||
                                                        name[0] == 'i' || name[0] == 'w' || name[0] == 'o'))
    name = name.substr(2);
  if (StartsWith(name, "./")) name = name.substr(2);
  return name;
}

// The new name of «diff --git a/X b/Y» when nothing else names it: the two
// halves split where the second begins with " b/" (quoted halves whole).
std::string NewNameOfHeader(const std::string& rest) {
  // A quote inside a quoted name has a backslash before it, so the last space followed directly by
  // a quote is where the second name opens.
  if (!rest.empty() && rest.back() == '"') {
    const size_t open = rest.rfind(" \"");
    if (open != std::string::npos) return NameOf(rest.substr(open + 1), true);
  }
  const size_t half = rest.rfind(" b/");
  if (half == std::string::npos) return "";
  return NameOf(rest.substr(half + 1), true);
}

// "@@ -a[,b] +c[,d] @@": c and d (d 1 when absent); false when it is none.
bool ReadHunkHeader(const std::string& line, int* old_count, int* first, int* count) {
  // Skips the "@@ " the caller has already matched. `number` moves the same pointer on, so the
  // checks below must stay in the order of the text. "@@ -3 +4,2 @@" gives old_count 1, first 4
  // and count 2.
  const char* p = line.c_str() + 3;
  auto number = [&p](int* out) {
    if (*p < '0' || *p > '9') return false;
    long v = 0;
    while (*p >= '0' && *p <= '9') {
      v = v * 10 + (*p++ - '0');
      // Tested after every digit, so a number beyond the int range makes the header invalid
      // instead of wrapping around.
      if (v > 0x7fffffff) return false;
    }
    *out = static_cast<int>(v);
    return true;
  };
  int old_first = 0;
  if (*p++ != '-' || !number(&old_first)) return false;
  *old_count = 1;
  if (*p == ',' && (++p, !number(old_count))) return false;
  if (*p++ != ' ' || *p++ != '+' || !number(first)) return false;
  *count = 1;
  if (*p == ',' && (++p, !number(count))) return false;
  return *p == ' ';
}

}  // namespace

std::string UnquoteGitName(const std::string& quoted) {
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return quoted;
  std::string out;
  for (size_t i = 1; i + 1 < quoted.size(); ++i) {
    char c = quoted[i];
    // A backslash directly before the closing quote has nothing to escape and is kept as a plain
    // character.
    if (c != '\\' || i + 2 >= quoted.size()) {
      out += c;
      continue;
    }
    c = quoted[++i];
    switch (c) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'a': out += '\a'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'v': out += '\v'; break;
      default:
        // Three octal digits make one byte; a first digit of at most 3 keeps the value within 255.
        // "\303\251" gives 3*64+0*8+3 = 195 and 2*64+5*8+1 = 169, the two UTF-8 bytes of "é". The
        // bound keeps the digits in front of the closing quote.
        if (c >= '0' && c <= '3' && i + 2 < quoted.size() - 1 && quoted[i + 1] >= '0' && quoted[i + 1] <= '7' &&
            quoted[i + 2] >= '0' && quoted[i + 2] <= '7') {
          out += static_cast<char>((c - '0') * 64 + (quoted[i + 1] - '0') * 8 + (quoted[i + 2] - '0'));
          i += 2;
        } else
          out += c;  // \" and \\ .
    }
  }
  return out;
}

namespace {

// One file's part of a diff while it is read; its name is known at its end.
struct Section {
  FileChange change;
  std::string header_name, minus_name, plus_name, rename_to;
  bool plus_seen = false, plus_gone = false;
  bool started = false;

  // The new name wins, then a rename or copy target, then the old name of a deleted file. The
  // header's name comes last because splitting it is a guess, but a mode change or a binary file
  // may offer nothing else. The old name counts only for a deletion, since for a new file it is
  // /dev/null.
  std::string Name() const {
    if (plus_seen && !plus_gone) return plus_name;
    if (!rename_to.empty()) return rename_to;
    if (change.deleted && !minus_name.empty()) return minus_name;
    return header_name;
  }
  // Merges into an existing entry, so a file that appears twice in the diff keeps the lines of
  // both parts. The reset afterwards keeps names and flags from leaking into the next file; a
  // section that was never started is left alone.
  void Into(DiffFiles& diff) {
    if (!started) return;
    const std::string name = Name();
    if (!name.empty()) {
      FileChange& into = diff.files[name];
      into.deleted = into.deleted || change.deleted;
      into.hunks.insert(into.hunks.end(), change.hunks.begin(), change.hunks.end());
      into.added.insert(into.added.end(), change.added.begin(), change.added.end());
    }
    *this = Section();
  }
};

}  // namespace

DiffFiles ReadDiff(const std::string& text) {
  DiffFiles diff;
  std::istringstream in(text);
  Section section;
  bool git = false;  // git's diff: names carry the a/ and b/ prefixes
  int old_left = 0, new_left = 0, at = 0;  // lines left in the hunk, and the new-side line
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Inside a hunk the counts decide what a line is, not its looks: a removed line "-- x" shows
    // up as "--- x" and would otherwise be taken for a file header.
    if (old_left > 0 || new_left > 0) {
      // An empty line counts as blank context, for diffs whose trailing spaces were stripped.
      const char kind = line.empty() ? ' ' : line[0];
      if (kind == '+' && new_left > 0) {
        section.change.added.push_back(at++);
        --new_left;
        continue;
      }
      if (kind == ' ' && new_left > 0 && old_left > 0) {
        ++at;
        --new_left;
        --old_left;
        continue;
      }
      if (kind == '-' && old_left > 0) {
        --old_left;
        continue;
      }
      if (kind == '\\') continue;  // "\ No newline at end of file"
      old_left = new_left = 0;      // a short hunk: read on as headers
    }
    if (StartsWith(line, "diff --git ")) {
      section.Into(diff);
      git = true;
      section.started = true;
      section.header_name = NewNameOfHeader(line.substr(11));
    } else if (StartsWith(line, "deleted file mode")) {
      section.change.deleted = true;
    } else if (StartsWith(line, "rename to ") || StartsWith(line, "copy to ")) {
      // git writes these names without a/ or b/, so nothing may be cut from them.
      section.rename_to = NameOf(line.substr(line.find(" to ") + 4), false);
    } else if (StartsWith(line, "--- ")) {
      // Another file of a diff without git's headers.
      if (section.plus_seen) section.Into(diff);
      section.started = true;
      section.minus_name = NameOf(line.substr(4), git || StartsWith(line, "--- a/"));
    } else if (StartsWith(line, "+++ ")) {
      const std::string given = line.substr(4);
      section.plus_seen = true;
      // Matched as a prefix because diff -u may put a tab and a timestamp after the name.
      section.plus_gone = StartsWith(given, "/dev/null");
      if (section.plus_gone)
        section.change.deleted = true;
      else
        section.plus_name = NameOf(given, git || StartsWith(given, "b/"));
    } else if (StartsWith(line, "@@ ")) {
      int old_count = 0, first = 0, count = 0;
      // A hunk without a file, or with a malformed header, is skipped with the counts still at
      // zero, so the lines after it are read as headers.
      if (!section.started || !ReadHunkHeader(line, &old_count, &first, &count)) continue;
      // "+10,3" becomes the range 10 to 12. A count of 0 is a pure deletion, which leaves no
      // new-side line to match.
      if (count > 0) section.change.hunks.push_back({first, first + count - 1});
      old_left = old_count;
      new_left = count;
      at = first;
    }
  }
  // No header follows the last file, so it is stored here.
  section.Into(diff);
  // The filter searches these lists by bisection, and merged parts need not arrive in ascending
  // order.
  for (auto& [file, change] : diff.files) std::sort(change.added.begin(), change.added.end());
  return diff;
}

namespace {

std::string ReadStream(std::istream& in) {
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs git with `args` (no shell) in the current directory: what it printed
// on standard output, its standard error passed on. False when it could not
// be run or failed, with *status its exit code (-1: not run).
bool RunGit(const std::vector<std::string>& args, std::string* out, int* status) {
  *status = -1;
  int fds[2];
  if (::pipe(fds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the child in this order: the pipe has to become standard output before both
  // original ends are closed. Standard error is not redirected, so git inherits it.
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<std::string> words{"git"};
  words.insert(words.end(), args.begin(), args.end());
  // argv points into `words`, which must not grow or change until the spawn is done.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "git", &actions, nullptr, argv.data(), environ);
  // The write end closes in this process as well; while it stayed open, the read loop would never
  // see the end of the output.
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned != 0) {
    ::close(fds[0]);
    return false;
  }
  char chunk[65536];
  // Everything is read before the wait, since git could otherwise block on a full pipe while this
  // process waits for its exit. A read broken off by a signal is tried again.
  for (;;) {
    const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
    if (n > 0)
      out->append(chunk, static_cast<size_t>(n));
    else if (n == 0 || errno != EINTR)
      break;
  }
  ::close(fds[0]);
  // Death by a signal is reported as a shell does: signal 9 gives 137.
  int raw = 0;
  while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
  return *status == 0;
}

}  // namespace

DiffFiles LoadDiff(const DiffChoice& choice, const std::string& start_dir, std::string* root) {
  std::string top;
  int status = 0;
  // Not inside a work tree: the names are relative to this directory. git
  // says so on its standard error, which is not wanted here.
  {
    std::string out;
    std::vector<std::string> args{"rev-parse", "--show-toplevel"};
    if (!choice.base.empty() || !choice.file.empty()) {
      // git inherits this process's standard error, so it is pointed at /dev/null for this one
      // call and put back right after. The later git diff can then still show its own errors.
      const int saved = ::dup(STDERR_FILENO);
      const int null = ::open("/dev/null", O_WRONLY);
      if (null >= 0) ::dup2(null, STDERR_FILENO);
      const bool ok = RunGit(args, &out, &status);
      if (saved >= 0) {
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
      }
      if (null >= 0) ::close(null);
      // When git fails, `top` stays empty: the root falls back to start_dir, and --diff-base is
      // refused further down.
      if (ok) {
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        top = out;
      }
    }
  }
  *root = top.empty() ? start_dir : top;
  std::string text;
  if (!choice.base.empty()) {
    // A ref that starts with '-' would be read as an option: refused. Past
    // --end-of-options git reads it as a revision whatever it holds.
    if (choice.base[0] == '-') Fail("--diff-base " + choice.base + ": not a revision (it starts with '-')");
    if (top.empty()) Fail("--diff-base " + choice.base + ": not inside a git work tree");
    // The options hold the output to what ReadDiff understands whatever the user's configuration
    // says: no colours, no external diff or text conversion, a/ and b/ as prefixes, and unusual
    // names quoted. -M makes a moved file show up as a rename with only its changed lines.
    if (!RunGit({"-c", "core.quotePath=true", "diff", "--no-color", "--no-ext-diff", "--no-textconv", "-M",
                 "--src-prefix=a/", "--dst-prefix=b/", "--merge-base", "--end-of-options", choice.base, "--"},
                &text, &status))
      Fail("--diff-base " + choice.base + ": git diff failed" +
           (status >= 0 ? " (exit " + std::to_string(status) + ")" : std::string(" (git could not be run)")));
  } else if (choice.file == "-") {
    text = ReadStream(std::cin);
  } else {
    std::ifstream in(choice.file, std::ios::binary);
    if (!in) Fail("--diff " + choice.file + ": cannot be read");
    text = ReadStream(in);
  }
  return ReadDiff(text);
}

namespace {

// Owns the wrapped output and forwards each call to it; only Message can hold something back. Logs
// still begin and end there when none of their messages pass, and problems are never filtered.
class DiffFilter : public Output {
 public:
  DiffFilter(std::unique_ptr<Output> inner, DiffFiles diff, FilterMode mode, std::string root,
             const OutputOptions& options)
      : inner_(std::move(inner)), diff_(std::move(diff)), mode_(mode), root_(std::move(root)), options_(options) {}
  void BeginLog(const std::string& log, const std::string& tool) override { inner_->BeginLog(log, tool); }
  void Message(const Report& report) override {
    if (Passes(report))
      inner_->Message(report);
    else
      ++outside_;
  }
  void EndLog() override { inner_->EndLog(); }
  void Problem(const std::string& log, const std::string& tool, const std::string& problem) override {
    inner_->Problem(log, tool, problem);
  }
  void Finish() override { inner_->Finish(); }
  void Flush() override { inner_->Flush(); }
  std::optional<Compared> compared() const override { return inner_->compared(); }
  // The inner output never sees the rejected messages, so their number is filled in here on a copy
  // of its tally.
  Tally tally() const override {
    Tally tally = inner_->tally();
    tally.outside_diff = outside_;
    return tally;
  }
  int write_error() const override { return inner_->write_error(); }
  bool side_failed() const override { return inner_->side_failed(); }

 private:
  bool Passes(const Report& report) const {
    // A message without a file cannot be placed in the diff, so it passes instead of getting lost.
    if (mode_ == FilterMode::kNoFilter || !report.file || report.file->empty()) return true;
    // Goes through the absolute path to reach the form of the diff's keys: /w/src/a.c under the
    // root /w is looked up as src/a.c. A file the diff does not name is rejected in each filtering
    // mode.
    const std::string absolute = DisplayPath(report, PathStyle::kAbsolute, options_.start_dir, &options_.path_map);
    const std::string name = RelativeTo(root_, absolute);
    const auto it = diff_.files.find(name);
    if (it == diff_.files.end()) return false;
    const FileChange& change = it->second;
    switch (mode_) {
      case FilterMode::kFile: return true;
      // Needs the ascending order ReadDiff leaves. A file with only removed lines has an empty
      // list, so none of its messages pass.
      case FilterMode::kAdded: return std::binary_search(change.added.begin(), change.added.end(), report.line);
      // Both ends of a hunk count, and its unchanged context lines pass too.
      case FilterMode::kDiffContext:
        for (const auto& [first, last] : change.hunks)
          if (report.line >= first && report.line <= last) return true;
        return false;
      case FilterMode::kNoFilter: break;
    }
    return true;
  }

  std::unique_ptr<Output> inner_;
  DiffFiles diff_;
  FilterMode mode_;
  std::string root_;
  OutputOptions options_;
  int outside_ = 0;
};

}  // namespace

std::unique_ptr<Output> FilterByDiff(std::unique_ptr<Output> inner, DiffFiles diff, FilterMode mode,
                                     std::string root, const OutputOptions& options) {
  return std::make_unique<DiffFilter>(std::move(inner), std::move(diff), mode, std::move(root), options);
}

}  // namespace cli
