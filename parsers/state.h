// Module state that a few parsers keep between calls. Each such parser
// registers its host-string slots and reset functions here, so that a walk
// starts from the initial state and a test can tell the strings that state
// holds from strings a call leaked. A walk's state (a line half reported, a
// module list in progress) is cleared whenever a walk begins: this module
// hands the host ResetWalk when the library loads. The settings the host
// sets by call (an extension, a debug flag) are not: they keep their value
// until set again, and only ResetAll puts them back.
#pragma once

namespace state {

// Registers a slot holding a host string (or null) between calls.
void HoldString(char** slot);
// Number of registered slots that currently hold a string.
long HeldStrings();
// Registers a function that puts a parser's walk state back to its initial
// values (releasing what it holds).
void OnReset(void (*reset)());
// Registers a function that puts a parser's settings back to their defaults.
void OnResetSettings(void (*reset)());
// Runs every registered walk reset: what the host calls as a walk begins.
void ResetWalk();
// Runs every reset, the settings' too: the state of a freshly loaded library.
void ResetAll();

}  // namespace state

// Registers at load time: DOVIRIVA_STATE(&MyString),
// DOVIRIVA_STATE_RESET(MyReset) and DOVIRIVA_SETTING_RESET(MySettingReset)
// at namespace scope.
#define DOVIRIVA_STATE_CAT2(a, b) a##b
#define DOVIRIVA_STATE_CAT(a, b) DOVIRIVA_STATE_CAT2(a, b)
#define DOVIRIVA_STATE(slot) \
  static const bool DOVIRIVA_STATE_CAT(state_slot_, __LINE__) = (state::HoldString(slot), true)
#define DOVIRIVA_STATE_RESET(fn) \
  static const bool DOVIRIVA_STATE_CAT(state_reset_, __LINE__) = (state::OnReset(fn), true)
#define DOVIRIVA_SETTING_RESET(fn) \
  static const bool DOVIRIVA_STATE_CAT(setting_reset_, __LINE__) = (state::OnResetSettings(fn), true)
