// Host search throughput (bytes per second) over a build-log-like buffer:
// forward and backward, regular expression and literal, case ignored, and
// with a \c mark.
#include <benchmark/benchmark.h>

#include <string>

#include "host/host.h"

namespace {

std::string MakeLog(size_t bytes) {
  std::string log;
  size_t i = 0;
  while (log.size() < bytes) {
    std::string n = std::to_string(i);
    if (i % 10 == 0) {
      log.append("src/module").append(n).append(".c:").append(std::to_string(i % 900 + 1));
      log.append(": warning: unused variable\n");
    } else {
      log.append("gcc -c -O2 -Wall -o obj/module").append(n).append(".o src/module").append(n).append(".c\n");
    }
    ++i;
  }
  log += "zz.c:1: last\n";
  return log;
}

void Prepare(size_t bytes) {
  static size_t loaded = 0;
  if (loaded == bytes) return;
  host::Reset();
  SetCurrentBuffer(host::CreateBuffer("out", MakeLog(bytes), true));
  loaded = bytes;
}

// Searches for the last line of the log from the top (forward) or for the
// first line from the bottom (backward): the whole buffer is scanned.
void Run(benchmark::State& state, const char* pattern, int32_t flags) {
  const size_t bytes = 8 << 20;
  Prepare(bytes);
  for (auto _ : state) {
    if (flags & kSearchForward)
      GotoBufferStart();
    else
      GotoBufferEnd();
    benchmark::DoNotOptimize(SearchBuffer(pattern, flags, nullptr));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}

void BM_ForwardRegex(benchmark::State& s) { Run(s, "^zz\\.c:[0-9]+:[ \t]", 0x12); }
void BM_ForwardLiteral(benchmark::State& s) { Run(s, "zz.c:1:", 0x02); }
void BM_ForwardIgnoreCase(benchmark::State& s) { Run(s, "^ZZ\\.C:[0-9]+:", 0x13); }
void BM_ForwardMark(benchmark::State& s) { Run(s, "^zz\\.c:[0-9]+: \\c", 0x12); }
void BM_BackwardRegex(benchmark::State& s) { Run(s, "^no such header:", 0x10); }
void BM_BackwardIgnoreCase(benchmark::State& s) { Run(s, "^NO SUCH HEADER:", 0x11); }

BENCHMARK(BM_ForwardRegex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForwardLiteral)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForwardIgnoreCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForwardMark)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackwardRegex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackwardIgnoreCase)->Unit(benchmark::kMillisecond);

}  // namespace
