// The structured message of a parser's report: level, code and text.
//
// Every tool family has one entry in kFamilies: its name (a tool's
// descriptor names the family it belongs to), the severity words its lines
// carry (as printed, letter case included) and the level each stands for,
// the shapes of its message codes (RE2 patterns, the
// code as group 1), and for a few families the phrases that open a context
// line. Structure reads a message with its family's entry:
//
//  1. At the start of the message, behind blanks and separators, a severity
//     word and a code in either order ("error (dcc:1525): x", "Warning 522:
//     x", "PCC-02150: error at ..."); both are cut from the text together
//     with the punctuation around them.
//  2. Where the message carries no word, the output line is read before the
//     message's place in it (the parser cut the word off): the last severity
//     word there gives the level and the code behind it the code.
//  3. A code at the end of the message ("[-Wunused-variable]") when none was
//     found before, and trailers that are not part of the text, are cut.
//  4. The level: the message's own word or code letter, else a context
//     phrase (a note), else the line's word, else the result (1 warning,
//     2 error).
//
// A word counts only as a word of its own: a letter, digit or one of
// "_./\-" next to it makes it part of a name ("error.c", "AS86-E-UNDEF").
#include "host/message_words.h"

#include "host/descriptors.h"

#include <re2/re2.h>

#include <string.h>  // memmem

#include <cctype>
#include <memory>
#include <unordered_map>
#include <vector>

