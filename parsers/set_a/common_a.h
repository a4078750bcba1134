// Moves shared by the set A parsers that cut a message line in place.
#pragma once

namespace common_a {

// Cuts the text at p (writes the terminator there) and returns the text
// behind the cut. At the end of the text nothing is written and p itself is
// returned, so a cut never steps past the terminator.
inline char* CutHere(char* p) {
  if (!*p) return p;
  *p = '\0';
  return p + 1;
}

}  // namespace common_a
