// The common steps parsers are built from. A parser keeps its working state
// in a Call: the result it holds, the host strings it obtained and its token
// block; all of them are released when the Call goes out of scope, so every
// way out of a parser leaves nothing behind, and nothing it holds is
// released before.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "helpers/helpers.h"
#include "host/kesboot.h"
#include "host/kestrel.h"
#include "parsers/parser.h"

namespace steps {

constexpr int32_t kMaxLine = 32767;         // GetLineText maximum
constexpr int32_t kWholeLine = INT32_MAX;   // GetLineText without a limit
constexpr uint16_t kWorkBlockSize = 1024;   // the work block tokens are cut into

// Search flags for SearchBuffer and MatchString, the bits of host/kestrel.h
// as the parsers combine them. A backward search finds the match that starts
// nearest before the cursor; Longest makes repetitions take the longest text.
constexpr int32_t kForwardRegex = kSearchRegex | kSearchForward;
constexpr int32_t kForwardRegexNoCase = kForwardRegex | kSearchIgnoreCase;
constexpr int32_t kForwardRegexLongest = kForwardRegex | kSearchLongest;
constexpr int32_t kForwardRegexNoCaseLongest = kForwardRegexNoCase | kSearchLongest;
constexpr int32_t kBackwardRegex = kSearchRegex;
constexpr int32_t kBackwardRegexNoCase = kSearchRegex | kSearchIgnoreCase;
constexpr int32_t kBackwardRegexNoCaseLongest = kBackwardRegexNoCase | kSearchLongest;
constexpr int32_t kForwardText = kSearchForward;
constexpr int32_t kForwardTextNoCase = kSearchForward | kSearchIgnoreCase;
constexpr int32_t kBackwardText = 0;

struct Call {
  ParserResult result = 0;

  Call() = default;
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;
  ~Call();

  // Takes ownership of a host string (null allowed) and returns it; the
  // string stays valid until Release or the end of the call, however many
  // the call holds.
  char* Keep(char* s);
  // Releases an owned string before the end of the call.
  void Release(char*& s);

 private:
  friend class Tokens;
  // The block tokens are copied into: the work block of kWorkBlockSize
  // bytes, obtained once and kept, or a fresh zero-filled block of size
  // bytes in place of any earlier one. Null when none can be had.
  char* WorkBlock();
  char* FreshBlock(size_t size);