namespace host {

namespace {

enum class Level { kNone, kError, kWarning, kNote };

struct Word {
  std::string_view text;
  Level level;
};

// A code shape. `opens`: the code may open a message without a severity
// word before it; other shapes are read only right behind a word. A second
// group, where the shape has one, is a severity letter (Family::letters).
struct Shape {
  std::string_view pattern;
  bool opens = false;
};

struct Family {
  std::string_view name;  // what a tool's descriptor names (host/descriptors_table.cpp)
  std::vector<Word> words;
  std::vector<Shape> codes;
  std::vector<Word> letters;                 // severity letters inside codes
  std::vector<std::string_view> tail_codes;  // at the end of the message
  std::vector<std::string_view> trailers;    // cut from the end of the text
  std::vector<std::string_view> notes;       // phrases opening a context line
  // A word at the start of the message is the tool's only with a colon
  // behind it (and its code): «Error[Pe020]: x», not «Error message».
  bool word_needs_colon = false;
};

constexpr Level E = Level::kError;
constexpr Level W = Level::kWarning;
constexpr Level N = Level::kNote;

// Word lists several families share.
const std::vector<Word> kEnglishWords = {
    {"error", E},       {"Error", E}, {"ERROR", E}, {"fatal error", E}, {"Fatal error", E}, {"FATAL ERROR", E},
    {"fatal", E},       {"Fatal", E}, {"FATAL", E}, {"warning", W},     {"Warning", W},     {"WARNING", W}};

// The same words where the tool always prints a colon behind them, so that a
// text that merely begins with one ("error near x") keeps it.
const std::vector<Word> kColonWords = {
    {"error:", E},   {"Error:", E},   {"ERROR:", E},   {"fatal error:", E}, {"Fatal error:", E},
    {"fatal:", E},   {"Fatal:", E},   {"FATAL:", E},   {"warning:", W},     {"Warning:", W},
    {"WARNING:", W}, {"note:", N},    {"Note:", N},    {"info:", N},        {"Info:", N},
    {"remark:", N},  {"Remark:", N}};

// One letter before the message: E error, W warning, I information.
const std::vector<Word> kLetterWords = {{"E", E}, {"W", W}, {"I", N}, {"F", E}};

// Words followed by a message number.
const std::vector<Word> kNumberedWords = {{"Error", E},   {"ERROR", E},   {"error", E},  {"Warning", W},
                                         {"WARNING", W}, {"warning", W}, {"Message", N}};

const Shape kNumberCode{R"((\d+):?)"};  // "Error 40:", "ERROR 107:"

// The option gcc and clang name at the end of a warning: «[-Wunused]»,
// «; [-Rpass=inline]», and gcc's «[-fpermissive]» after an error that
// -fpermissive would make a warning. Read by hand (GnuOptionAtEnd) as the
// pattern reads it.
constexpr std::string_view kGnuOptionTail = R"([;,]?\s*\[(-[WRf][^\]\s]*)\])";

const std::vector<Family> kFamilies = {
    {.name = "GNU",
     .words = {{"fatal error:", E}, {"error:", E}, {"Error:", E}, {"internal compiler error:", E},
               {"warning:", W}, {"Warning:", W}, {"note:", N}, {"NOTE:", N}, {"remark:", N},
               // make's own errors at a makefile's line: «Makefile:3: *** missing separator.  Stop.»
               {"***", E}},
     .tail_codes = {kGnuOptionTail},
     .trailers = {R"(\.\s+Stop\.)"},
     .notes = {"required from", "required by substitution of", "recursively required from",
               "recursively required by substitution of", "instantiated from", "In instantiation of",
               "in 'constexpr' expansion of", "in constexpr expansion of"}},
    {.name = "Diab",
     .words = {{"fatal error", E}, {"error", E}, {"warning", W}, {"info", N}, {"catastrophic error", E}},
     .codes = {{R"(\((\w+:\d+)\))"}}},
    {.name = "IAR",
     .words = {{"Error", E}, {"Fatal Error", E}, {"Fatal error", E}, {"Internal Error", E}, {"Warning", W},
               {"Remark", N}, {"error", E}, {"fatal error", E}, {"warning", W}, {"remark", N}},
     .codes = {{R"(\[(\w+)\])"}},
     .word_needs_colon = true},
    {.name = "HICROSS",
     .words = {{"ERROR", E}, {"FATAL", E}, {"WARNING", W}, {"INFORMATION", N}, {"Error", E}, {"Warning", W}},
     .codes = {{R"(([A-Z]\d{4}))"}}},
    {.name = "Microsoft",
     .words = {{"fatal error", E}, {"error", E}, {"ERROR", E}, {"Command line error", E}, {"warning", W},
               {"WARNING", W}, {"Command line warning", W}, {"note", N}},
     .codes = {{R"(([A-Z]+\d+))"}},
     .trailers = {R"(\[[^\]]*\.(?:vcxproj|vcproj|csproj|proj)\])"}},
    {.name = "Watcom",
     .words = {{"Error!", E}, {"Warning!", W}, {"Note!", N}},
     .codes = {{R"(([EWN]\d+))"}}},
    {.name = "Watcom FORTRAN",
     .words = {{"*ERR*", E}, {"*WRN*", W}, {"*EXT*", W}},
     .codes = {{R"(([A-Z]{2}-\d{2}))"}}},
    {.name = "IBM",
     .words = {{"error", E}, {"severe error", E}, {"unrecoverable error", E}, {"warning", W},
               {"informational", N}},
     .codes = {{R"(([A-Z]{3}\d{1,4}))"}}},
    {.name = "Delphi",
     .words = {{"Error", E}, {"Fatal", E}, {"Warning", W}, {"Hint", N}, {"Hint warning", N}},
     .codes = {{R"(([EWHF]\d{4}))"}}},
    {.name = "PC-lint",
     .words = {{"Error", E}, {"Fatal Error", E}, {"Warning", W}, {"Info", N}, {"Note", N}, {"Elective Note", N}},
     .codes = {kNumberCode}},
    {.name = "Texas Instruments",
     .words = {{"error", E}, {"fatal error", E}, {"ERROR", E}, {"ERROR!", E}, {"INTERNAL ERROR", E},
               {"warning", W}, {"WARNING", W}, {"WARNING!", W}, {"remark", N}},
     .codes = {{R"((#\d+(?:-[DW])?))"}, {R"(\[(([EWIF])\d+)\])", true}},
     .letters = {{"E", E}, {"F", E}, {"W", W}, {"I", N}}},
    {.name = "Oracle",
     .words = {{"Semantic error", E}, {"Error", E}, {"error", E}, {"Warning", W}, {"warning", W}},
     .codes = {{R"(((?:PCC|PCB|ORA|PLS|SQL)-(?:([SEWIF])-)?\d+))", true}},
     .letters = {{"S", E}, {"E", E}, {"F", E}, {"W", W}, {"I", N}}},
    {.name = "ARM",
     .words = {{"Error", E}, {"error", E}, {"Serious error", E}, {"Fatal error", E}, {"Internal fault", E},
               {"Warning", W}, {"warning", W}, {"remark", N}},
     .codes = {{R"((#\d+(?:-[DW])?))"}}},
    {.name = "Intel",
     .words = {{"ERROR", E}, {"FATAL ERROR", E}, {"error", E}, {"WARNING", W}, {"warning", W}, {"REMARK", N}},
     .codes = {{R"((#\d+))"}, {R"(([A-Z]\d+))"}, kNumberCode}},
    {.name = "Intel iC-96",  // the number behind the word is a line, not a code
     .words = {{"error", E}, {"ERROR", E}, {"warning", W}, {"WARNING", W}, {"Remark", N}, {"REMARK", N}}},
    {.name = "Microtec",
     .words = {{"(E)", E}, {"(F)", E}, {"(W)", W}, {"(I)", N}}},
    {.name = "Microtec assemblers",
     .words = {{"ERROR", E}, {"WARNING", W}},
     .codes = {{R"(\((\d+)\))"}}},
    {.name = "numbered words",
     .words = kNumberedWords,
     .codes = {kNumberCode, {R"(\[(\d+)\])"}}},
    {.name = "PowerBASIC",  // the code opens the message, the word stands before it
     .words = kNumberedWords,
     .codes = {{R"((\d+):)", true}}},
    {.name = "letters",
     .words = kLetterWords},
    {.name = "PPL",
     .words = kLetterWords,
     .codes = {kNumberCode}},
    {.name = "words with a colon",
     .words = kColonWords},
    {.name = "English words",
     .words = kEnglishWords},
    {.name = "CrossCode",
     .words = {{"error", E}, {"warning", W}, {"info", N}}},
    {.name = "CFW",
     .words = {{"ERROR!", E}, {"CAUTION!", W}, {"WARNING!", W}}},
    {.name = "Whitesmiths",
     .words = {{"#error", E}, {"#warning", W}}},
    {.name = "Symantec German",
     .words = {{"schwerer Fehler", E}, {"Fehler", E}, {"Warnung", W}}},
    {.name = "Organon",
     .codes = {{R"(([A-Z0-9]+-([EWIF])-[A-Z0-9]+))", true}},
     .letters = {{"E", E}, {"F", E}, {"W", W}, {"I", N}}},
    {.name = "ViewLogic",
     .words = {{"Error", E}, {"Warning", W}},
     .codes = {{R"(<(\d+)>)"}}},
    {.name = "VLC",
     .codes = {{R"((([EW])\d+))", true}, {R"(\[(([EW])\d+)\])", true}},
     .letters = {{"E", E}, {"W", W}}},
};

// --- reading ------------------------------------------------------------------

bool IsAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// A character that makes a word next to it part of a name.
bool JoinsWord(char c) { return IsAlnum(c) || c == '_' || c == '.' || c == '/' || c == '\\' || c == '-'; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Blanks and the separators that stand between a location, a severity word
// or a code and the message: ':', ';', ',', '!' and a dash (or a run of
// them) that is a word of its own, not the start of an option ("-lfoo").
size_t SkipSeparators(std::string_view s, size_t p) {
  while (p < s.size()) {
    char c = s[p];
    if (IsBlank(c) || c == ':' || c == ';' || c == ',' || c == '!') {
      ++p;
    } else if (c == '-') {
      size_t q = p;
      while (q < s.size() && s[q] == '-') ++q;
      if (q < s.size() && !IsBlank(s[q])) break;
      p = q;
    } else {
      break;
    }
  }
  return p;
}

// The word w stands at s[at] as a word of its own.
bool WordFits(std::string_view s, size_t at, std::string_view w) {
  if (s.compare(at, w.size(), w) != 0) return false;
  if (IsAlnum(w.front()) && at > 0 && JoinsWord(s[at - 1])) return false;
  size_t end = at + w.size();
  if (IsAlnum(w.back()) && end < s.size() && JoinsWord(s[end])) return false;
  return true;
}

const char* LevelName(Level l) {
  switch (l) {
    case Level::kError: return "error";
    case Level::kWarning: return "warning";
    case Level::kNote: return "note";
    case Level::kNone: break;
  }
  return nullptr;
}

// A pattern matched at the end of a message. Where its shape ends in an
// escaped character («\]», «Stop\.»), a message whose last byte but
// trailing blanks is another cannot match, and the engine is not asked.
struct AtEnd {
  std::unique_ptr<RE2> re;
  char last = 0;  // the character the shape ends in, 0 when not one
  bool gnu_option = false;  // kGnuOptionTail
};

struct Compiled {
  const Family* family;
  std::vector<std::unique_ptr<RE2>> codes;  // matched at a position
  std::vector<AtEnd> tails;  // shape, blanks, end of text
  std::vector<AtEnd> trailers;
};

std::unique_ptr<RE2> Compile(std::string pattern) {
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingLatin1);  // messages are bytes
  options.set_log_errors(false);
  auto re = std::make_unique<RE2>(pattern, options);
  return re;
}

struct Tables {
  std::vector<Compiled> families;
  std::unordered_map<std::string, size_t> by_tool;  // lower-case tool name

