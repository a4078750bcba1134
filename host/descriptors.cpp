// The parsers' descriptors, looked up by name (the table is
// host/descriptors_table.cpp).
#include "host/descriptors.h"

#include <strings.h>

namespace host {

const ParserDescriptor* FindParserDescriptor(std::string_view base) {
  for (const ParserDescriptor& d : ParserDescriptors())
    if (d.name.size() == base.size() && strncasecmp(d.name.data(), base.data(), base.size()) == 0) return &d;
  return nullptr;
}

Evidence EvidenceOf(const ParserDescriptor& d) { return {d.codes, d.names, d.words, d.files}; }

}  // namespace host