  std::vector<char*> owned_;
  char* block_ = nullptr;
  size_t block_size_ = 0;
};

// ClearFields: line and column 0. ClearAllFields: also the message text.
void ClearFields();
void ClearAllFields();

// FindMessage: SearchBuffer from the cursor; true when found (the cursor at
// the \c point or the match start; *length, when given, the match length).
// Callers turn false into NotFoundExit. The search of a parser's message
// line: where it found one, a result 0 skips that line (SkipUncutLines).
bool FindMessage(const char* pattern, int32_t flags = kForwardRegex, int32_t* length = nullptr);

// Runs a parser body (every exported parser runs through it, see
// DOVIRIVA_PARSER). When the body returns 0 although its last FindMessage
// found a message line, the line could not be taken apart: the cursor goes
// to the start of the line below it and the body runs again, until it
// reports a message or finds none. Each run starts further down the buffer
// than the one before, so the call ends. A call that ends with 0 leaves the
// cursor where the first run left it.
ParserResult SkipUncutLines(ParserResult (*body)());

// Exits. StandardExit moves to the line end; StayExit keeps the cursor;
// NotFoundExit moves to the line end and returns 0; QuietNotFoundExit
// returns 0 at once. Owned strings are released by the Call itself. The two
// not-found exits say that no further message follows: the walk ends there
// even after a message line was found.
ParserResult StandardExit(Call& call);
ParserResult StayExit(Call& call);
ParserResult NotFoundExit(Call& call);
ParserResult QuietNotFoundExit(Call& call);

// What a parser clears before its search (ClearFields, ClearAllFields or
// nothing), and where the cursor goes when the search finds no message (as
// NotFoundExit or as QuietNotFoundExit).
enum class Clear { kNothing, kFields, kAllFields };
enum class NotFound { kToLineEnd, kStay };

// The opening most parsers share: clear, find the message, read the text
// from the cursor to the line end (owned by the call). Null when the parser
// ends there and returns c.result: no message (result 0, the cursor as
// not_found says) or no text (StandardExit: the line end, the result as it
// stood).
char* OpenMessage(Call& c, Clear clear, const char* pattern, int32_t flags = kForwardRegex,
                  NotFound not_found = NotFound::kToLineEnd);

// A parser that reads a further form of its tool's messages beside the one
// its described search finds: true when the first line the other pattern
// matches lies before the first line the described pattern matches, or the
// described pattern matches none. On a line both match, the described form
// is read. The cursor is left where it was in either case, so that the
// parser's own opening searches from there.
bool OtherFormFirst(const char* described, int32_t described_flags, const char* other, int32_t other_flags);

// Reads a further form: ClearFields, the line pattern matches from the
// cursor (a pattern anchored at the line start) read whole and handed to
// read, which reports the message and returns its result, or 0 when the line
// is not of the form after all; then StandardExit. 0 without a match.
using LineReader = ParserResult (*)(Call& c, char* line);
ParserResult ReadOtherForm(const char* pattern, int32_t flags, LineReader read);
// The same reader on the line the cursor stands on, for a line the
// described cut could not take apart: its result, the cursor at the line
// end (0 when no text can be had).
ParserResult ReadOtherFormHere(Call& c, LineReader read);

// Line reads; each returns an owned host string or null.
char* ReadRest(Call& call);       // cursor to line end
char* ReadWholeLine(Call& call);  // whole current line, cursor unchanged
// LineUp/LineDown(1), GotoLineStart, read. With restore the cursor is put
// back. Null when the line does not exist (the cursor does not move then).
char* ReadLineAbove(Call& call, bool restore);
char* ReadLineBelow(Call& call, bool restore);

// Text scanning. Blanks are space, \t, \n, \v, \f and \r only.
bool IsBlank(int c);
char* SkipBlanks(char* p);
const char* SkipBlanks(const char* p);
char* SkipNonBlanks(char* p);
const char* SkipNonBlanks(const char* p);
int32_t ParseLong(const char* p);
// Overwrite the first/last c with NUL; returns the text after it, or null
// (nothing changed) when c does not occur.
char* CutAtFirst(char* s, char c);
char* CutAtLast(char* s, char c);

// Moves over a text that stop at its terminating NUL, so no parser reads
// past the end of its line text however short the line is.
bool IsDigit(int c);        // '0'-'9'
bool IsLetter(int c);       // ASCII letters
bool IsPunctuation(int c);  // ASCII printable, neither blank nor letter nor digit
char* RunTo(char* p, char c);               // to the next c, or the end
char* RunToDigit(char* p);                  // to the next digit, or the end
char* RunToLetter(char* p);                 // to the next letter, or the end
char* RunToAny(char* p, const char* set);   // to the next member of set, or the end
char* StepOver(char* p, size_t n);          // n characters on, never past the end
const char* StepOver(const char* p, size_t n);
inline char* StepOne(char* p) { return StepOver(p, 1); }
char* SkipSet(char* p, const char* set);    // past the members of set
const char* SkipSet(const char* p, const char* set);
char* SkipDigits(char* p);                  // past the digits
char* SkipWord(char* p);                    // past the word and the blanks behind it
// The text behind the next c and the blanks behind it; null without a c.
char* MessageBehind(char* p, char c);
// Cuts the word at p; the text behind the cut, or the NUL ending the text.
char* CutWord(char* p);
// Cuts the text at p; the text behind the cut, or p itself at the end.
char* CutHere(char* p);
// The blanks of SkipBlanks, for SkipSet sets: SkipSet(p, STEPS_BLANKS ":").
#define STEPS_BLANKS " \t\n\v\f\r"

// The token cutter: a text taken apart token by token into a block of the
// call, with a rest pointer that runs along the text behind the last token.
//
//   steps::Tokens cut(c, text);
//   const char* file = cut.Next(" \t()");     // the token, in the block
//   if (!file) return steps::StandardExit(c);  // no token left
//   cut.Skip(" \t");                           // a token stepped over, no copy
//   ERRORMSGLINE(cut.rest);
//
// - kWorkBlock: tokens go to the call's work block; a token longer than
//   kWorkBlockSize - 1 (1023) characters is cut to its first 1023, the rest
//   still moves past all of it. kWholeTokens: tokens go to a fresh block as
//   long as the text, so every token is copied whole.
// - A cut that finds no token returns null and leaves the block as the last
//   cut wrote it; the rest becomes null, so every later cut finds nothing
//   and a message taken from the rest is null.
// - When no block can be had (or the text is null), every cut finds
//   nothing: ready() is false.
// - The text itself is never changed; callers may cut it in place.
enum TokenBlock { kWorkBlock, kWholeTokens };

class Tokens {
 public:
  Tokens(Call& call, const char* text, TokenBlock kind = kWorkBlock);

