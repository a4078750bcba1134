// Token cutting for the set C parsers: a line text is taken apart token by
// token into the call's work block, with a rest pointer that runs along the
// text behind the last token cut.
//
//   steps::Call c;
//   char* text = steps::ReadRest(c);
//   if (!text) return steps::StandardExit(c);
//   set_c::Cuts cut(c, text);
//   const char* file = cut.Next(" \t()");     // token in the work block
//   if (!file) return steps::StandardExit(c);  // strict: a missing token ends
//   ERRORSRCFILE(file);
//   cut.Skip(" \t");                           // step over a token, no copy
//   if (const char* line = cut.Next(" \t,")) ERRORLINE(steps::ParseLong(line));
//   ERRORMSGLINE(cut.rest);
//
// Guarantees:
// - Nothing is written past the work block: a token longer than
//   steps::kWorkBlockSize - 1 (1023) characters is cut to its first 1023
//   characters; the rest pointer still moves past the whole token.
// - A cut that finds no token returns null and leaves the work block as it
//   was; the rest pointer becomes null, so every later cut finds nothing and
//   a message taken from the rest is null. Callers report a field only from
//   a non-null result, so no field comes from a block that no cut wrote.
// - When the work block cannot be obtained, every cut finds nothing (ready()
//   is false), as if the text held no tokens.
// - The line text itself is never changed; callers may cut it in place
//   before or after.
#pragma once
#include "parsers/steps.h"

namespace set_c {

struct Cuts {
  // Obtains the call's work block (steps::WorkBlock) and starts the rest
  // pointer at text (null text: nothing to cut).
  Cuts(steps::Call& call, const char* text);

  // True when the work block was obtained.
  bool ready() const { return block != nullptr; }

  // The next token of the rest with the delimiter set (null = no
  // delimiters), copied into the work block; the rest moves past it and the
  // delimiters behind it. Null when no token is left.
  char* Next(const char* delimiters);

  // Steps over the next token without copying it. False when no token is
  // left (the rest becomes null, as with Next).
  bool Skip(const char* delimiters);

  // True when the rest begins with prefix (letter case counts).
  bool RestStartsWith(const char* prefix) const;
  // True when the rest begins with a decimal digit.
  bool RestStartsWithDigit() const;
  // Moves the rest past every character of set at its start.
  void SkipRestOf(const char* set);

  steps::Call& call;
  char* block = nullptr;      // the work block; holds the last token copied
  const char* rest = nullptr;  // text behind the last token; null once a cut failed
};

// Keyword tests on a token or text, letter case ignored: the first n
// characters of text equal keyword's (null text never matches).
bool StartsWithNoCase(const char* text, const char* keyword);
// The whole text equals keyword, letter case ignored.
bool EqualsNoCase(const char* text, const char* keyword);

}  // namespace set_c
