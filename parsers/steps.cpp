/*
 * Finds a tool's message line in the host's buffer, reads it into strings a Call owns, takes it
 * apart and reports file, line, column and message to the host. SkipUncutLines runs a parser body
 * and repeats it further down while a found line yields no result. It learns of that line through
 * g_match, which FindMessage sets and the two not-found exits clear, so the body's choice of
 * search and exit decides whether the walk goes on. Between those ends, Tokens copies fields out
 * of an unchanged text, while the Cut functions write NULs into the line itself.
 */
#include "parsers/steps.h"

#include <cstring>
#include <string_view>
#include <strings.h>

namespace steps {

Call::~Call() {
  for (char* s : owned_) FreeString(s);
  FreeMemory(block_);
}

char* Call::WorkBlock() {
  // A block left by kWholeTokens is reused only when it is large enough: one of 81 bytes, made for
  // an 80-character line, is replaced by a block of 1024.
  if (block_ && block_size_ >= kWorkBlockSize) return block_;
  return FreshBlock(kWorkBlockSize);
}

// The earlier block is freed first, so a token pointer from an earlier cutter of the same call is
// dead after this. AllocMemory takes a 16-bit size: without the limit a request for 65536 bytes
// would wrap to 0.
char* Call::FreshBlock(size_t size) {
  FreeMemory(block_);
  block_ = size <= UINT16_MAX ? static_cast<char*>(AllocMemory(static_cast<uint16_t>(size))) : nullptr;
  block_size_ = block_ ? size : 0;
  return block_;
}

char* Call::Keep(char* s) {
  if (s) owned_.push_back(s);
  return s;
}

// Taking the string off the list keeps the destructor from freeing it a second time. The last
// entry fills the gap, so the order of the list is not kept, and the caller's pointer becomes
// null.
void Call::Release(char*& s) {
  if (!s) return;
  for (char*& owned : owned_) {
    if (owned == s) {
      owned = owned_.back();
      owned_.pop_back();
      break;
    }
  }
  FreeString(s);
  s = nullptr;
}

void ClearFields() {
  ERRORLINE(0);
  ERRORCOLUMN(0);
}

void ClearAllFields() {
  ClearFields();
  ERRORMSGLINE(nullptr);
}

namespace {

// The message line the running body's last FindMessage found (its buffer
// and the cursor offset the search left), or none.
struct Match {
  BufferHandle buffer = 0;
  // -1 lies before every cursor offset, so an empty Match fails the test against the start of a
  // run.
  int32_t offset = -1;
};
Match g_match;

}  // namespace

bool FindMessage(const char* pattern, int32_t flags, int32_t* length) {
  bool found = SearchBuffer(pattern, flags, length) != 0;
  // The offset is taken right after the search, before the body moves the cursor to read other
  // lines.
  g_match = found ? Match{GetCurrentBuffer(), GetOffset()} : Match{};
  return found;
}

ParserResult SkipUncutLines(ParserResult (*body)()) {
  const Match outer = g_match;  // a parser that calls another keeps its own
  const BufferHandle buffer = GetCurrentBuffer();
  ParserResult result = 0;
  int32_t first_end = -1;  // where the first run left the cursor
  for (;;) {
    const int32_t start = GetOffset();
    g_match = Match{};
    result = body();
    // A body that changed the current buffer also ends the loop, since the offsets kept here
    // belong to the buffer the call began in.
    if (result != 0 || GetCurrentBuffer() != buffer) break;
    if (first_end < 0) first_end = GetOffset();
    // A match before the start of this run, as a backward search can give, counts as none. Going
    // on from it could reach the same lines again and the loop might not end.
    if (g_match.buffer != buffer || g_match.offset < start) {
      // No further message: the cursor as the first run left it, as if
      // the skipped lines had not been read.
      SetOffset(first_end);
      break;
    }
    // The body may have left the cursor on another line, so the step down is counted from the
    // message line itself.
    SetOffset(g_match.offset);
    if (!LineDown(1)) {
      SetOffset(first_end);
      break;
    }
    GotoLineStart();
  }
  g_match = outer;
  return result;
}

char* OpenMessage(Call& c, Clear clear, const char* pattern, int32_t flags, NotFound not_found) {
  if (clear == Clear::kFields) ClearFields();
  if (clear == Clear::kAllFields) ClearAllFields();
  if (!FindMessage(pattern, flags)) {
    c.result = not_found == NotFound::kToLineEnd ? NotFoundExit(c) : QuietNotFoundExit(c);
    return nullptr;
  }
  char* text = ReadRest(c);
  // The match stays recorded here, unlike on the not-found path, so with a result of 0
  // SkipUncutLines goes on below this line.
  if (!text) c.result = StandardExit(c);
  return text;
}

bool OtherFormFirst(const char* described, int32_t described_flags, const char* other, int32_t other_flags) {
  const int32_t start = GetOffset();
  const bool has_described = SearchBuffer(described, described_flags, nullptr) != 0;
  const int32_t described_line = GetLine();
  SetOffset(start);
  const bool has_other = SearchBuffer(other, other_flags, nullptr) != 0;
  const int32_t other_line = GetLine();
  SetOffset(start);
  // The line numbers are compared only when both searches matched, and the strict comparison gives
  // a line that both match to the described form.
  return has_other && (!has_described || other_line < described_line);
}

ParserResult ReadOtherForm(const char* pattern, int32_t flags, LineReader read) {
  Call c;
  ClearFields();
  if (!FindMessage(pattern, flags)) return NotFoundExit(c);
  GotoLineStart();
  char* line = ReadRest(c);
  if (line) c.result = read(c, line);
  return StandardExit(c);
}

// No search is made here, so g_match still names the line the caller's own FindMessage found; a 0
// from read lets the walk skip that line.
ParserResult ReadOtherFormHere(Call& c, LineReader read) {
  GotoLineStart();
  char* line = ReadRest(c);
  c.result = line ? read(c, line) : 0;
  return StandardExit(c);
}

ParserResult StandardExit(Call& call) {
  GotoLineEnd();
  return call.result;
}

ParserResult StayExit(Call& call) { return call.result; }

ParserResult NotFoundExit(Call&) {
  GotoLineEnd();
  // Forgetting the match is what ends the walk: SkipUncutLines would otherwise take the 0 for a
  // line that could not be cut and run the body again.
  g_match = Match{};
  return 0;
}

ParserResult QuietNotFoundExit(Call&) {
  g_match = Match{};
  return 0;
}

char* ReadRest(Call& call) { return call.Keep(GetLineText(kMaxLine)); }

char* ReadWholeLine(Call& call) {
  PushPosition();
  GotoLineStart();
  char* text = call.Keep(GetLineText(kMaxLine));
  PopPosition();
  return text;
}

static char* ReadNeighbour(Call& call, bool restore, int16_t (*move)(int32_t)) {
  if (restore) PushPosition();
  char* text = nullptr;
  if (move(1)) {
    GotoLineStart();
    text = call.Keep(GetLineText(kMaxLine));
  }
  // Runs after a failed move too, so that each PushPosition is matched by a PopPosition.
  if (restore) PopPosition();
  return text;
}

char* ReadLineAbove(Call& call, bool restore) { return ReadNeighbour(call, restore, LineUp); }
char* ReadLineBelow(Call& call, bool restore) { return ReadNeighbour(call, restore, LineDown); }

bool IsBlank(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char* SkipBlanks(char* p) {
  while (IsBlank(static_cast<unsigned char>(*p))) ++p;
  return p;
}
// The const_cast is sound because the shared body only moves the pointer and writes nothing; the
// other const overloads rest on the same rule.
const char* SkipBlanks(const char* p) { return SkipBlanks(const_cast<char*>(p)); }

char* SkipNonBlanks(char* p) {
  while (*p && !IsBlank(static_cast<unsigned char>(*p))) ++p;
  return p;
}
const char* SkipNonBlanks(const char* p) { return SkipNonBlanks(const_cast<char*>(p)); }

// Reads blanks, one sign and the digits up to the first other character: " 12)" gives 12, and a
// text without digits gives 0. The sum is unsigned, so a long number wraps instead of overflowing
// a signed type: 4294967297 gives 1.
int32_t ParseLong(const char* p) {
  if (!p) return 0;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  uint32_t value = 0;
  while (*p >= '0' && *p <= '9') value = value * 10u + static_cast<uint32_t>(*p++ - '0');
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

char* CutAtFirst(char* s, char c) {
  char* at = s ? std::strchr(s, c) : nullptr;
  // strchr finds the terminating NUL when c is 0, and the pointer returned would then lie behind
  // the text; the test on c prevents that.
  if (!at || !c) return nullptr;
  *at = '\0';
  return at + 1;
}

char* CutAtLast(char* s, char c) {
  char* at = s ? std::strrchr(s, c) : nullptr;
  if (!at || !c) return nullptr;
  *at = '\0';
  return at + 1;
}

bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsPunctuation(int c) { return c > ' ' && c < 127 && !IsLetter(c) && !IsDigit(c); }

char* RunTo(char* p, char c) {
  while (*p && *p != c) ++p;
  return p;
}

char* RunToDigit(char* p) {
  while (*p && !IsDigit(static_cast<unsigned char>(*p))) ++p;
  return p;
}

char* RunToLetter(char* p) {
  while (*p && !IsLetter(static_cast<unsigned char>(*p))) ++p;
  return p;
}

char* RunToAny(char* p, const char* set) {
  while (*p && !std::strchr(set, *p)) ++p;
  return p;
}

char* StepOver(char* p, size_t n) {
  while (n-- > 0 && *p) ++p;
  return p;
}
const char* StepOver(const char* p, size_t n) { return StepOver(const_cast<char*>(p), n); }

// The test of *p must come first: strchr finds the NUL that ends set, so the terminator of the
// text would count as a member and the loop would run on past it. RunToAny needs the same test to
// stop at the end.
char* SkipSet(char* p, const char* set) {
  while (*p && std::strchr(set, *p)) ++p;
  return p;
}
const char* SkipSet(const char* p, const char* set) { return SkipSet(const_cast<char*>(p), set); }

char* SkipDigits(char* p) {
  while (IsDigit(static_cast<unsigned char>(*p))) ++p;
  return p;
}

char* SkipWord(char* p) { return SkipBlanks(SkipNonBlanks(p)); }

char* MessageBehind(char* p, char c) {
  p = RunTo(p, c);
  if (!*p) return nullptr;
  return SkipBlanks(p + 1);
}

// Only the one blank overwritten is passed, so further blanks stay in front of the text returned.
char* CutWord(char* p) {
  char* end = SkipNonBlanks(p);
  if (!*end) return end;
  *end = '\0';
  return end + 1;
}

char* MatchIn(char* text, const char* pattern, int32_t flags) {
  int32_t at = MatchString(pattern, text, static_cast<int16_t>(flags), nullptr);
  // MatchString counts positions from 1, so a match at 1 is text itself and 0 or less means no
  // match.
  return at > 0 ? text + at - 1 : nullptr;
}

char* CutHere(char* p) {
  if (!*p) return p;
  *p = '\0';
  return p + 1;
}

Tokens::Tokens(Call& call, const char* text, TokenBlock kind) {
  if (!text) return;
  block = kind == kWholeTokens ? call.FreshBlock(std::strlen(text) + 1) : call.WorkBlock();
  // Leaving here keeps rest null, and a null rest is what makes every later cut fail.
  if (!block) return;
  size_ = kind == kWholeTokens ? std::strlen(text) + 1 : kWorkBlockSize;
  rest = text;
}

// With the delimiters " \t():" the rest "a.c(12): text" gives "a.c" and leaves "12): text"; the
// next cut gives "12" and leaves "text". The start is saved because Skip, which does the test and
// the move, changes rest.
char* Tokens::Next(const char* delimiters) {
  const char* start = rest;
  if (!Skip(delimiters)) return nullptr;
  const char* delims = delimiters ? delimiters : "";
  start += std::strspn(start, delims);
  size_t n = std::strcspn(start, delims);
  size_t copy = n < size_ - 1 ? n : size_ - 1;
  std::memcpy(block, start, copy);
  block[copy] = '\0';
  return block;
}

// After the last token rest points at the empty end of the text, not null; it becomes null only
// when a further cut finds nothing. Null delimiters make the whole rest one token.
bool Tokens::Skip(const char* delimiters) {
  if (!rest) return false;
  const char* delims = delimiters ? delimiters : "";
  const char* p = rest + std::strspn(rest, delims);
  if (!*p) {
    rest = nullptr;
    return false;
  }
  p += std::strcspn(p, delims);
  rest = p + std::strspn(p, delims);
  return true;
}

bool Tokens::NextFile(const char* delimiters) {
  char* file = Next(delimiters);
  if (file) ERRORSRCFILE(file);
  return file != nullptr;
}

bool Tokens::NextLine(const char* delimiters) {
  char* line = Next(delimiters);
  ReportLine(line);
  return line != nullptr;
}

bool Tokens::NextColumn(const char* delimiters) {
  char* column = Next(delimiters);
  ReportColumn(column);
  return column != nullptr;
}

bool Tokens::RestStartsWith(const char* prefix) const {
  return rest && prefix && std::strncmp(rest, prefix, std::strlen(prefix)) == 0;
}

bool Tokens::RestStartsWithDigit() const { return rest && IsDigit(static_cast<unsigned char>(*rest)); }

void Tokens::SkipRestOf(const char* set) {
  if (rest && set) rest += std::strspn(rest, set);
}

bool StartsWith(const char* text, const char* keyword) {
  return text && keyword && std::strncmp(text, keyword, std::strlen(keyword)) == 0;
}

bool StartsWithNoCase(const char* text, const char* keyword) {
  return text && keyword && strncasecmp(text, keyword, std::strlen(keyword)) == 0;
}

bool EqualsNoCase(const char* text, const char* keyword) {
  return text && keyword && strcasecmp(text, keyword) == 0;
}

ParserResult LeadingSeverity(const char* text, const char* error_word, const char* warning_word,
                             size_t* length) {
  ParserResult result = 0;
  size_t n = 0;
  // Only the beginning is compared, so "ERRORS" counts as "ERROR" here, other than in LeadingWord.
  if (StartsWith(text, error_word)) {
    result = 2;
    n = std::strlen(error_word);
  } else if (StartsWith(text, warning_word)) {
    result = 1;
    n = std::strlen(warning_word);
  }
  if (length) *length = n;
  return result;
}

ParserResult ErrorOrWarning(const char* word) {
  if (StartsWithNoCase(word, "error")) return 2;
  if (StartsWithNoCase(word, "warning")) return 1;
  return 0;
}

ParserResult LeadingWord(const char* text, const SeverityWord* words, size_t* length) {
  if (length) *length = 0;
  if (!text) return 0;
  for (const SeverityWord* w = words; w->word; ++w) {
    size_t n = std::strlen(w->word);
    // A word followed by a letter does not end the search: "errors" fails on "error" but may still
    // match a later entry. Reading text[n] stays within the text, as its first n characters have
    // just matched.
    if (StartsWithNoCase(text, w->word) && !IsLetter(static_cast<unsigned char>(text[n]))) {
      if (length) *length = n;
      return w->result;
    }
  }
  return 0;
}

// The name in front of a location, cut off at end with the blanks around it
// dropped; null, with nothing cut, when there is none.
static char* LocationName(char* start, char* end) {
  char* name = SkipBlanks(start);
  // When only blanks precede the location, SkipBlanks stops at end itself, and the line is left
  // uncut.
  if (name >= end) return nullptr;
  *end = '\0';
  TrimEnd(name);
  return name;
}

char* CutParenLocation(char* line, char** file, int32_t* number, int32_t* column) {
  for (char* open = std::strchr(line, '('); open; open = std::strchr(open + 1, '(')) {
    char* p = open + 1;
    if (!IsDigit(static_cast<unsigned char>(*p))) continue;
    char* line_digits = p;
    p = SkipDigits(p);
    char* column_digits = nullptr;
    if (*p == ',' && IsDigit(static_cast<unsigned char>(p[1]))) {
      column_digits = p + 1;
      p = SkipDigits(p + 1);
    }
    if (*p != ')') continue;
    char* colon = SkipSet(p + 1, " \t");
    if (*colon != ':') continue;
    int32_t at_line = ParseLong(line_digits);
    int32_t at_column = column_digits ? ParseLong(column_digits) : 0;
    char* name = LocationName(line, open);
    // The outputs are written only after this test, so a null result leaves the caller's variables
    // as they were.
    if (!name) return nullptr;
    *file = name;
    *number = at_line;
    *column = at_column;
    return SkipBlanks(colon + 1);
  }
  return nullptr;
}

char* CutColonLocation(char* line, char** file, int32_t* number, int32_t* column) {
  for (char* colon = std::strchr(line, ':'); colon; colon = std::strchr(colon + 1, ':')) {
    if (colon == line || !IsDigit(static_cast<unsigned char>(colon[1]))) continue;
    char* p = SkipDigits(colon + 1);
    if (*p != ':') continue;
    int32_t at_line = ParseLong(colon + 1);
    int32_t at_column = 0;
    if (IsDigit(static_cast<unsigned char>(p[1]))) {
      char* q = SkipDigits(p + 1);
      if (*q == ':') {
        at_column = ParseLong(p + 1);
        p = q;
      }
    }
    char* name = LocationName(line, colon);
    if (!name) return nullptr;
    *file = name;
    *number = at_line;
    *column = at_column;
    return SkipBlanks(p + 1);
  }
  return nullptr;
}

void TrimEnd(char* text) {
  char* end = text + std::strlen(text);
  while (end > text && IsBlank(static_cast<unsigned char>(end[-1]))) --end;
  *end = '\0';
}

void DropProjectSuffix(char* text) {
  TrimEnd(text);
  size_t n = std::strlen(text);
  if (n < 2 || text[n - 1] != ']') return;
  char* open = std::strrchr(text, '[');
  // The bracket must have text in front of it and follow a blank, so an index such as "x[1]"
  // stays.
  if (!open || open == text || !IsBlank(static_cast<unsigned char>(open[-1]))) return;
  // The project file: a name ending in "proj" (.vcxproj, .csproj, .proj ...).
  char* close = text + n - 1;
  *close = '\0';
  char* dot = std::strrchr(open, '.');
  // Five characters is the length of ".proj", the shortest ending accepted, which also keeps close
  // - 4 behind the dot. The bracket was cut for this test and is put back, so a line with another
  // ending loses only its trailing blanks.
  bool project = dot && close - dot >= 5 && StartsWithNoCase(close - 4, "proj");
  *close = ']';
  if (!project) return;
  *open = '\0';
  TrimEnd(text);
}

void ReportLine(const char* token) {
  if (token) ERRORLINE(ParseLong(token));
}

void ReportColumn(const char* token) {
  if (token) ERRORCOLUMN(ParseLong(token));
}

// Columns start at 1: two spaces before the marker give 3, and one tab gives 9, since a tab adds a
// flat 8 wherever it stands. The cursor stays on the character that stopped the count.
bool CaretColumn(char marker) {
  int32_t column = 1;
  for (;;) {
    int32_t c = GetChar();
    if (c == '\t')
      column += 8;
    else if (c == ' ')
      column += 1;
    else {
      if (c == static_cast<unsigned char>(marker)) {
        ERRORCOLUMN(column);
        return true;
      }
      return false;
    }
    NextChar(1);
  }
}

bool FileFromHeader(const char* pattern, int32_t flags, const char* trim_set) {
  bool reported = false;
  PushPosition();
  if (SearchBuffer(pattern, flags, nullptr)) {
    if (char* text = GetLineText(kMaxLine)) {
      // A lazy blank run before the mark leaves blanks in front of the name.
      char* name = SkipBlanks(text);
      TRIM(name, trim_set);
      ERRORSRCFILE(name);
      // The string is freed through text, the pointer the host returned, since name may have moved
      // past leading blanks. No Call owns it.
      FreeString(text);
      reported = true;
    }
  }
  PopPosition();
  return reported;
}

// Uses SearchBuffer and not FindMessage, so a header is never recorded as the message line
// SkipUncutLines would continue from.
char* HeaderFromTop(Call& call, const char* pattern) {
  int32_t saved = GetOffset();
  SetOffset(0);
  char* text = nullptr;
  if (SearchBuffer(pattern, kForwardRegex, nullptr)) text = call.Keep(GetLineText(kMaxLine));
  SetOffset(saved);
  return text;
}

void FileFromSourceBuffer() {
  char* name = GETSOURCEBUFFERNAME();
  ERRORSRCFILE(name);
  FreeString(name);
}

// A line of the name (a name holds one) that ends in ".exe" or ".EXE", as
// the host's name wildcard "*.(exe|EXE)" matches, without the engine: every
// message's file name is asked.
bool IsProgramName(const char* name) {
  if (!name) return false;
  const std::string_view s(name);
  // The loop runs to end == size so that the last line, which has no newline behind it, is tested
  // as well. In "a.EXE\nb" the newline at 5 ends a line whose last four characters are ".EXE",
  // which gives true; "a.Exe" gives false.
  for (size_t end = 0; end <= s.size(); ++end) {
    if (end < s.size() && s[end] != '\n') continue;
    if (end >= 4 && (s.substr(end - 4, 4) == ".exe" || s.substr(end - 4, 4) == ".EXE")) return true;
  }
  return false;
}

}  // namespace steps
