// Moves that several parsers of this set repeat when they walk a message
// line character by character. Every walk stops at the terminating NUL, so
// no step reads past the end of the text it works on.
#pragma once
#include <cstddef>
#include <cstdint>

namespace common_b {

// Advance to the next c, or to the end of the text.
char* RunTo(char* p, char c);
// Advance to the first digit '0'-'9', or to the end.
char* RunToDigit(char* p);
// Advance to the first ASCII letter, or to the end.
char* RunToLetter(char* p);
// Advance to the first character that belongs to set, or to the end.
char* RunToAny(char* p, const char* set);
// Advance by n characters, but never past the end of the text.
char* StepOver(char* p, size_t n);
// Advance past every character that belongs to set (the NUL never does).
char* SkipSet(char* p, const char* set);
// Advance past the rest of the current word and the blanks after it.
char* SkipWord(char* p);
bool IsDigit(int c);
bool IsLetter(int c);

// A block from AllocMemory that is released when it goes out of scope.
// Sized for tokens of a whole line: its length plus one byte, and at least
// min_size. data() is null when the host gave no block.
class LineBlock {
 public:
  explicit LineBlock(const char* line, size_t min_size = 0);
  ~LineBlock();
  LineBlock(const LineBlock&) = delete;
  LineBlock& operator=(const LineBlock&) = delete;
  char* data() const { return block_; }

 private:
  char* block_ = nullptr;
};

// The severity that a leading keyword gives: 2 when text begins with
// error_word, else 1 when it begins with warning_word, else 0 (letter case
// counts). *length receives the length of the keyword that matched (0 for
// none), so that the caller can step over it.
int16_t LeadingSeverity(const char* text, const char* error_word, const char* warning_word,
                        size_t* length);

}  // namespace common_b
