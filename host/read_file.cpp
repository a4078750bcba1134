// Reading a whole file into a string. A log of hundreds of megabytes is read
// once, straight into the string that becomes its buffer: the string is not
// filled with zeros first (a pass over all of it), and a large one is backed
// by huge pages where the system offers them and faulted in by one call per
// part, which spares the page faults of its first touch. A large regular
// file is read in parts by several threads at once, each at its own offset
// into its own part of the string: the first touch of fresh memory costs
// more than the copy (much more on a virtual machine whose host backs the
// memory only when it is first touched), and the parts share it out. This
// file is built as C++23 where the compiler allows, for
// std::string::resize_and_overwrite; elsewhere the string is filled first.
#include "host/read_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

#include "host/parts.h"

namespace host::internal {

namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;

// Asks for huge pages over the 2 MB pages within [data, data + size). A
// hint; a system without them reads as before.
void AskHugePages([[maybe_unused]] char* data, [[maybe_unused]] size_t size) {
#ifdef MADV_HUGEPAGE
  const uintptr_t start = reinterpret_cast<uintptr_t>(data);
  uintptr_t begin = (start + kHugePage - 1) & ~(kHugePage - 1);
  uintptr_t end = (start + size) & ~(kHugePage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

// Faults in the whole pages within [data, data + size) at once, rather than
// a page at a time by the read. A hint too.
void FaultIn([[maybe_unused]] char* data, [[maybe_unused]] size_t size) {
#ifdef MADV_POPULATE_WRITE
  const uintptr_t start = reinterpret_cast<uintptr_t>(data);
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  uintptr_t first = (start + page - 1) & ~(page - 1);
  uintptr_t last = (start + size) & ~(page - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#endif
}

// Reads up to n bytes into p, at the file offset `at` when at >= 0 (the
// file's own offset is then left alone), else from the file's offset; the
// count read (short at the end of the file). *error: errno of a failed
// read, else 0.
size_t ReadSome(int fd, char* p, size_t n, int* error, off_t at = -1) {
  size_t done = 0;
  *error = 0;
  while (done < n) {
    ssize_t got = at < 0 ? read(fd, p + done, n - done) : pread(fd, p + done, n - done, at + static_cast<off_t>(done));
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

// A part of a file read in parts, and what its read gave.
struct Part {
  size_t begin = 0, end = 0;
  size_t got = 0;
  int error = 0;
};

constexpr size_t kLarge = 4 * kHugePage;  // 8 MB: a smaller file is read without the hints
constexpr size_t kMaxParts = 4;
constexpr size_t kMinPart = 16 * kHugePage;  // 32 MB: a smaller file is read at once

// Reads n bytes of fd from its offset into p, in parts at once on several
// threads when n is large; the count read, the parts in order up to the
// first that came short (the file shrank), and the file's offset left after
// it. *error: errno of the first failed read, else 0.
size_t ReadWhole(int fd, char* p, size_t n, int* error) {
  const bool large = n >= kLarge;
  if (large) AskHugePages(p, n);
  const unsigned cores = ThreadBudget();
  const size_t count = std::min({kMaxParts, static_cast<size_t>(cores), n / kMinPart});
  const off_t base = count < 2 ? -1 : lseek(fd, 0, SEEK_CUR);
  if (base < 0) {
    if (large) FaultIn(p, n);
    return ReadSome(fd, p, n, error);
  }
  // Parts end on 2 MB boundaries of the string, so that no huge page is
  // faulted in by two threads.
  const uintptr_t start = reinterpret_cast<uintptr_t>(p);
  std::vector<Part> parts(count);
  for (size_t i = 0; i < count; ++i) {
    parts[i].begin = i == 0 ? 0 : parts[i - 1].end;
    const uintptr_t cut = (start + n / count * (i + 1) + kHugePage - 1) & ~(kHugePage - 1);
    parts[i].end = i + 1 == count ? n : std::min(n, std::max(parts[i].begin, static_cast<size_t>(cut - start)));
  }
  auto read_part = [fd, p, base](Part& part) {
    FaultIn(p + part.begin, part.end - part.begin);
    part.got = ReadSome(fd, p + part.begin, part.end - part.begin, &part.error, base + static_cast<off_t>(part.begin));
  };
  std::vector<std::thread> threads;
  for (size_t i = 1; i < count; ++i) {
    try {
      threads.emplace_back(read_part, std::ref(parts[i]));
    } catch (const std::system_error&) {
      // No thread to be had: the parts left are read here, in turn.
      for (size_t j = i; j < count; ++j) read_part(parts[j]);
      break;
    }
  }
  read_part(parts[0]);
  for (std::thread& t : threads) t.join();
  size_t done = 0;
  *error = 0;
  for (const Part& part : parts) {
    if (part.error) {
      *error = part.error;
      return done;
    }
    done += part.got;
    if (part.got < part.end - part.begin) break;
  }
  // The rest of the file, if any, is read from where the parts ended.
  if (lseek(fd, base + static_cast<off_t>(done), SEEK_SET) < 0) *error = errno;
  return done;
}

}  // namespace

bool ReadToEnd(int fd, size_t size_hint, std::string* data, size_t max, bool* cut, bool* shrank) {
  data->clear();
  if (cut) *cut = false;
  if (shrank) *shrank = false;
  int error = 0;
  const bool longer = size_hint > max;
  size_hint = std::min(size_hint, max);
  if (size_hint > 0) {
    data->reserve(size_hint + kReadSlack);
#ifdef __cpp_lib_string_resize_and_overwrite
    data->resize_and_overwrite(size_hint, [&](char* p, size_t n) { return ReadWhole(fd, p, n, &error); });
#else
    data->resize(size_hint);
    data->resize(ReadWhole(fd, data->data(), size_hint, &error));
#endif
    if (error) {
      errno = error;
      return false;
    }
    if (data->size() < size_hint) {  // the file ended sooner than its size said
      if (shrank) *shrank = true;
      return true;
    }
    if (longer) {
      if (cut) *cut = true;
      return true;
    }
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
    if (got > max - data->size()) {
      data->append(chunk, max - data->size());
      if (cut) *cut = true;
      return true;
    }
    data->append(chunk, got);
  }
}

}  // namespace host::internal