  Tables() {
    for (const Family& f : kFamilies) {
      Compiled c{&f, {}, {}, {}};
      for (const Shape& s : f.codes) c.codes.push_back(Compile(std::string(s.pattern)));
      for (std::string_view t : f.tail_codes) c.tails.push_back(CompileAtEnd(t));
      for (std::string_view t : f.trailers) c.trailers.push_back(CompileAtEnd(t));
      families.push_back(std::move(c));
    }
    for (const ParserDescriptor& d : ParserDescriptors()) {
      if (d.family.empty()) continue;
      for (size_t i = 0; i < families.size(); ++i)
        if (families[i].family->name == d.family) by_tool.emplace(Lower(d.name), i);
    }
  }

  static AtEnd CompileAtEnd(std::string_view shape) {
    std::string_view tail = shape;
    // Groups closed at the end, not an escaped parenthesis.
    while (tail.ends_with(")") && !tail.ends_with("\\)")) tail.remove_suffix(1);
    const bool escaped =
        tail.size() >= 2 && tail[tail.size() - 2] == '\\' && std::ispunct(static_cast<unsigned char>(tail.back()));
    return {Compile("(?:" + std::string(shape) + R"()\s*$)"), escaped ? tail.back() : '\0', shape == kGnuOptionTail};
  }

