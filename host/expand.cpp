// Expansion of the host's %-codes in a name: "%-x" gives the directory of the
// running program (found once, on first use, unless a host set it); any other
// text is given back as it is. It fills in host state rather than values the
// caller passes, and shares nothing with the printf conversions of messages,
// so it keeps a file of its own. The answer is host-owned and stays valid
// until the next call.
#include <unistd.h>

#include "host/internal.h"

namespace host::internal {

Expansion& TheExpansion() {
  static Expansion expansion;
  return expansion;
}

void Expansion::Reset() { program_dir.clear(); }

}  // namespace host::internal

using namespace host::internal;

extern "C" {

const char* ExpandFormat(const char* format) {
  Expansion& e = TheExpansion();
  if (format && std::string_view(format) == "%-x") {
    if (e.program_dir.empty()) {
      char buf[4096];
      ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
      std::string exe = n > 0 ? std::string(buf, n) : TheDirs().cwd + "/";
      e.program_dir = exe.substr(0, exe.find_last_of('/'));
      if (e.program_dir.empty()) e.program_dir = "/";
    }
    return e.program_dir.c_str();
  }
  e.result = format ? format : "";
  return e.result.c_str();
}

}  // extern "C"

namespace host {
void SetProgramDir(const std::string& dir) { TheExpansion().program_dir = dir; }
}  // namespace host
