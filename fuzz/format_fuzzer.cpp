// The format engine fuzzer: a format file and a log in one input (the TOML
// text, a NUL byte, then the log). Loading refuses or takes the file and
// never crashes; a format that loads walks the log to its end with each
// message inside the log, on a later line than the one before, and no more
// messages than the log has lines. The same log is decoded and its driver
// prefixes cut as a captured log would be.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formats/engine/format.h"
#include "host/decode.h"

namespace {

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "format_fuzzer: FAULT %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find('\0');
  const std::string_view toml = input.substr(0, cut);
  const std::string_view log = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);

  std::string text = host::DecodeLog(std::string(log));
  host::CutDriverPrefixes(text);
  if (text.size() > 4 * log.size() + 16) Fault("decoding grew the log past four bytes a byte");

  formats::LoadResult r = formats::LoadText(toml, "fuzz.toml");
  if (!r.ok()) {
    if (r.error().reason.empty()) Fault("a refusal without a reason");
    return 0;
  }
  const size_t lines = static_cast<size_t>(std::count(log.begin(), log.end(), '\n')) + 1;
  formats::Walker walker(r.format(), log);
  formats::Message m;
  size_t count = 0;
  int32_t last = 0;
  while (walker.Next(&m)) {
    if (++count > lines) Fault("more messages than lines");
    if (m.output_line <= last) Fault("a message on a line before the last one's");
    last = m.output_line;
    if (m.raw.data() < log.data() || m.raw.data() + m.raw.size() > log.data() + log.size())
      Fault("a message outside its log");
  }
  return 0;
}
