// A pass over a whole large text in parts at once: the passes that loading
// makes over every byte of a log (the line index, the bytes that need
// decoding, driver prefixes) take a quarter of the time on four cores.
// Header-only: the mechanisms that load text share it.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace host {

// Texts smaller than this are passed over at once, on the calling thread.
constexpr size_t kPartsFrom = size_t{16} << 20;

// The threads a call of the library may run at once, the caller's among
// them (dv_set_threads; the processors by default): the load passes, the
// parallel read and search ahead stay within it.
unsigned ThreadBudget();

// How many parts a pass over n bytes is made in (1 for a small text).
inline size_t PartCount(size_t n) {
  if (n < kPartsFrom) return 1;
  return std::min<size_t>(4, ThreadBudget());
}

// Calls part(i, begin, end) for the `count` parts of [0, n), in byte ranges
// of about equal size, part 0 on the calling thread and the others on
// threads of their own (in turn on this one where no thread can be had).
// Returns when every part is done.
template <class Part>
void InParts(size_t n, size_t count, Part&& part) {
  auto begin_of = [n, count](size_t i) { return n / count * i; };
  auto end_of = [n, count, &begin_of](size_t i) { return i + 1 == count ? n : begin_of(i + 1); };
  std::vector<std::thread> threads;
  size_t i = 1;
  for (; i < count; ++i) {
    try {
      threads.emplace_back([&part, i, b = begin_of(i), e = end_of(i)] { part(i, b, e); });
    } catch (const std::system_error&) {
      break;
    }
  }
  part(size_t{0}, begin_of(0), end_of(0));
  for (; i < count; ++i) part(i, begin_of(i), end_of(i));
  for (std::thread& t : threads) t.join();
}

// The first of what first(begin, end) finds in the parts of [0, n) (npos
// when it finds nothing in its part), the parts searched at once; npos
// when no part holds one.
template <class First>
size_t FirstInParts(size_t n, First&& first) {
  const size_t count = PartCount(n);
  std::vector<size_t> found(count, std::string_view::npos);
  InParts(n, count, [&](size_t i, size_t b, size_t e) { found[i] = first(b, e); });
  for (size_t at : found)
    if (at != std::string_view::npos) return at;
  return std::string_view::npos;
}

// The first place of byte c in text, or npos: memchr, over a large text in
// parts at once.
inline size_t FindByte(std::string_view text, char c) {
  return FirstInParts(text.size(), [&](size_t b, size_t e) {
    const void* at = std::memchr(text.data() + b, c, e - b);
    return at ? static_cast<size_t>(static_cast<const char*>(at) - text.data()) : std::string_view::npos;
  });
}

}  // namespace host
