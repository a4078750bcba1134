// Reading a whole file into a string, for the buffers of large logs.
#pragma once
#include <cstddef>
#include <string>

namespace host::internal {

// Reads fd to its end into *data (replacing what it held). size_hint is the
// file's size when known (0 otherwise): that many bytes go straight into the
// string, without filling it first. False with errno set on a read error.
bool ReadToEnd(int fd, size_t size_hint, std::string* data);

}  // namespace host::internal
