// Module state that a few parsers keep between calls. Each such parser
// registers its host-string slots and a reset function here, so that a host
// can start a walk from the initial state and a test can tell the strings
// that state holds from strings a call leaked.
#pragma once

namespace state {

// Registers a slot holding a host string (or null) between calls.
void HoldString(char** slot);
// Number of registered slots that currently hold a string.
long HeldStrings();
// Registers a function that puts a parser's state back to its initial values
// (releasing what it holds).
void OnReset(void (*reset)());
// Runs every registered reset function.
void ResetAll();

}  // namespace state

// Registers at load time: DOVIRIVA_STATE(&MyString) and
// DOVIRIVA_STATE_RESET(MyReset) at namespace scope.
#define DOVIRIVA_STATE_CAT2(a, b) a##b
#define DOVIRIVA_STATE_CAT(a, b) DOVIRIVA_STATE_CAT2(a, b)
#define DOVIRIVA_STATE(slot) \
  static const bool DOVIRIVA_STATE_CAT(state_slot_, __LINE__) = (state::HoldString(slot), true)
#define DOVIRIVA_STATE_RESET(fn) \
  static const bool DOVIRIVA_STATE_CAT(state_reset_, __LINE__) = (state::OnReset(fn), true)