  bool ready() const { return block != nullptr; }
  // The next token of the rest with the delimiter set (null: no
  // delimiters), copied into the block; the rest moves past it and the
  // delimiters behind it. Null when no token is left.
  char* Next(const char* delimiters);
  // Steps over the next token without copying it. False when no token is
  // left (the rest becomes null, as with Next).
  bool Skip(const char* delimiters);
  // The next token reported as the file (ERRORSRCFILE), or as the line or
  // column number; false, with nothing reported, when no token is left.
  bool NextFile(const char* delimiters);
  bool NextLine(const char* delimiters);
  bool NextColumn(const char* delimiters);
  // The rest begins with prefix (letter case counts); with a digit.
  bool RestStartsWith(const char* prefix) const;
  bool RestStartsWithDigit() const;
  // Moves the rest past every character of set at its start.
  void SkipRestOf(const char* set);

  char* block = nullptr;       // holds the last token copied
  const char* rest = nullptr;  // text behind the last token; null once a cut failed

 private:
  size_t size_ = 0;  // of the block
};

// Keyword tests: text begins with keyword (letter case counts, or is
// ignored); text is keyword, letter case ignored. Null text never matches.
bool StartsWith(const char* text, const char* keyword);
// Where pattern (host syntax, forward) first matches in text: its \c point,
// else its start; null when it does not match there. A line the search
// found may still not match on its own (a line cut to the read limit).
char* MatchIn(char* text, const char* pattern, int32_t flags = kForwardRegex);
bool StartsWithNoCase(const char* text, const char* keyword);
bool EqualsNoCase(const char* text, const char* keyword);

// Severity from a leading keyword: 2 when text begins with error_word, else
// 1 when it begins with warning_word, else 0 (letter case counts). *length,
// when given, receives the length of the keyword that matched (0 for none).
ParserResult LeadingSeverity(const char* text, const char* error_word, const char* warning_word,
                             size_t* length = nullptr);
// The severity of a word that begins with "error" (2) or "warning" (1),
// letter case ignored; 0 for any other word or none.
ParserResult ErrorOrWarning(const char* word);

// Severity words of a tool family, longest first where one begins another.
struct SeverityWord {
  const char* word;
  ParserResult result;
};
// The result of the word text begins with, letter case ignored, when no
// letter follows it (so "errors" is no "error"); 0 for none. *length, when
// given, receives the word's length (0 for none). The list ends with a null
// word.
ParserResult LeadingWord(const char* text, const SeverityWord* words, size_t* length = nullptr);

// Cutting a location off the front of a line, in place. Each returns the
// text behind the location and its punctuation, or null (nothing changed,
// nothing reported) when the line does not start with one.
// «file(line): », «file(line,column) : »: the first parenthesis that holds
// the numbers (a name may hold other parentheses and blanks); leading and
// trailing blanks of the name are dropped.
char* CutParenLocation(char* line, char** file, int32_t* number, int32_t* column);
// «file:line: », «file:line:column: »: the first colon that is followed by
// digits and a colon behind a name of at least one character (a drive
// letter's colon is followed by no digit).
char* CutColonLocation(char* line, char** file, int32_t* number, int32_t* column);
// Drops trailing blanks.
void TrimEnd(char* text);
// Drops the « [C:\dir\x.vcxproj]» that MSBuild appends to a tool's line.
void DropProjectSuffix(char* text);

// ERRORLINE / ERRORCOLUMN of the number a token holds; nothing for no token.
void ReportLine(const char* token);
void ReportColumn(const char* token);

// CaretColumn: from the cursor, count spaces (1) and tabs (8); when the
// character that stops the count is marker, ERRORCOLUMN(column) and true.
bool CaretColumn(char marker);

// FileFromHeader: search (backward, kBackwardRegex or kBackwardRegexNoCase)
// for a header; when found report the text from the \c point, without
// leading blanks (a lazy blank run before the mark takes only one) and
// trimmed of trim_set, as the file. The cursor is restored in either case.
// True when reported.
bool FileFromHeader(const char* pattern, int32_t flags, const char* trim_set);

// HeaderFromTop: the text from the \c point of the first header of the
// buffer (forward search from offset 0), cursor restored; owned or null.
char* HeaderFromTop(Call& call, const char* pattern);

// FileFromSourceBuffer: ERRORSRCFILE(source buffer name), null included.
void FileFromSourceBuffer();

// A program file name rather than a source: ends in .exe or .EXE.
bool IsProgramName(const char* name);

}  // namespace steps
