// The threads a call of the library may run at once (host/parts.h).
#include <algorithm>
#include <atomic>
#include <thread>

#include "host/doviriva.h"
#include "host/parts.h"

namespace host {

namespace {
std::atomic<unsigned> budget{0};  // 0: the processors
}  // namespace

unsigned ThreadBudget() {
  const unsigned set = budget.load(std::memory_order_relaxed);
  return set ? set : std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace host

extern "C" void dv_set_threads(int threads) { host::budget.store(threads > 0 ? static_cast<unsigned>(threads) : 0); }
