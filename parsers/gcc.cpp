// Gcc: what gcc, g++, clang, GNU as and the linkers they drive print.
//
//  «file:line: text», «file:line:column: text»   (the first field has no blank)
//  «My Project/a.c:3:1: error: text»             (a name with blanks, when a
//                                                 severity word, a linker phrase
//                                                 or a context phrase follows)
//  «main.c:(.text+0x15): text»                   (linker: file, no line)
//  «program: text»                               (cc1:, collect2:, gcc:, clang:,
//                                                 /usr/bin/ld:, ld.lld: ...: no
//                                                 file, unless a linker location
//                                                 follows the prefix)
//
//  «libfoo.so: undefined reference to `bar'»    (linker: an object or library
//                                                 alone, no program prefix)
//  «make[1]: *** No rule to make target 'x'.  Stop.»  (make's own error)
//
// Lines that only introduce context ("In function", "/usr/bin/ld: x.o: in
// function 'main':", "In file included from", "Assembler messages:") and the
// driver's and make's chatter are never messages. Notes, remarks and the
// context lines under a message ("required from here") are reported with
// result 1.
//
// A driver's status line, its summary of a failure («collect2: error: ld
// returned 1 exit status», «clang: error: linker command failed with exit
// code 1», «cc1: some warnings being treated as errors», make's «*** [x.o]
// Error 1»), is no message when an error was reported in its step; when
// none was, it is one error without a file, so that a failure is never
// silent and never counted twice. A compiler's step (one run of the driver)
// began at the previous status line of any driver; a make level's step
// (its recipes, and the compilers they ran) at that level's previous
// status line that was reported (make -j prints the status lines of its
// failed jobs together, after their errors); either at the start of the log
// when there is none.
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "parsers/state.h"
#include "parsers/steps.h"

