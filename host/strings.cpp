// The string ledger: host strings and blocks handed to parsers. Each is
// tracked from the moment it is handed out until it is released, so that a
// test can assert that a parser call left none behind (host::CurrentBalance).
// Releasing a pointer the host did not hand out, or one released already, is
// counted in bad_frees and never carried out.
//
// Invariants (asserted in debug builds):
// - live strings = strings issued - strings released, and likewise for blocks
//   (Ledger::CheckInvariants after every change);
// - a pointer is tracked once and as one kind: when the allocator hands out a
//   pointer the ledger still tracks, something released it behind the
//   ledger's back (checked as each pointer is tracked).
// Reset clears only bad_frees: strings handed out before a reset stay tracked,
// so a balance taken before it can be compared with one taken after.
#include <cstdlib>
#include <cstring>

#include "host/internal.h"

namespace host::internal {

Ledger& TheLedger() {
  static Ledger ledger;
  return ledger;
}

void Ledger::Reset() { bad_frees = 0; }

void Ledger::CheckInvariants() const {
  assert(static_cast<long>(strings.live.size()) == strings.issued - strings.released && "string count off");
  assert(static_cast<long>(blocks.live.size()) == blocks.issued - blocks.released && "block count off");
}

}  // namespace host::internal

using namespace host::internal;

namespace {

void* Track(Tracked& kind, [[maybe_unused]] const Tracked& other, void* p) {
  if (!p) return p;
  [[maybe_unused]] bool fresh = kind.live.insert(p).second;
  assert(fresh && !other.live.count(p) && "the allocator gave out a pointer the ledger still tracks");
  ++kind.issued;
  TheLedger().CheckInvariants();
  return p;
}

// Frees p when it is live in kind; counts it as a bad free otherwise.
void Release(Tracked& kind, void* p) {
  Ledger& ledger = TheLedger();
  if (kind.live.erase(p)) {
    std::free(p);
    ++kind.released;
  } else {
    ++ledger.bad_frees;
  }
  ledger.CheckInvariants();
}

}  // namespace

namespace host::internal {
char* NewString(std::string_view text) {
  char* s = static_cast<char*>(std::malloc(text.size() + 1));
  if (!s) return nullptr;
  if (!text.empty()) std::memcpy(s, text.data(), text.size());
  s[text.size()] = '\0';
  Ledger& ledger = TheLedger();
  return static_cast<char*>(Track(ledger.strings, ledger.blocks, s));
}
}  // namespace host::internal

extern "C" {

char* DupString(const char* s) { return s ? NewString(s) : nullptr; }

char* AppendString(char* s, const char* t) {
  std::string joined = s ? s : "";
  if (t) joined += t;
  FreeString(s);
  return NewString(joined);
}

void FreeString(char* s) {
  if (s) Release(TheLedger().strings, s);
}

char* Substring(const char* text, int32_t pos1, int32_t count) {
  if (!text) return nullptr;
  std::string_view t(text);
  size_t from = pos1 < 1 ? 0 : static_cast<size_t>(pos1 - 1);
  if (from > t.size()) from = t.size();
  size_t n = count < 0 ? 0 : static_cast<size_t>(count);
  return NewString(t.substr(from, n));
}

static std::string_view TrimView(const char* text, const char* set) {
  std::string_view t(text);
  std::string_view chars(set ? set : "");
  size_t b = t.find_first_not_of(chars);
  if (b == std::string_view::npos) return {};
  size_t e = t.find_last_not_of(chars);
  return t.substr(b, e - b + 1);
}

char* TrimString(const char* text, const char* set) {
  if (!text) return nullptr;
  return NewString(TrimView(text, set));
}

char* TrimStringOrNull(const char* text, const char* set) {
  if (!text) return nullptr;
  std::string_view v = TrimView(text, set);
  return v.empty() ? nullptr : NewString(v);
}

void* AllocMemory(uint16_t size) {
  Ledger& ledger = TheLedger();
  return Track(ledger.blocks, ledger.strings, std::calloc(size ? size : 1, 1));
}

void* AllocArray(uint16_t count, uint16_t size) {
  size_t total = static_cast<size_t>(count) * size;
  Ledger& ledger = TheLedger();
  return Track(ledger.blocks, ledger.strings, std::calloc(total ? total : 1, 1));
}

void FreeMemory(void* block) {
  if (block) Release(TheLedger().blocks, block);
}

}  // extern "C"
