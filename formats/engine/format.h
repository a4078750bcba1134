// Tool formats as data: a format file (TOML) describes how one tool prints
// its messages (line patterns in RE2 syntax with named groups, the lines
// that continue a message, file header lines, directory changes, lines that
// are never messages), and a Walker reads a log message by message with it.
//
// A Format is loaded and compiled once and is immutable afterwards; copies
// share the compiled patterns, and any number of Walkers (on any threads)
// may use one Format at the same time. A format loaded lazily (a catalog of
// many of which a run walks with few) has its keys read and checked, and
// its patterns compiled on first use, once for all its copies.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace formats {

enum class Level { kError, kWarning, kNote };

// A driver's status line, its summary of a failed step: printed before the
// step's own lines (ninja's «FAILED: a.o») or after them (cargo's «error:
// test failed»). Such a message is dropped by the host when an error was
// reported in its step.
enum class Status { kNone, kOpensStep, kClosesStep };

// "error", "warning", "note".
const char* LevelName(Level level);
// The host's result for a level: 2 for an error, 1 for a warning or a note.
int ResultOf(Level level);

// One message of a walk. Line and column numbers are 1-based, 0 = none; an
// empty file means none.
struct Message {
  std::string file;
  int32_t line = 0;
  int32_t column = 0;
  int32_t end_line = 0;
  int32_t end_column = 0;
  Level level = Level::kError;
  std::string code;
  std::string text;
  int32_t output_line = 0;  // log line where the message starts (1-based)
  std::string_view raw;     // the message's lines in the log, as printed
  std::string directory;    // directory in force by the format's directory lines, "" when none
  Status status = Status::kNone;  // a status line of the format's driver
  // Read from a report only ("" when it gives none): the tool that made the
  // finding (a SARIF run's driver), its version and home page; the rule's
  // id, its help text and page; the report's fingerprints and related
  // locations as JSON text.
  std::string tool, tool_version, tool_uri, rule, help, help_uri;
  std::string fingerprints, partial_fingerprints, related;
};

// Why a format file was refused: the file, the 1-based line and column of
// the offending place (0 when it has none) and the reason.
struct Error {
  std::string file;
  int line = 0;
  int column = 0;
  std::string reason;
  // "file:line:column: reason" (line and column left out when 0).
  std::string ToString() const;
};

// What only this tool prints, weighed when detection asks which tool wrote
// a log ([evidence] in the file): the shapes of its message codes ('9' a run
// of digits, "E9" for E0308), its program names and banners, phrases no
// other tool prints, and its source files (".rs", any case, or whole names
// such as "Dockerfile").
struct Evidence {
  std::vector<std::string> codes, names, words, files;
};

struct Compiled;  // the compiled rules (compiled.h)
class ReportReader;  // report.h
class LoadResult;

class Format {
 public:
  const std::string& name() const;
  const std::vector<std::string>& aliases() const;
  const std::string& description() const;
  const std::string& sample() const;
  const std::string& origin() const;  // the file it was loaded from
  // The tools a driver hands its compilers' lines to, by name: the host
  // walks the log with each of them too and keeps their messages, and the
  // format's own on the lines none of them read. The Walker reads the
  // format's own lines only.
  const std::vector<std::string>& delegates() const;
  // True when a message rule reads status lines.
  bool has_status() const;
  const Evidence& evidence() const;
  // True when the format has directory lines of its own ([[directory]]).
  bool has_directory_lines() const;
  // True when `name` is the format's name or one of its aliases, case ignored.
  bool Answers(std::string_view name) const;
  // A report kind (JSON or XML) rather than a text format.
  bool report() const;
  // For a report kind: how well the start of a file matches what tells
  // this kind apart (0: not at all; more keys that agree, more).
  int Recognises(std::string_view sample) const;
  // Compiles the patterns of a format loaded lazily (the first call does,
  // on any thread; a format loaded whole is ready). False, with the error a
  // whole load of the file gives, when they are refused: a walk with the
  // format then gives no message.
  bool Ready(Error* why = nullptr) const;

 private:
  friend class Walker;
  friend class Catalog;
  friend LoadResult LoadText(std::string_view text, const std::string& origin, bool lazy);
  struct Lazy {
    explicit Lazy(std::string t) : text(std::move(t)) {}
    std::string text;  // the file's text, until it is compiled
    std::once_flag once;
    std::shared_ptr<const Compiled> full;  // the compiled rules, or null
    Error error;                           // why they were refused
  };
  explicit Format(std::shared_ptr<const Compiled> compiled) : c_(std::move(compiled)) {}
  // The compiled rules; null when they are refused.
  const Compiled* Full(Error* why = nullptr) const;
  // Every key; the patterns too unless lazy_ is set.
  std::shared_ptr<const Compiled> c_;
  std::shared_ptr<Lazy> lazy_;
};