namespace {


// Every line that may hold a message, in the host's pattern syntax; which
// form a line has, and whether it is a message at all, is decided on its
// text (IsPlainForm, Classify).
constexpr const char* kAnyForm =
    "^[^ \t]+:[0-9]+:[ \t]"
    "|^[^ \t\n][^\n]*:[0-9]+:([0-9]+:)?[ \t]"
    "|^[^\n]*:\\(\\.[^)\n]*\\+0x[0-9a-fA-F]+\\): "
    "|^\\(\\.[^)\n]*\\+0x[0-9a-fA-F]+\\): "
    "|^([A-Za-z]:)?[^ \t\n:]*(gcc|g\\+\\+|cc|c\\+\\+|clang|clang\\+\\+|cc1|cc1plus|cc1obj|f951|gfortran|cpp|as|collect2|"
    "ld|ld\\.bfd|ld\\.gold|ld\\.lld|lld|lto1|lto-wrapper)(-[0-9.]+)?(\\.exe)?: "
    "|^<(command-line|built-in)>: "
    "|^[^ \t\n:]+\\.(o|obj|lo|a|so|dll|lib)(\\.[0-9]+)*: (undefined reference to|multiple definition of) "
    "|^([A-Za-z]:)?[^ \t\n:]*make(\\[[0-9]+\\])?(\\.exe)?: \\*\\*\\* ";

// Programs whose name may open a line (after a directory, a target prefix
// such as "x86_64-linux-gnu-", and before a version suffix or ".exe").
constexpr std::string_view kPrograms[] = {"gcc",     "g++",      "cc",     "c++",      "clang", "clang++", "cc1",
                                          "cc1plus", "cc1obj",   "f951",   "gfortran", "cpp",   "as",      "collect2",
                                          "ld",      "ld.bfd",   "ld.gold", "ld.lld",  "lld",   "lto1",    "lto-wrapper"};

// Words that open a message with a severity, and the context phrases gcc
// indents under a message; both mark a line with a blank in its name as a
// message.
constexpr std::string_view kWarningWords[] = {"warning:", "Warning:"};
constexpr std::string_view kNoteWords[] = {"note:", "remark:", "NOTE:"};
constexpr std::string_view kErrorWords[] = {"fatal error:", "error:", "Error:", "internal compiler error:"};
constexpr std::string_view kContextPhrases[] = {"required from",
                                                "required by substitution of",
                                                "recursively required from",
                                                "recursively required by substitution of",
                                                "instantiated from",
                                                "In instantiation of",
                                                "in 'constexpr' expansion of",
                                                "in constexpr expansion of"};
constexpr std::string_view kLinkerPhrases[] = {"undefined reference to", "multiple definition of"};

bool StartsWithAny(std::string_view text, const std::string_view* list, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (text.substr(0, list[i].size()) == list[i]) return true;
  return false;
}
template <size_t N>
bool StartsWithAny(std::string_view text, const std::string_view (&list)[N]) {
  return StartsWithAny(text, list, N);
}

bool IsNote(std::string_view message) {
  return StartsWithAny(message, kNoteWords) || StartsWithAny(message, kContextPhrases);
}

// The result of a message of a new form: its leading word decides.
ParserResult SeverityOf(std::string_view message) {
  return StartsWithAny(message, kWarningWords) || IsNote(message) ? 1 : 2;
}

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }
bool IsBlankChar(char c) { return c == ' ' || c == '\t'; }
bool IsHexDigit(char c) { return IsDigitChar(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool AllDigitsIn(std::string_view s) {
  if (s.empty()) return false;
  for (char ch : s)
    if (!IsDigitChar(ch)) return false;
  return true;
}

std::string_view SkipBlankChars(std::string_view s) {
  while (!s.empty() && IsBlankChar(s.front())) s.remove_prefix(1);
  return s;
}

// A location «:line:» or «:line:column:» followed by a blank, at s[at]:
// the line, the column (0 when none) and the position after the last colon.
bool LineLocationAt(std::string_view s, size_t at, int32_t* line, int32_t* column, size_t* after) {
  if (at >= s.size() || s[at] != ':') return false;
  size_t p = at + 1, q = p;
  while (q < s.size() && IsDigitChar(s[q])) ++q;
  if (q == p || q >= s.size() || s[q] != ':') return false;
  *line = steps::ParseLong(std::string(s.substr(p, q - p)).c_str());
  *column = 0;
  size_t r = q + 1, t = r;
  while (t < s.size() && IsDigitChar(s[t])) ++t;
  if (t > r && t < s.size() && s[t] == ':') {
    *column = steps::ParseLong(std::string(s.substr(r, t - r)).c_str());
    r = t + 1;
  }
  if (r >= s.size() || !IsBlankChar(s[r])) return false;
  *after = r;
  return true;
}

// A linker section location «:(.text+0x15): » at s[at]; the position after
// its colon. A section name holds no ':', so that the scans from the colons
// of one line never overlap.
bool SectionLocationAt(std::string_view s, size_t at, size_t* after) {
  if (s.compare(at, 3, ":(.") != 0) return false;
  size_t close = at + 3;
  while (close < s.size() && s[close] != ')' && s[close] != ':') ++close;
  if (close + 1 >= s.size() || s[close] != ')' || s[close + 1] != ':') return false;
  size_t hex = close;
  while (hex > at + 3 && IsHexDigit(s[hex - 1])) --hex;
  if (hex == close || hex < at + 6 || s.compare(hex - 3, 3, "+0x") != 0) return false;
  if (close + 2 < s.size() && !IsBlankChar(s[close + 2])) return false;
  *after = close + 2;
  return true;
}

// The length of a program-name prefix «/usr/bin/ld: » at the start of s,
// or 0.
size_t ProgramPrefix(std::string_view s) {
  if (s.size() > 2 && s[0] == '<') {
    for (std::string_view pseudo : {std::string_view("<command-line>: "), std::string_view("<built-in>: ")})
      if (s.substr(0, pseudo.size()) == pseudo) return pseudo.size();
    return 0;
  }
  // A drive letter before the directory: «C:/mingw/bin/ld.exe: ».
  bool drive = s.size() > 3 && steps::IsLetter(s[0]) && s[1] == ':' && (s[2] == '/' || s[2] == '\\');
  size_t colon = s.find(':', drive ? 2 : 0);
  if (colon == std::string_view::npos || colon == 0 || colon + 1 >= s.size() || s[colon + 1] != ' ') return 0;
  std::string_view name = s.substr(0, colon);
  for (char ch : name)
    if (IsBlankChar(ch)) return 0;
  size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  if (name.size() > 4 && (name.ends_with(".exe") || name.ends_with(".EXE"))) name.remove_suffix(4);
  // A version suffix: «gcc-12», «clang-14.0».
  size_t dash = name.find_last_of('-');
  if (dash != std::string_view::npos && dash + 1 < name.size()) {
    bool version = true;
    for (size_t i = dash + 1; i < name.size(); ++i) version = version && (IsDigitChar(name[i]) || name[i] == '.');
    if (version) name = name.substr(0, dash);
  }
  for (std::string_view program : kPrograms) {
    if (name == program) return colon + 2;
    // A target prefix: «x86_64-linux-gnu-gcc».
    if (name.size() > program.size() && name.ends_with(program) && name[name.size() - program.size() - 1] == '-')
      return colon + 2;
  }
  return 0;
}

// The summaries of a failed step a compiler driver prints after the
// messages that made it fail.
constexpr std::string_view kStatusTexts[] = {"error: ld returned ",
                                             "ld returned ",
                                             "error: linker command failed",
                                             "some warnings being treated as errors",
                                             "all warnings being treated as errors",
                                             "warnings being treated as errors"};

bool IsStatusText(std::string_view text) { return StartsWithAny(text, kStatusTexts); }

// An object or library named in front of a source by a linker run with
// -g: «config.o:/src/config.c» is /src/config.c. A drive letter («C:») is
// no object.
std::string WithoutObject(const std::string& file) {
  size_t colon = file.find(':');
  if (colon == std::string::npos || colon < 2 || colon + 1 >= file.size()) return file;
  std::string_view object(file.data(), colon);
  for (std::string_view ext : {".o", ".obj", ".lo", ".a", ")"})
    if (object.ends_with(ext)) return file.substr(colon + 1);
  return file;
}

bool IsContext(std::string_view rest) {
  return rest.starts_with("in function ") || rest.starts_with("In function ");
}

struct Found {
  bool message = false;  // false: the line is none
  bool has_file = false;
  std::string file;
  int32_t line = 0, column = 0;
  std::string_view text;
  std::string status;  // a status line: the driver that printed it
  bool make_level = false;  // ... and that driver is a make level
};

// What follows a program prefix: a linker location and the message, or the
// message alone.
Found AfterProgram(std::string_view rest) {
  Found f;
  f.message = true;
  // The file a linker names: a field without blanks, ended by a location or
  // by ": ", that looks like a path (holds '.' or '/').
  size_t end = 0;
  while (end < rest.size() && !IsBlankChar(rest[end])) ++end;
  std::string_view field = rest.substr(0, end);
  size_t after = 0;
  for (size_t at = field.find(':'); at != std::string_view::npos; at = field.find(':', at + 1)) {
    if (at == 0) break;
    if (SectionLocationAt(rest, at, &after)) {
      f.has_file = true;
      f.file = std::string(rest.substr(0, at));
      break;
    }
    if (LineLocationAt(rest, at, &f.line, &f.column, &after)) {
      f.has_file = true;
      f.file = std::string(rest.substr(0, at));
      break;
    }
    if (at + 1 == field.size() && end < rest.size() && field.substr(0, at).find_first_of("./") != std::string_view::npos) {
      f.has_file = true;
      f.file = std::string(field.substr(0, at));
      after = at + 1;
      break;
    }
  }
  if (f.has_file) f.file = WithoutObject(f.file);
  f.text = SkipBlankChars(rest.substr(f.has_file ? after : 0));
  if (IsContext(f.text)) f.message = false;
  return f;
}

// The length of make's prefix «make: *** », «make[2]: *** »,
// «mingw32-make.exe: *** » at the start of s, or 0; *level is the name up
// to the colon, the driver of its status lines.
size_t MakePrefix(std::string_view s, std::string_view* level) {
  size_t colon = s.find(": *** ");
  if (colon == std::string_view::npos || colon < 4) return 0;
  std::string_view name = s.substr(0, colon);
  for (char ch : name)
    if (IsBlankChar(ch)) return 0;
  std::string_view base = name;
  if (base.ends_with("]")) {
    size_t open = base.rfind('[');
    if (open == std::string_view::npos || !AllDigitsIn(base.substr(open + 1, base.size() - open - 2))) return 0;
    base = base.substr(0, open);
  }
  if (base.ends_with(".exe") || base.ends_with(".EXE")) base.remove_suffix(4);
  size_t slash = base.find_last_of("/\\");
  if (slash != std::string_view::npos) base.remove_prefix(slash + 1);
  if (!(base == "make" || base == "gmake" || (base.size() > 5 && base.ends_with("-make")))) return 0;
  *level = name;
  return colon + 6;
}

// make's line behind its prefix: «[x.o] Error 1» is its status line,
// «No rule to make target 'x'.  Stop.» its own error; the jobs it waits
// for and the failures it ignores are no messages.
Found MakeLine(std::string_view rest, std::string_view level) {
  Found f;
  if (rest.starts_with("Waiting for unfinished jobs")) return f;
  if (rest.starts_with("[")) {
    if (rest.ends_with("(ignored)")) return f;
    f.message = true;
    f.status = std::string(level);
    f.make_level = true;
    f.text = rest;
    return f;
  }
  f.message = true;
  if (rest.ends_with("  Stop.")) rest.remove_suffix(7);
  f.text = rest;
  return f;
}

// An object or library alone in front of a linker's phrase:
// «libfoo.so: undefined reference to `bar'», «x.o: multiple definition of».
bool LibraryLine(std::string_view s, Found* f) {
  size_t colon = s.find(": ");
  if (colon == std::string_view::npos || colon == 0) return false;
  std::string_view name = s.substr(0, colon), text = s.substr(colon + 2);
  for (char ch : name)
    if (IsBlankChar(ch) || ch == ':') return false;
  if (!StartsWithAny(text, kLinkerPhrases)) return false;
  std::string_view stem = name;
  while (!stem.empty()) {  // a version behind the extension: «libfoo.so.1»
    size_t dot = stem.rfind('.');
    if (dot == std::string_view::npos || !AllDigitsIn(stem.substr(dot + 1))) break;
    stem = stem.substr(0, dot);
  }
  bool library = false;
  for (std::string_view ext : {".o", ".obj", ".lo", ".a", ".so", ".dll", ".lib"})
    library = library || (stem.size() > ext.size() && stem.ends_with(ext));
  if (!library) return false;
  f->message = f->has_file = true;
  f->file = std::string(name);
  f->text = text;
  return true;
}

// A line of another form than the plain one: which form, if any.
Found Classify(std::string_view s) {
  if (size_t prefix = ProgramPrefix(s)) {
    Found f = AfterProgram(s.substr(prefix));
    if (f.message && !f.has_file && IsStatusText(f.text)) f.status = std::string(s.substr(0, prefix - 2));
    return f;
  }
  std::string_view level;
  if (size_t prefix = MakePrefix(s, &level)) return MakeLine(s.substr(prefix), level);
  Found f;
  if (LibraryLine(s, &f)) return f;
  size_t after = 0;
  if (s.substr(0, 2) == "(.") {  // a linker location without a file
    if (SectionLocationAt(":" + std::string(s), 0, &after)) {
      f.message = true;
      f.text = SkipBlankChars(s.substr(after - 1));
    }
    return f;
  }
  if (s.empty() || IsBlankChar(s[0])) return f;
  for (size_t at = s.find(':'); at != std::string_view::npos; at = s.find(':', at + 1)) {
    if (at == 0) continue;
    if (SectionLocationAt(s, at, &after)) {
      f.message = f.has_file = true;
      f.file = std::string(s.substr(0, at));
      f.text = SkipBlankChars(s.substr(after));
      return f;
    }
    int32_t line = 0, column = 0;
    if (!LineLocationAt(s, at, &line, &column, &after)) continue;
    std::string_view text = SkipBlankChars(s.substr(after));
    if (StartsWithAny(text, kWarningWords) || StartsWithAny(text, kNoteWords) || StartsWithAny(text, kErrorWords) ||
        StartsWithAny(text, kContextPhrases) || StartsWithAny(text, kLinkerPhrases)) {
      f.message = f.has_file = true;
      f.file = std::string(s.substr(0, at));
      f.line = line;
      f.column = column;
      f.text = text;
      return f;
    }
  }
  return f;
}

// The form read since the beginning, «^[^ \t]+:[0-9]+:[ \t]»: the first
// field (up to the first blank) ends in a colon, digits and a colon, with
// something before them.
bool IsPlainForm(std::string_view s) {
  size_t blank = 0;
  while (blank < s.size() && !IsBlankChar(s[blank])) ++blank;
  if (blank == s.size() || blank < 4 || s[blank - 1] != ':') return false;
  size_t p = blank - 1;
  while (p > 0 && IsDigitChar(s[p - 1])) --p;
  return p < blank - 1 && p >= 2 && s[p - 1] == ':';
}

bool AllDigits(const char* from, const char* to) {
  if (from >= to) return false;
  for (const char* p = from; p < to; ++p)
    if (!steps::IsDigit(*p)) return false;
  return true;
}

// The plain form: the first field is cut at its last colons, as always; a
// warning loses its word, a note or context line gets result 1.
ParserResult PlainForm(steps::Call& c, char* text) {
  // The first field ends at the first blank.
  char* blank = steps::SkipNonBlanks(text);
  char* after = *blank ? blank + 1 : blank;
  *blank = '\0';
  size_t len = std::strlen(text);
  if (len < 2 || text[len - 1] != ':') return steps::StandardExit(c);
  text[len - 1] = '\0';

  // Scan back for the colon before the line number, so that the file name
  // may hold colons itself (a drive letter).
  char* colon = std::strrchr(text, ':');
  if (!colon || colon == text) return steps::StandardExit(c);

  // «file:line:column:» - the field ends in two colon-separated numbers.
  char* before = colon;
  while (before > text && before[-1] != ':') --before;
  if (before > text && AllDigits(before, colon) && AllDigits(colon + 1, text + len - 1)) {
    if (before - 1 == text) return steps::StandardExit(c);  // no file name before the line
    ERRORCOLUMN(steps::ParseLong(colon + 1));
    *colon = '\0';
    colon = before - 1;
  }
  ERRORLINE(steps::ParseLong(colon + 1));
  *colon = '\0';

  if (steps::IsProgramName(text))
    steps::FileFromSourceBuffer();
  else
    ERRORSRCFILE(text);

  char* message = steps::SkipBlanks(after);
  if (steps::StartsWithNoCase(message, "warning")) {
    message = steps::SkipBlanks(message + 7);
    c.result = 1;
  } else {
    c.result = IsNote(message) ? 1 : 2;
  }
  ERRORMSGLINE(message);
  return steps::StandardExit(c);
}

// The errors of a walk, how many there were at the last status line, and
// at each make level's last one. A walk is told from the next by where the
// calls stand: a call in another buffer, or before the place the last call
// left, starts afresh.
struct Ledger {
  BufferHandle buffer = 0;
  int32_t end = 0;
  long errors = 0;
  long at_last_status = 0;
  std::vector<std::pair<std::string, long>> make_levels;

  void Begin() {
    if (GetCurrentBuffer() == buffer && GetOffset() >= end) return;
    *this = Ledger();
    buffer = GetCurrentBuffer();
  }
  // True when the step that a status line closes had an error. A
  // compiler's step began at the last status line of any driver. A make
  // level's began at that level's last status line that was reported (its
  // recipes ran the compilers whose status lines came between; make -j
  // prints the status lines of several failed jobs after all their
  // errors). When the step had none, the status line's own error, reported
  // next, belongs to it.
  bool StepHadError(const Found& f) {
    long* mark = &at_last_status;
    if (f.make_level) {
      mark = nullptr;
      for (auto& [name, at] : make_levels)
        if (name == f.status) mark = &at;
      if (!mark) mark = &make_levels.emplace_back(f.status, 0).second;
    }
    const bool had = errors > *mark;
    if (!had || !f.make_level) *mark = had ? errors : errors + 1;
    at_last_status = had ? errors : errors + 1;
    return had;
  }
  ParserResult Done(ParserResult result) {
    if (result == 2) ++errors;
    end = GetOffset();
    return result;
  }
};

Ledger g_ledger;

void ResetLedger() { g_ledger = Ledger(); }

}  // namespace

DOVIRIVA_STATE_RESET(ResetLedger);

DOVIRIVA_PARSER(GccErrorInfo, "_GCCERRORINFO") {
  steps::Call c;
  steps::ClearFields();
  g_ledger.Begin();
  // Lines of the forms that are no message are stepped over here, each once.
  for (;;) {
    if (!steps::FindMessage(kAnyForm)) return g_ledger.Done(steps::NotFoundExit(c));
    char* text = steps::ReadRest(c);
    if (!text) return g_ledger.Done(steps::StandardExit(c));
    if (IsPlainForm(text)) return g_ledger.Done(PlainForm(c, text));
    Found f = Classify(text);
    // A status line after an error of its step is none: StepHadError ends
    // the step either way, its mark past the error reported here if not.
    if (f.message && !(!f.status.empty() && g_ledger.StepHadError(f))) {
      ERRORSRCFILE(f.has_file ? f.file.c_str() : nullptr);
      ERRORLINE(f.line);
      ERRORCOLUMN(f.column);
      ERRORMSGLINE(std::string(f.text).c_str());
      c.result = f.status.empty() ? SeverityOf(f.text) : 2;
      return g_ledger.Done(steps::StandardExit(c));
    }
    c.Release(text);
    GotoLineEnd();
  }
}
