/*
 * Collects string slots and reset callbacks; entries are never removed, so slot addresses must
 * stay valid.
 */
#include "parsers/state.h"

#include <vector>

#include "host/kestrel.h"

namespace state {
namespace {
// Built on first call, so static initializers can register.
std::vector<char**>& Slots() {
  static std::vector<char**> slots;
  return slots;
}
std::vector<void (*)()>& Resets() {
  static std::vector<void (*)()> resets;
  return resets;
}
}  // namespace

void HoldString(char** slot) { Slots().push_back(slot); }

long HeldStrings() {
  long n = 0;
  for (char** slot : Slots())
    if (*slot) ++n;
  return n;
}

void OnReset(void (*reset)()) { Resets().push_back(reset); }

void ResetAll() {
  // Callbacks must not call OnReset: growth invalidates this iteration.
  for (auto* reset : Resets()) reset();
}

}  // namespace state
