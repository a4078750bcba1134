// Reading a whole file into a string, for the buffers of large logs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace host::internal {

// Reads fd to its end into *data (replacing what it held). size_hint is the
// file's size when known (0 otherwise): that many bytes go straight into the
// string, without filling it first. False with errno set on a read error.
// At most `max` bytes are kept: *cut is then true and the rest is not read
// (a device such as /dev/zero, a pipe that never ends). *shrank: the file
// ended sooner than size_hint said (it was cut while it was read). The
// string's capacity holds kReadSlack bytes past size_hint, so that a reader
// with wide loads (the JSON report reader) reads the text where it lies.
constexpr size_t kReadSlack = 64;
bool ReadToEnd(int fd, size_t size_hint, std::string* data, size_t max = SIZE_MAX, bool* cut = nullptr,
               bool* shrank = nullptr);

}  // namespace host::internal
