// Search ahead: the matches of a pattern that a walk searches for again and
// again over a large buffer, found on helper threads in pieces of the text
// ahead of the walk, so that the walk's own searches only look them up.
// Buffers never change, and whether a match starts at a place does not
// depend on where a search began, so the table answers every forward search
// exactly as the search would. Helpers run only inside a walk (dv_walk) and
// are stopped when it ends, before a buffer is deleted and on Reset.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace host::internal {

struct AheadHit {
  size_t start, point, end;
};

// Appends every match that starts in text[begin, end) (both at line starts),
// in order. Called on several threads at once: it must read nothing that
// changes.
using PieceSearch = std::function<void(std::string_view text, size_t begin, size_t end, std::vector<AheadHit>* out)>;

// The first match starting at or after `from` in `text` (a buffer's whole
// text, `buffer` its id) of the pattern `key` stands for: true with *found
// set when search ahead serves the search; false when it does not (not
// within a walk, too many patterns already). `make` gives the piece search
// the first time.
bool SearchAheadFind(const void* key, uint64_t buffer, std::string_view text, size_t from,
                     const std::function<PieceSearch()>& make, AheadHit* hit, bool* found);

// Within a walk (true) or not; false stops every helper first.
void AllowSearchAhead(bool on);
// Stops and joins every helper and forgets every table.
void StopSearchAhead();
// Searches the tables have answered so far.
long SearchAheadAnswers();

}  // namespace host::internal
