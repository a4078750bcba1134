// Line feeds found 64 bytes at a time, from a bit mask of the bytes that are
// one (with SSE2, which every x86-64 has; elsewhere byte by byte). A log has
// millions of short lines, and a memchr call per line costs more than the
// scan itself. Header-only and free of the rest of the project, so that any
// layer may use it: the host and the command line both walk lines.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace common {

namespace line_scan {

#ifdef __SSE2__
// Bit k set when p[k] is a line feed, for the 64 bytes at p.
inline uint64_t LineFeedMask(const char* p) {
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i* q = reinterpret_cast<const __m128i*>(p);
  const uint64_t m0 = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(q), lf)));
  const uint64_t m1 = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(q + 1), lf)));
  const uint64_t m2 = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(q + 2), lf)));
  const uint64_t m3 = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(q + 3), lf)));
  return m0 | m1 << 16 | m2 << 32 | m3 << 48;
}
#endif

}  // namespace line_scan

// Calls visit(offset) with the offset of each line feed in text[from, to),
// in order, while it returns true. False when a visit returned false.
template <class Visit>
bool EachLineFeed(std::string_view text, size_t from, size_t to, Visit&& visit) {
  const char* data = text.data();
  size_t i = from;
#ifdef __SSE2__
  for (; i + 64 <= to; i += 64)
    for (uint64_t m = line_scan::LineFeedMask(data + i); m; m &= m - 1)
      if (!visit(i + static_cast<size_t>(__builtin_ctzll(m)))) return false;
#endif
  for (; i < to; ++i)
    if (data[i] == '\n' && !visit(i)) return false;
  return true;
}

// The line feeds in text[from, to).
inline size_t CountLineFeeds(std::string_view text, size_t from, size_t to) {
  const char* data = text.data();
  size_t n = 0, i = from;
#ifdef __SSE2__
  for (; i + 64 <= to; i += 64) n += static_cast<size_t>(__builtin_popcountll(line_scan::LineFeedMask(data + i)));
#endif
  for (; i < to; ++i) n += data[i] == '\n';
  return n;
}

}  // namespace common