// A loaded format or the reason it was refused.
class LoadResult {
 public:
  bool ok() const { return format_.has_value(); }
  const Format& format() const { return *format_; }
  const Error& error() const { return error_; }

 private:
  friend LoadResult LoadText(std::string_view text, const std::string& origin, bool lazy);
  friend LoadResult Load(const std::string& path, bool lazy);
  std::optional<Format> format_;
  Error error_;
};

// The most bytes a format file may hold: a format is a few kilobytes, and
// every command loads every format file it is given.
constexpr uint64_t kMaxFormatBytes = 1 << 20;

// Loads a format file. Never throws: a file that cannot be read, is not
// TOML, or holds an unknown key, a missing key, a value of the wrong kind,
// a pattern RE2 refuses or a group the rule cannot take gives an Error.
// With `lazy`, the patterns are checked and compiled by Format::Ready (or
// the first walk) instead: a pattern RE2 refuses, a group its rule cannot
// take, patterns too large together and a report sample that reads as no
// finding are refused there, in the same words; everything else here.
LoadResult Load(const std::string& path, bool lazy = false);
// The same from text in memory; `origin` names it in errors.
LoadResult LoadText(std::string_view text, const std::string& origin, bool lazy = false);

// The index of the text formats among `files` (each loaded whole; a file
// refused is left out, its error added to `errors`), for Catalog::AddIndexed.
std::string WriteIndex(const std::vector<std::string>& files, std::vector<Error>* errors);

// Walks a log with a format. The log must outlive the walker (Message::raw
// points into it). Every line is matched once at the top level and at most
// once more as the continuation of the message open above it, so a walk is
// linear in the log. `readable_after`: how many bytes past the log's end
// may be read (not written); a JSON report with 64 of them is read where it
// lies, else from a copy.
class Walker {
 public:
  Walker(const Format& format, std::string_view log, size_t readable_after = 0);
  ~Walker();
  Walker(const Walker&) = delete;
  Walker& operator=(const Walker&) = delete;
  // The next message; false when the log holds no further message.
  bool Next(Message* message);
  // The directory lines read so far: from the line after each, the
  // directory in force ("" when none).
  const std::vector<std::pair<int32_t, std::string>>& directory_changes() const;
  // Called with each directory line the walk passes, before the messages
  // below it: its line (first 1), whether it enters, and the directory it
  // names ("" when a leaving line names none).
  using DirectoryLine = std::function<void(int32_t line, bool enter, std::string_view dir)>;
  void OnDirectoryLine(DirectoryLine on_line);

 private:
  struct State;
  std::unique_ptr<State> s_;
  // A report kind's walk: its reader, and the format it reads with.
  std::shared_ptr<const Compiled> keep_;
  std::unique_ptr<ReportReader> report_;
};

// The formats of one or more directories, found by name or alias.
class Catalog {
 public:
  // Loads every *.toml file of `dir` (not its subdirectories), in name
  // order. A format with the name of one already held replaces it, and a
  // line of `notes` says so. Files that fail are left out and returned.
  // With `lazy`, each is loaded lazily (see Load).
  std::vector<Error> AddDirectory(const std::string& dir, std::vector<std::string>* notes, bool lazy = false);
  // As AddDirectory(dir, notes, true), the keys of each file taken from
  // `index` (WriteIndex) when the file is the one it was written from (its
  // size and the hash of its bytes): its TOML is then read only when the
  // format is first walked with. A missing or damaged index reads them all.
  std::vector<Error> AddIndexed(const std::string& dir, const std::string& index, std::vector<std::string>* notes);
  // Adds one format; replaces one of the same name (case ignored), with a note.
  void Add(const Format& format, std::vector<std::string>* notes);
  // The format whose name or alias is `name`, case ignored; nullptr if none.
  const Format* Find(std::string_view name) const;
  // The report kind the start of a file is, the one whose evidence agrees
  // best (the first held among equals); nullptr when it is none.
  const Format* RecogniseReport(std::string_view sample) const;
  const std::vector<Format>& formats() const { return formats_; }

 private:
  std::vector<Format> formats_;
};

}  // namespace formats
