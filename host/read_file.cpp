// Reading a whole file into a string. A log of hundreds of megabytes is read
// once, straight into the string that becomes its buffer: the string is not
// filled with zeros first (a pass over all of it), and a large one is backed
// by huge pages where the system offers them and faulted in by one call,
// which spares the page faults of its first touch. This file is built as C++23 where the compiler
// allows, for std::string::resize_and_overwrite; elsewhere the string is
// filled first.
#include "host/read_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace host::internal {

namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;

// Prepares [data, data + size) of a large string for being written whole:
// huge pages asked for over the 2 MB pages within it, then all of it faulted
// in at once rather than a page at a time by the read. Both are hints; a
// system without them reads as before.
void PrepareLarge([[maybe_unused]] char* data, [[maybe_unused]] size_t size) {
  if (size < 4 * kHugePage) return;
  const uintptr_t start = reinterpret_cast<uintptr_t>(data);
#ifdef MADV_HUGEPAGE
  uintptr_t begin = (start + kHugePage - 1) & ~(kHugePage - 1);
  uintptr_t end = (start + size) & ~(kHugePage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  uintptr_t first = (start + page - 1) & ~(page - 1);
  uintptr_t last = (start + size) & ~(page - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#endif
}

// Reads up to n bytes into p; the count read (short at the end of the
// file). *error: errno of a failed read, else 0.
size_t ReadSome(int fd, char* p, size_t n, int* error) {
  size_t done = 0;
  *error = 0;
  while (done < n) {
    ssize_t got = read(fd, p + done, n - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *error = errno;
      break;
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

}  // namespace

bool ReadToEnd(int fd, size_t size_hint, std::string* data) {
  data->clear();
  int error = 0;
  if (size_hint > 0) {
    data->reserve(size_hint);
    PrepareLarge(data->data(), size_hint);
#ifdef __cpp_lib_string_resize_and_overwrite
    data->resize_and_overwrite(size_hint, [&](char* p, size_t n) { return ReadSome(fd, p, n, &error); });
#else
    data->resize(size_hint);
    data->resize(ReadSome(fd, data->data(), size_hint, &error));
#endif
    if (error) {
      errno = error;
      return false;
    }
    if (data->size() < size_hint) return true;  // the file ended sooner than its size said
  }
  // What is left (all of a pipe, or what a file gained since its size was
  // taken), through a chunk.
  char chunk[1 << 16];
  for (;;) {
    size_t got = ReadSome(fd, chunk, sizeof chunk, &error);
    if (error) {
      errno = error;
      return false;
    }
    if (got == 0) return true;
    data->append(chunk, got);
  }
}

}  // namespace host::internal
