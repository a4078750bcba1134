// The host as a whole: Reset of every mechanism together, and the resource
// balance read across the string ledger and the saved positions.
#include "host/internal.h"
#include "host/search_ahead.h"

using namespace host::internal;

namespace host {

void Reset() {
  AllowSearchAhead(false);  // before the buffers its helpers read go
  TheBuffers().Reset();
  ThePositions().Reset();
  TheLedger().Reset();
  TheDirs().Reset();
  TheExpansion().Reset();
  TheRecord().Reset();
  TheRegistry().Reset();
  TheSink().Reset();
  // The ledger is the one state Reset keeps most of (see strings.cpp).
  TheLedger().CheckInvariants();
}

Balance CurrentBalance() {
  const Ledger& ledger = TheLedger();
  Balance b;
  b.strings = static_cast<long>(ledger.strings.live.size());
  b.blocks = static_cast<long>(ledger.blocks.live.size());
  b.positions = static_cast<long>(ThePositions().stack.size());
  b.bad_frees = ledger.bad_frees;
  return b;
}

}  // namespace host
