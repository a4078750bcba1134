// The descriptors of the C API: every tool, the parsers in registration
// order then the data formats, read the same way whichever kind it is.
#include <string>
#include <string_view>
#include <vector>

#include "host/api_formats.h"
#include "host/descriptors.h"
#include "host/doviriva.h"

namespace {

// Goes from index to name to descriptor, so null has two causes: no parser at that index, or a
// parser without a descriptor. Callers that must tell them apart ask dv_parser_name first.
const host::ParserDescriptor* ParserAt(int index) {
  const char* base = dv_parser_name(index);
  return base ? host::FindParserDescriptor(base) : nullptr;
}

// A string_view of the table as a C string: the table's strings are
// literals, so each ends in its NUL.
const char* C(std::string_view s) { return s.data(); }

// Null for a negative n or one past the end, so a caller can count n up from 0 until null. The
// pointer is into the list's own string and holds only while that list is unchanged.
const char* ItemOf(const std::vector<std::string>& list, int n) {
  return n >= 0 && n < static_cast<int>(list.size()) ? list[n].c_str() : nullptr;
}

}  // namespace

extern "C" {

const char* dv_parser_description(int index) {
  // A bad index gives null, while a parser that merely lacks a descriptor gives an empty string
  // below.
  if (!dv_parser_name(index)) return nullptr;
  const host::ParserDescriptor* d = ParserAt(index);
  return d ? C(d->description) : "";
}

const char* dv_parser_sample(int index) {
  if (!dv_parser_name(index)) return nullptr;
  const host::ParserDescriptor* d = ParserAt(index);
  return d ? C(d->sample) : "";
}

const char* dv_parser_alias(int index, int n) {
  const host::ParserDescriptor* d = ParserAt(index);
  return d && n >= 0 && n < static_cast<int>(d->aliases.size()) ? C(d->aliases[n]) : nullptr;
}

int dv_tool_count(void) { return dv_parser_count() + dv_format_count(); }

// With 3 parsers and 2 formats, indexes 0 to 2 are parsers, 3 and 4 are formats, and -1 or 5 gives
// 0.
int dv_tool_kind(int index) {
  if (index < 0) return 0;
  if (index < dv_parser_count()) return DV_TOOL_PARSER;
  return index < dv_tool_count() ? DV_TOOL_FORMAT : 0;
}

// Only a parser index takes the first branch. An index of kind 0 also goes to the format call,
// still out of range after the subtraction: with 3 parsers, -1 becomes -4.
const char* dv_tool_name(int index) {
  return dv_tool_kind(index) == DV_TOOL_PARSER ? dv_parser_name(index) : dv_format_name(index - dv_parser_count());
}

const char* dv_tool_description(int index) {
  return dv_tool_kind(index) == DV_TOOL_PARSER ? dv_parser_description(index)
                                               : dv_format_description(index - dv_parser_count());
}

const char* dv_tool_sample(int index) {
  return dv_tool_kind(index) == DV_TOOL_PARSER ? dv_parser_sample(index)
                                               : dv_format_sample(index - dv_parser_count());
}

const char* dv_tool_file(int index) {
  return dv_tool_kind(index) == DV_TOOL_FORMAT ? dv_format_file(index - dv_parser_count()) : nullptr;
}

const char* dv_tool_item(int index, int list, int n) {
  switch (dv_tool_kind(index)) {
    case DV_TOOL_PARSER: {
      if (list == DV_ALIASES) return dv_parser_alias(index, n);
      const host::ParserDescriptor* d = ParserAt(index);
      if (!d) return nullptr;
      switch (list) {
        case DV_CODES: return ItemOf(d->codes, n);
        case DV_NAMES: return ItemOf(d->names, n);
        case DV_WORDS: return ItemOf(d->words, n);
        case DV_FILES: return ItemOf(d->files, n);
        default: return nullptr;
      }
    }
    case DV_TOOL_FORMAT: {
      // Formats count from 0 after the parsers: with 3 parsers, tool 4 is format 1.
      const int f = index - dv_parser_count();
      if (list == DV_ALIASES) return dv_format_alias(f, n);
      const formats::Evidence* e = host::FormatEvidence(f);
      if (!e) return nullptr;
      switch (list) {
        case DV_CODES: return ItemOf(e->codes, n);
        case DV_NAMES: return ItemOf(e->names, n);
        case DV_WORDS: return ItemOf(e->words, n);
        case DV_FILES: return ItemOf(e->files, n);
        default: return nullptr;
      }
    }
    default: return nullptr;
  }
}

int dv_tool_index(const char* name) {
  const char* found = dv_find_parser(name);
  if (!found) return -1;
  // Compares the text, not the pointers. Parsers come first, so a parser wins over a format of the
  // same name.
  for (int i = 0; i < dv_tool_count(); ++i)
    if (std::string_view(dv_tool_name(i)) == found) return i;
  return -1;
}

}  // extern "C"
