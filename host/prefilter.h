// A prefilter for pattern searches: byte scans derived from a pattern that
// tell where a match cannot be, so that the engine only runs on the lines
// that could hold one.
//
// The pattern translator (search.cpp) describes the top level of a pattern
// to a Shape as it goes: each consumed byte set with its repetition, groups
// as opaque parts, zero-width parts (anchors, the \c mark) and alternations.
// From that the Prefilter takes:
// - a run: byte sets that every match holds at consecutive positions
//   («:[0-9]» in «^[^ \t]+:[0-9]+:[ \t]»: the last digit of a repetition
//   stands right before what follows it);
// - whether any match could hold a line feed (if not, each match lies
//   within one line, and so does every run it holds);
// - whether every match starts at a line start (a leading ^).
// A text without the run holds no match; in a single-line pattern, a line
// without the run holds no match starting in it.
//
// A pattern of alternatives at its top level has a run for each: a match
// holds the run of the alternative it matches. The scan then looks for bytes
// that every alternative's run holds one of (one byte common to all where
// there is one) and checks each alternative's run around a hit.
#pragma once
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host::internal {

using ByteSet = std::bitset<256>;

class Shape {
 public:
  void Bytes(const ByteSet& set);  // one byte of the set, at the top level or in a group
  void Repeat(char op);            // '*', '+' or '?' after the last top-level part
  void Zero();                     // ^, $ or the mark
  void LineStart();                // a leading ^
  void Open();                     // '(' at the top level: a group begins
  void Close();                    // its ')'
  void Alternation();              // '|' at the top level: the next alternative begins
  void Unknown();                  // a shape this analysis does not follow

 private:
  friend class Prefilter;
  enum class Kind { kBytes, kGroup };
  struct Part {
    Kind kind;
    ByteSet set;
    char repeat = 0;  // 0, '*', '+' or '?'
  };
  struct Alternative {
    std::vector<Part> parts;
    bool line_start = false;
    bool any_part = false;  // something came before a ^
  };
  std::vector<Alternative> alternatives_ = std::vector<Alternative>(1);  // the last is being read
  std::vector<Part>& parts() { return alternatives_.back().parts; }
  int depth_ = 0;
  bool newline_ = false;     // some byte set holds a line feed
  bool zero_ = false;        // a zero-width part
  bool unknown_ = false;
};

class Prefilter {
 public:
  Prefilter() = default;
  explicit Prefilter(const Shape& shape);

  // A run was found: the scans below may be used.
  bool usable() const { return !bytes_.empty(); }
  // No match holds a line feed: the windowed searches below may be used.
  bool single_line() const { return single_line_; }
  bool line_start() const { return line_start_; }
  // The pattern is its run (literal bytes or sets, each once, nothing
  // else): a run occurrence is a match.
  bool exact() const { return exact_; }
  // Byte sets that every match starts with, in order (empty when unknown).
  const std::vector<ByteSet>& prefix() const { return prefix_; }
  // The run's length; with alternatives, the shortest of their runs.
  size_t run_length() const { return run_length_; }

  // The first run occurrence q with from <= q and q + length <= to, or npos.
  // With alternatives: the occurrence whose scanned byte comes first, which
  // in a single-line pattern lies on the first line that holds any.
  size_t Next(std::string_view text, size_t from, size_t to) const;
  // The last run occurrence q with floor <= q and q + length <= limit, or npos
  // (with alternatives, as in Next from the other end).
  size_t Previous(std::string_view text, size_t floor, size_t limit) const;
  bool Holds(std::string_view text) const { return Next(text, 0, text.size()) != npos; }

  static constexpr size_t npos = static_cast<size_t>(-1);

 private:
  // A run and the index in it of the set scanned for.
  struct Run {
    std::vector<ByteSet> sets;
    size_t anchor = 0;
  };
  static bool RunAt(const Run& run, std::string_view text, size_t q);
  // The start of a run occurrence whose scanned byte is text[a] within
  // [from, to), or npos.
  size_t RunAround(std::string_view text, size_t a, size_t from, size_t to) const;

  // In a run without alternatives whose scanned set is common, three or
  // more single bytes in a row: found by memmem rather than by the set.
  std::string literal_;
  size_t literal_at_ = 0;  // its place in run_

  Run run_;                           // of a pattern without alternatives
  std::vector<Run> alternatives_;     // one for each alternative, else empty
  size_t run_length_ = 0;
  std::vector<unsigned char> bytes_;  // the bytes scanned for (one to three)
  std::vector<ByteSet> prefix_;
  bool single_line_ = false;
  bool line_start_ = false;
  bool exact_ = false;
};

}  // namespace host::internal