  static std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  }

  // The family of a tool; the last tool asked for on this thread is
  // answered first, as a walk asks for the same one at every message.
  const Compiled* Find(std::string_view tool) const {
    thread_local std::string last_tool;
    thread_local const Compiled* last_found = nullptr;
    thread_local const Tables* last_tables = nullptr;
    if (last_tables == this && last_found && tool == last_tool) return last_found;
    auto it = by_tool.find(Lower(tool));
    const Compiled* found = it == by_tool.end() ? nullptr : &families[it->second];
    last_tool = tool;
    last_found = found;
    last_tables = this;
    return found;
  }
};

const Tables& TheTables() {
  static const Tables tables;
  return tables;
}

// The longest family word at s[p]; its length, or 0.
size_t WordAt(const Family& f, std::string_view s, size_t p, Level* level) {
  size_t best = 0;
  for (const Word& w : f.words)
    if (w.text.size() > best && WordFits(s, p, w.text)) {
      best = w.text.size();
      *level = w.level;
    }
  return best;
}

Level LetterLevel(const Family& f, std::string_view letter) {
  for (const Word& w : f.letters)
    if (w.text == letter) return w.level;
  return Level::kNone;
}

// A code shape matched at s[p] (shapes that need a word only when
// after_word); the end of the match, or npos.
size_t CodeAt(const Compiled& c, std::string_view s, size_t p, bool after_word, std::optional<std::string>* code,
              Level* letter) {
  for (size_t i = 0; i < c.codes.size(); ++i) {
    if (!after_word && !c.family->codes[i].opens) continue;
    re2::StringPiece g[3];
    int n = std::min(3, c.codes[i]->NumberOfCapturingGroups() + 1);
    if (!c.codes[i]->Match(re2::StringPiece(s.data(), s.size()), p, s.size(), RE2::ANCHOR_START, g, n)) continue;
    *code = std::string(g[1].data(), g[1].size());
    if (n == 3 && !g[2].empty()) *letter = LetterLevel(*c.family, std::string_view(g[2].data(), g[2].size()));
    return static_cast<size_t>(g[0].data() + g[0].size() - s.data());
  }
  return std::string_view::npos;
}

// The last severity word of the family in text (the one that ends last, the
// longest of those): its level, and the code right behind it.
Level LineWord(const Compiled& c, std::string_view text, std::optional<std::string>* code) {
  // From the end back: the first place where a word ends is the last one,
  // and the longest word that ends there wins. The word sits just before
  // the message as a rule, so the scan stops after a byte or two.
  size_t best_len = 0, best_at = 0;
  Level level = Level::kNone;
  for (size_t end = text.size(); end > 0 && level == Level::kNone; --end) {
    for (const Word& w : c.family->words) {
      const size_t n = w.text.size();
      if (n > end || n <= best_len || text[end - 1] != w.text.back() || !WordFits(text, end - n, w.text)) continue;
      best_len = n;
      best_at = end - n;
      level = w.level;
    }
  }
  if (level != Level::kNone) {
    if (!*code) {
      Level ignored = Level::kNone;
      CodeAt(c, text, SkipSeparators(text, best_at + best_len), true, code, &ignored);
    }
    return level;
  }
  // A code that carries its severity letter, anywhere: the last one.
  for (size_t i = 0; i < c.codes.size(); ++i) {
    if (c.codes[i]->NumberOfCapturingGroups() < 2) continue;
    re2::StringPiece g[3];
    re2::StringPiece input(text.data(), text.size());
    size_t pos = 0;
    while (pos < text.size() && c.codes[i]->Match(input, pos, text.size(), RE2::UNANCHORED, g, 3)) {
      Level l = LetterLevel(*c.family, std::string_view(g[2].data(), g[2].size()));
      if (l != Level::kNone) {
        level = l;
        *code = std::string(g[1].data(), g[1].size());
      }
      size_t end = static_cast<size_t>(g[0].data() + g[0].size() - text.data());
      pos = end > pos ? end : pos + 1;
    }
    if (level != Level::kNone) return level;
  }
  return Level::kNone;
}

// RE2's \s.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// kGnuOptionTail and blanks at the end of s, the match starting at p or
// later: where it starts and the option. The closing bracket is the last
// byte but blanks; the option runs back from it over bytes that are neither
// ']' nor blanks, and the leftmost "[-W", "[-R" or "[-f" in that run opens it; the
// blanks and a ';' or ',' before the bracket belong to the match.
bool GnuOptionAtEnd(std::string_view s, size_t p, size_t* end, std::optional<std::string>* code) {
  size_t close = s.size();
  while (close > p && IsSpace(s[close - 1])) --close;
  if (close == p || s[close - 1] != ']') return false;
  --close;
  size_t run = close;
  while (run > p && s[run - 1] != ']' && !IsSpace(s[run - 1])) --run;
  size_t open = run;
  while (open + 3 <= close &&
         !(s[open] == '[' && s[open + 1] == '-' && (s[open + 2] == 'W' || s[open + 2] == 'R' || s[open + 2] == 'f')))
    ++open;
  if (open + 3 > close) return false;
  size_t start = open;
  while (start > p && IsSpace(s[start - 1])) --start;
  if (start > p && (s[start - 1] == ';' || s[start - 1] == ',')) --start;
  if (code) *code = std::string(s.substr(open + 1, close - open - 1));
  *end = start;
  return true;
}

// Cuts a match of the pattern at the end of s[p, *end); the match, or false.
bool CutAtEnd(const AtEnd& at_end, std::string_view s, size_t p, size_t* end, std::optional<std::string>* code) {
  if (at_end.gnu_option && *end == s.size()) return GnuOptionAtEnd(s, p, end, code);
  if (at_end.last) {
    size_t last = *end;
    while (last > p && IsSpace(s[last - 1])) --last;
    if (last == p || s[last - 1] != at_end.last) return false;
  }
  const RE2& re = *at_end.re;
  re2::StringPiece g[2];
  int n = std::min(2, re.NumberOfCapturingGroups() + 1);
  if (!re.Match(re2::StringPiece(s.data(), s.size()), p, *end, RE2::UNANCHORED, g, n)) return false;
  if (code && n == 2) *code = std::string(g[1].data(), g[1].size());
  *end = static_cast<size_t>(g[0].data() - s.data());
  return true;
}

// Where needle last occurs in hay, or npos: at the end (where a message
// usually stands) at once, else with the two-way search of memmem over both
// texts reversed, so that no text makes the search quadratic.
size_t LastOccurrence(std::string_view hay, std::string_view needle) {
  if (needle.size() > hay.size()) return std::string_view::npos;
  if (hay.substr(hay.size() - needle.size()) == needle) return hay.size() - needle.size();
  std::string h(hay.rbegin(), hay.rend()), n(needle.rbegin(), needle.rend());
  const void* at = memmem(h.data(), h.size(), n.data(), n.size());
  if (!at) return std::string_view::npos;
  size_t reversed = static_cast<size_t>(static_cast<const char*>(at) - h.data());
  return hay.size() - reversed - needle.size();
}

std::string_view TrimTrailingBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

Level LevelOfResult(int result) {
  if (result == 0) return Level::kNone;
  return result == 1 ? Level::kWarning : Level::kError;
}

}  // namespace

