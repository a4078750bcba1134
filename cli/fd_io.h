// Writing to a file descriptor through interruptions.
#pragma once
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace cli {

// Writes everything, or gives up on the first error (a closed terminal or
// pipe): false then.
inline bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace cli
