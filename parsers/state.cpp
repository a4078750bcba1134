#include "parsers/state.h"

#include <vector>

#include "parsers/steps.h"

namespace state {
namespace {
std::vector<char**>& Slots() {
  static std::vector<char**> slots;
  return slots;
}
std::vector<void (*)()>& Resets() {
  static std::vector<void (*)()> resets;
  return resets;
}
std::vector<void (*)()>& SettingResets() {
  static std::vector<void (*)()> resets;
  return resets;
}

// The host clears the walk state as each walk begins, for as long as this
// library is loaded.
struct WalkResetHook {
  WalkResetHook() { AddWalkReset(&ResetWalk); }
  ~WalkResetHook() { RemoveWalkReset(&ResetWalk); }
} g_walk_reset_hook;
}  // namespace

void HoldString(char** slot) { Slots().push_back(slot); }

long HeldStrings() {
  long n = 0;
  for (char** slot : Slots())
    if (*slot) ++n;
  return n;
}

void OnReset(void (*reset)()) { Resets().push_back(reset); }

void OnResetSettings(void (*reset)()) { SettingResets().push_back(reset); }

void ResetWalk() {
  for (auto* reset : Resets()) reset();
}

void ResetAll() {
  ResetWalk();
  for (auto* reset : SettingResets()) reset();
}

}  // namespace state