const char* FamilyOf(std::string_view tool) {
  const Compiled* c = TheTables().Find(tool);
  return c ? c->family->name.data() : nullptr;
}

std::vector<std::string_view> FamilyMembers() {
  std::vector<std::string_view> out;
  for (const ParserDescriptor& d : ParserDescriptors())
    if (!d.family.empty()) out.push_back(d.name);
  return out;
}

Structured Structure(std::string_view tool, int result, const char* message, std::string_view line) {
  Structured out;
  Structure(tool, result, message, line, &out);
  return out;
}

// True when a colon follows at s[q], behind blanks and a bracketed code.
bool ColonBehind(std::string_view s, size_t q) {
  while (q < s.size() && IsBlank(s[q])) ++q;
  if (q < s.size() && s[q] == '[') {
    size_t close = s.find(']', q);
    if (close == std::string_view::npos) return false;
    q = close + 1;
  }
  while (q < s.size() && IsBlank(s[q])) ++q;
  return q < s.size() && s[q] == ':';
}

void Structure(std::string_view tool, int result, const char* message, std::string_view line, Structured* into) {
  Structured& out = *into;
  out.level = nullptr;
  out.code.reset();
  out.text.clear();
  std::string_view s = message ? std::string_view(message) : std::string_view();
  size_t p = SkipSeparators(s, 0);
  const Compiled* c = TheTables().Find(tool);
  if (!c) {
    out.level = LevelName(LevelOfResult(result));
    out.text.assign(s.substr(p));
    return;
  }
  const size_t start = p;

  // 1. Word and code at the start, in either order.
  Level own = Level::kNone, letter = Level::kNone;
  bool word = false;
  for (int round = 0; round < 3; ++round) {
    Level l = Level::kNone;
    if (!word) {
      if (size_t len = WordAt(*c->family, s, p, &l); len && (!c->family->word_needs_colon || ColonBehind(s, p + len))) {
        word = true;
        own = l;
        p = SkipSeparators(s, p + len);
        continue;
      }
    }
    if (!out.code) {
      size_t end = CodeAt(*c, s, p, word, &out.code, &letter);
      if (end != std::string_view::npos) {
        p = SkipSeparators(s, end);
        continue;
      }
    }
    break;
  }
  if (own == Level::kNone) own = letter;

  // 2. The line before the message, where the message carries no word.
  Level from_line = Level::kNone;
  if (own == Level::kNone && !line.empty()) {
    std::string_view rest = s.substr(start);
    size_t at = rest.empty() ? line.size() : LastOccurrence(line, rest);
    if (at != std::string_view::npos) from_line = LineWord(*c, line.substr(0, at), &out.code);
  }

  // 3. A code at the end; trailers.
  size_t end = s.size();
  if (!out.code)
    for (const AtEnd& tail : c->tails)
      if (CutAtEnd(tail, s, p, &end, &out.code)) break;
  for (const AtEnd& trailer : c->trailers) CutAtEnd(trailer, s, p, &end, nullptr);
  std::string_view text = TrimTrailingBlanks(s.substr(p, end > p ? end - p : 0));
  out.text.assign(text);

  // 4. The level.
  Level level = own;
  if (level == Level::kNone)
    for (std::string_view phrase : c->family->notes)
      if (text.substr(0, phrase.size()) == phrase) level = Level::kNote;
  if (level == Level::kNone) level = from_line;
  if (level == Level::kNone || result == 0) level = LevelOfResult(result);
  out.level = LevelName(level);
}

}  // namespace host
